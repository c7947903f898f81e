// The finished picture, the title as it stands before the curtain closes, for a page that waits
// to be asked to play: it shows the show's own last picture, not a picture file beside it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/costs.h"

namespace title1 {

// The first frame completed while the title holds its picture, as canvas RGBA words (see
// toCanvasPixel), made by a run flat out on a virtual PC of its own with these costs.
std::vector<std::uint32_t> finishedPicture(const CostTable& costs);

}  // namespace title1
