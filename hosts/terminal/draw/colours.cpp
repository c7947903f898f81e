#include "hosts/terminal/draw/colours.h"

#include <array>

#include "hosts/terminal/draw/decimal.h"
#include "hosts/terminal/draw/perceptual_colour.h"

namespace title1 {
namespace {

// Levels of the six steps of the 256-colour cube.
constexpr std::array<std::uint32_t, 6> cubeLevels{0, 95, 135, 175, 215, 255};

// The VGA text palette, in the order of the ANSI colour numbers (black, red, green, yellow,
// blue, magenta, cyan, white, then the bright ones).
constexpr std::array<std::uint32_t, 16> basicColours{
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

std::array<OkLab, 256> makePaletteLab() {
    std::array<OkLab, 256> lab{};
    for (int index = 0; index < 256; ++index)
        lab[static_cast<std::size_t>(index)] =
            toOkLab(paletteIndexRgb(static_cast<std::uint8_t>(index)));
    return lab;
}
const std::array<OkLab, 256>& paletteLab() {
    static const std::array<OkLab, 256> lab = makePaletteLab();
    return lab;
}

}  // namespace

std::string_view colourDepthName(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::trueColour:
            return "24bit";
        case ColourDepth::palette256:
            return "256";
        case ColourDepth::basic16:
            return "16";
        case ColourDepth::basic8:
            return "8";
    }
    return "";
}

std::optional<ColourDepth> colourDepthNamed(std::string_view name) {
    for (ColourDepth depth : {ColourDepth::trueColour, ColourDepth::palette256,
                              ColourDepth::basic16, ColourDepth::basic8})
        if (colourDepthName(depth) == name) return depth;
    return std::nullopt;
}

std::uint32_t paletteIndexRgb(std::uint8_t index) {
    if (index < 16) return basicColours[index];
    if (index >= 232) {
        const std::uint32_t grey = 8 + 10 * (index - 232u);
        return grey << 16 | grey << 8 | grey;
    }
    const int cube = index - 16;
    return cubeLevels[static_cast<std::size_t>(cube / 36)] << 16 |
           cubeLevels[static_cast<std::size_t>(cube / 6 % 6)] << 8 |
           cubeLevels[static_cast<std::size_t>(cube % 6)];
}

std::uint8_t nearestPaletteIndex(ColourDepth depth, std::uint32_t rgb) {
    int first = 16, last = 255;
    if (depth == ColourDepth::basic16) first = 0, last = 15;
    if (depth == ColourDepth::basic8) first = 0, last = 7;
    const std::array<OkLab, 256>& lab = paletteLab();
    const OkLab pixel = toOkLab(rgb);
    int best = first;
    double bestDistance = hueKeepingDistance(pixel, lab[static_cast<std::size_t>(first)]);
    for (int index = first + 1; index <= last; ++index) {
        const double distance = hueKeepingDistance(pixel, lab[static_cast<std::size_t>(index)]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::uint32_t ColourMatcher::terminalColour(std::uint32_t rgb) {
    rgb &= 0xFFFFFF;
    if (depth_ == ColourDepth::trueColour) return rgb;
    Remembered& slot = remembered_[(rgb * 2654435761u) >> 20];
    if (slot.rgb != rgb) {
        slot.rgb = rgb;
        slot.colour = nearestPaletteIndex(depth_, rgb);
    }
    return slot.colour;
}

void appendColourParameters(std::string& out, ColourDepth depth, bool background,
                            std::uint32_t colour) {
    switch (depth) {
        case ColourDepth::trueColour:
            out += background ? "48;2;" : "38;2;";
            appendDecimal(out, (colour >> 16) & 0xFF);
            out += ';';
            appendDecimal(out, (colour >> 8) & 0xFF);
            out += ';';
            appendDecimal(out, colour & 0xFF);
            return;
        case ColourDepth::palette256:
            out += background ? "48;5;" : "38;5;";
            appendDecimal(out, colour);
            return;
        case ColourDepth::basic16:
        case ColourDepth::basic8:
            // 30-37 and 40-47 for the first eight, 90-97 and 100-107 for the bright ones.
            appendDecimal(out, (colour < 8 ? 30 : 82) + (background ? 10 : 0) + colour);
            return;
    }
}

}  // namespace title1
