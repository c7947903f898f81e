// A frame as at most 256 colours and an index per pixel, the form a GIF stores. A frame
// scanned with one palette is its attributes and that palette. A frame whose rows were scanned
// with different palettes (palette writes during the scan) is indexed by its distinct colours
// in the order they first appear; should it hold more than 256 of them it is reduced to 256 by
// median cut, each colour taking the mean of its group, without dithering.
#pragma once

#include <array>
#include <cstdint>

#include "platform/frame.h"

namespace title1 {

constexpr int screenPixels = screenWidth * screenHeight;

struct IndexedPicture {
    std::array<std::uint8_t, screenPixels> indices{};
    std::array<std::uint32_t, 256> colours{};         // 0x00RRGGBB per index
    std::array<std::uint32_t, screenPixels> shown{};  // colours[indices[i]]: what a viewer sees
    bool reduced = false;                             // shown differs from the frame's picture
};

void indexFrame(const Frame& frame, IndexedPicture& out);

}  // namespace title1
