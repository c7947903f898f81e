// The ways a GIF frame's rectangle may be written. Changed pixels always carry their colour's
// index; an unchanged pixel shows the same whether it is transparent or carries its own
// index, so each way differs only in which unchanged pixels become transparent, and the one
// that compresses smallest is kept:
// - opaque: none (no transparent index needed, which may allow a smaller code size);
// - transparent: all;
// - afterChanges: all but those that go on a run of one index begun by the pixel before;
// - touchingChanges: all but those in a run of one index along the row that holds a
//   changed pixel.
#pragma once

#include <cstdint>
#include <span>

namespace title1 {

enum class UnchangedPixels { opaque, transparent, afterChanges, touchingChanges };

// A frame's rectangle at screen resolution, row by row.
struct FramePixels {
    int width = 0, height = 0;
    std::span<const std::int16_t> entries;  // each pixel's table index; -1: none has its colour
    std::span<const std::uint8_t> changed;  // 1 where what the viewer sees changes
};

// Fills out (width * height) the given way. An unchanged pixel with no index, or one at or
// above indexLimit, is transparent in every way but opaque, which such pixels rule out.
void writeFramePixels(const FramePixels& frame, UnchangedPixels way, int transparent,
                      int indexLimit, std::span<std::uint8_t> out);

}  // namespace title1
