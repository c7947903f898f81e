// The 8x8 character font of the graphics mode, for code page 866. It is drawn by hand in
// platform/font/cp866-8x8.txt and turned into this table when the program is built.
#pragma once

#include <array>
#include <cstdint>

namespace title1 {

// Row 0 is the top; in each row bit 7 is the leftmost pixel. Bytes below 0x20 are blank.
using GlyphRows = std::array<std::uint8_t, 8>;
extern const std::array<GlyphRows, 256> font8x8;

}  // namespace title1
