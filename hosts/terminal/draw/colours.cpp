/*
 * Converts pixels to the colour codes a terminal of a given depth understands, and those codes to
 * SGR parameters. ColourMatcher::terminalColour() passes 24-bit colours through, reduces them to
 * luma without colours, and otherwise looks in its small cache before nearestPaletteIndex()
 * searches the palette. The search compares in OkLab against tables built once from the two
 * index-to-RGB functions, so those functions define what each index is taken to look like. litAt()
 * stands apart from the codes and decides by position as well as by colour.
 */
#include "hosts/terminal/draw/colours.h"

#include <algorithm>
#include <array>

#include "hosts/terminal/draw/decimal.h"
#include "hosts/terminal/draw/perceptual_colour.h"

namespace title1 {
namespace {

// Levels of the six steps of the 256-colour cube.
constexpr std::array<std::uint32_t, 6> cubeLevels{0, 95, 135, 175, 215, 255};

// Levels of the four steps of the 88-colour cube, and its eight greys.
constexpr std::array<std::uint32_t, 4> cube88Levels{0, 139, 205, 255};
constexpr std::array<std::uint32_t, 8> grey88Levels{46, 92, 115, 139, 162, 185, 208, 231};

// The ordered-dither thresholds of a 4x4 Bayer matrix, 0 to 15.
constexpr std::array<std::array<int, 4>, 4> bayer4{
    {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// The VGA text palette, in the order of the ANSI colour numbers (black, red, green, yellow,
// blue, magenta, cyan, white, then the bright ones).
constexpr std::array<std::uint32_t, 16> basicColours{
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

// Entries from `count` on keep their default value, so a search must not go past the palette's
// last index.
std::array<OkLab, 256> makePaletteLab(std::uint32_t (*rgbOf)(std::uint8_t), int count) {
    std::array<OkLab, 256> lab{};
    for (int index = 0; index < count; ++index)
        lab[static_cast<std::size_t>(index)] = toOkLab(rgbOf(static_cast<std::uint8_t>(index)));
    return lab;
}
// Both tables are built on the first call, whatever the depth, and then shared by all matchers.
// The 16 and 8 colour depths use the 256-colour table, whose first 16 entries are the basic
// colours.
const std::array<OkLab, 256>& paletteLab(ColourDepth depth) {
    static const std::array<OkLab, 256> lab256 = makePaletteLab(paletteIndexRgb, 256);
    static const std::array<OkLab, 256> lab88 = makePaletteLab(palette88IndexRgb, 88);
    return depth == ColourDepth::palette88 ? lab88 : lab256;
}

// The weights add up to 1000 and the 500 rounds to nearest, so the result stays within 0 to 255:
// pure red gives 76745 / 1000 = 76, white exactly 255.
std::uint32_t luma(std::uint32_t rgb) {
    return (299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) + 114 * (rgb & 0xFF) + 500) /
           1000;
}

}  // namespace

std::string_view colourDepthName(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::trueColour:
            return "24bit";
        case ColourDepth::palette256:
            return "256";
        case ColourDepth::palette88:
            return "88";
        case ColourDepth::basic16:
            return "16";
        case ColourDepth::basic8:
            return "8";
        case ColourDepth::monochrome:
            return "mono";
    }
    return "";
}

// Searches by the names colourDepthName() gives, so the two cannot disagree. The match is exact,
// including case; an unknown or empty name gives nullopt.
std::optional<ColourDepth> colourDepthNamed(std::string_view name) {
    for (ColourDepth depth :
         {ColourDepth::trueColour, ColourDepth::palette256, ColourDepth::palette88,
          ColourDepth::basic16, ColourDepth::basic8, ColourDepth::monochrome})
        if (colourDepthName(depth) == name) return depth;
    return std::nullopt;
}

std::uint32_t paletteIndexRgb(std::uint8_t index) {
    if (index < 16) return basicColours[index];
    if (index >= 232) {
        // The ramp runs from 8 at index 232 to 238 at 255; pure black and white are found in the
        // cube.
        const std::uint32_t grey = 8 + 10 * (index - 232u);
        return grey << 16 | grey << 8 | grey;
    }
    // The cube index is a three-digit number in base 6, red first: index 196 gives 180, digits 5,
    // 0, 0, which is 0xFF0000.
    const int cube = index - 16;
    return cubeLevels[static_cast<std::size_t>(cube / 36)] << 16 |
           cubeLevels[static_cast<std::size_t>(cube / 6 % 6)] << 8 |
           cubeLevels[static_cast<std::size_t>(cube % 6)];
}

std::uint32_t palette88IndexRgb(std::uint8_t index) {
    if (index < 16) return basicColours[index];
    if (index >= 80) {
        // Indexes above 87 lie outside this palette and are held at the last grey instead of
        // reading past the array.
        const std::uint32_t grey = grey88Levels[std::min<std::size_t>(index - 80u, 7)];
        return grey << 16 | grey << 8 | grey;
    }
    // The same in base 4: index 64 gives 48, digits 3, 0, 0, again pure red.
    const int cube = index - 16;
    return cube88Levels[static_cast<std::size_t>(cube / 16)] << 16 |
           cube88Levels[static_cast<std::size_t>(cube / 4 % 4)] << 8 |
           cube88Levels[static_cast<std::size_t>(cube % 4)];
}

bool litAt(std::uint32_t rgb, int x, int y) {
    // The matrix repeats every four pixels both ways. A luma of 128 gives 4096 below, which
    // exceeds (2t + 1) * 255 for thresholds 0 to 7, so half of the positions are lit.
    const int threshold = bayer4[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)];
    // Lit when the level exceeds (threshold + 1/2) / 16 of full scale.
    return luma(rgb) * 32 > static_cast<std::uint32_t>((2 * threshold + 1) * 255);
}

std::uint8_t nearestPaletteIndex(ColourDepth depth, std::uint32_t rgb) {
    int first = 16, last = 255;
    if (depth == ColourDepth::palette88) last = 87;
    if (depth == ColourDepth::basic16) first = 0, last = 15;
    if (depth == ColourDepth::basic8) first = 0, last = 7;
    const std::array<OkLab, 256>& lab = paletteLab(depth);
    const OkLab pixel = toOkLab(rgb);
    int best = first;
    double bestDistance = hueKeepingDistance(pixel, lab[static_cast<std::size_t>(first)]);
    for (int index = first + 1; index <= last; ++index) {
        const double distance = hueKeepingDistance(pixel, lab[static_cast<std::size_t>(index)]);
        // Strictly less, so a tie keeps the lower index: in the 88-colour palette 37 and 83 are
        // both grey 139, and 37 is kept.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::uint32_t ColourMatcher::terminalColour(std::uint32_t rgb) {
    // With the top byte cleared no pixel can equal the initial key of an unused slot, so such a
    // slot never passes for an answer.
    rgb &= 0xFFFFFF;
    if (depth_ == ColourDepth::trueColour) return rgb;
    if (depth_ == ColourDepth::monochrome) return luma(rgb);
    // The product wraps at 32 bits and its top 12 bits give a slot from 0 to 4095, the size of the
    // array. Colours that share a slot replace each other, which costs a new search but never a
    // wrong answer, as the whole RGB is compared.
    Remembered& slot = remembered_[(rgb * 2654435761u) >> 20];
    if (slot.rgb != rgb) {
        slot.rgb = rgb;
        slot.colour = nearestPaletteIndex(depth_, rgb);
    }
    return slot.colour;
}

// Leaves out the introducer and the final m, so that a caller can join foreground and background
// in one sequence.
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
        case ColourDepth::palette88:
            out += background ? "48;5;" : "38;5;";
            appendDecimal(out, colour);
            return;
        // Bright colours start at code 8, hence 82 = 90 - 8: colour 9 becomes 91 as foreground and
        // 101 as background.
        case ColourDepth::basic16:
        case ColourDepth::basic8:
            // 30-37 and 40-47 for the first eight, 90-97 and 100-107 for the bright ones.
            appendDecimal(out, (colour < 8 ? 30 : 82) + (background ? 10 : 0) + colour);
            return;
        case ColourDepth::monochrome:
            return;  // no colours: the cell encoder draws glyphs
    }
}

}  // namespace title1
