#include "hosts/terminal/draw/perceptual_colour.h"

#include <array>
#include <cmath>

namespace title1 {
namespace {

// sRGB's transfer function, undone: the linear light of each 8-bit level.
std::array<double, 256> makeLinearLevels() {
    std::array<double, 256> levels{};
    for (int v = 0; v < 256; ++v) {
        const double encoded = v / 255.0;
        levels[static_cast<std::size_t>(v)] =
            encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
    }
    return levels;
}
// Built on first use: other files' static colours are made from it.
const std::array<double, 256>& linearLevels() {
    static const std::array<double, 256> levels = makeLinearLevels();
    return levels;
}

}  // namespace

OkLab toOkLab(std::uint32_t rgb) {
    const std::array<double, 256>& linear = linearLevels();
    const double r = linear[(rgb >> 16) & 0xFF];
    const double g = linear[(rgb >> 8) & 0xFF];
    const double b = linear[rgb & 0xFF];
    // OKLab's published matrices: linear sRGB to cone responses, then to L, a, b.
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    OkLab lab;
    lab.lightness = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    lab.a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    lab.b = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
    lab.chroma = std::hypot(lab.a, lab.b);
    return lab;
}

double hueKeepingDistance(const OkLab& pixel, const OkLab& palette) {
    const double lightness = pixel.lightness - palette.lightness;
    double chroma = palette.chroma - pixel.chroma;
    if (chroma < 0) chroma *= chromaLossWeight;
    // The hue difference without angles: what is left of the a-b distance once the chroma
    // difference is taken out, 2 (C1 C2 - a1 a2 - b1 b2).
    const double hue =
        2 * (pixel.chroma * palette.chroma - pixel.a * palette.a - pixel.b * palette.b);
    return lightness * lightness + chroma * chroma + hueWeight * hueWeight * (hue > 0 ? hue : 0);
}

}  // namespace title1
