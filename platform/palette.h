// The VGA DAC: 256 entries of 6-bit red, green and blue, and the standard default palette that
// entering mode 13h loads.
#pragma once

#include <array>
#include <cstdint>

namespace title1 {

struct Rgb666 {
    std::uint8_t red = 0;  // 0-63 each
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend constexpr bool operator==(Rgb666, Rgb666) = default;
};

using Palette = std::array<Rgb666, 256>;

// A DAC level widened to 8 bits by repeating its top bits: 0 -> 0, 63 -> 255. Every picture the
// program makes (frames, PNG, GIF, window) uses this one conversion.
constexpr std::uint8_t widen6to8(std::uint8_t level) {
    return static_cast<std::uint8_t>((level << 2) | (level >> 4));
}

// 0x00RRGGBB of a DAC entry, widened.
constexpr std::uint32_t toRgb888(Rgb666 c) {
    return (std::uint32_t{widen6to8(c.red)} << 16) | (std::uint32_t{widen6to8(c.green)} << 8) |
           widen6to8(c.blue);
}

// blue * 65536 + green * 256 + red, each component 0-63.
constexpr std::int64_t packedColor(int red, int green, int blue) {
    return std::int64_t{blue} * 65536 + green * 256 + red;
}

// The standard VGA default 256-colour palette: 16 colours, 16 greys, a circle of 24 hues at
// three saturations for each of three intensities, and 8 blacks.
const Palette& defaultPalette();

}  // namespace title1
