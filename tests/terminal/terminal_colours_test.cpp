// Colour depth from COLORTERM and the nearest colour of the 256-colour palette.
#include "hosts/terminal/terminal_colours.h"

#include <gtest/gtest.h>

#include <string>

namespace title1 {
namespace {

// Checks the path of a colour to the terminal: the depth is chosen from a COLORTERM value, an RGB
// colour is turned into what that depth needs, and the result is written as escape sequence
// parameters. The palette is first pinned at a few known entries. The search for the nearest entry
// is then compared with a brute-force search through that same palette, so it relies on those
// entries being right.
TEST(ColourDepth, OnlyTruecolorAnd24bitMeanTwentyFourBits) {
    EXPECT_EQ(colourDepthFor("truecolor"), ColourDepth::trueColour);
    EXPECT_EQ(colourDepthFor("24bit"), ColourDepth::trueColour);
    for (const char* other : {"", "yes", "256color", "TRUECOLOR", "truecolour"})
        EXPECT_EQ(colourDepthFor(other), ColourDepth::palette256) << other;
    // getenv gives null for a variable that is not set.
    EXPECT_EQ(colourDepthFor(nullptr), ColourDepth::palette256);
}

TEST(PaletteIndex, StandsForTheUsualCubeAndGreyRamp) {
    EXPECT_EQ(paletteIndexRgb(16), 0x000000u);
    EXPECT_EQ(paletteIndexRgb(17), 0x00005Fu);
    // This is index 110: steps 2, 3 and 4 of the cube's levels 00, 5F, 87, AF, D7, FF.
    EXPECT_EQ(paletteIndexRgb(16 + 36 * 2 + 6 * 3 + 4), 0x87AFD7u);
    EXPECT_EQ(paletteIndexRgb(231), 0xFFFFFFu);
    EXPECT_EQ(paletteIndexRgb(232), 0x080808u);
    // The ramp rises by 10 per entry from 8, so its last grey is 8 + 23 * 10 = 238, or EE.
    EXPECT_EQ(paletteIndexRgb(255), 0xEEEEEEu);
}

// Squared distance is enough to rank colours. The channels become signed before the subtraction,
// which would otherwise wrap.
int distance(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

TEST(PaletteIndex, IsTheNearestOfAllTwoHundredAndForty) {
    // Every colour on a grid of 18 levels per channel, both ends and the cube's levels near it.
    for (std::uint32_t r = 0; r < 256; r += 15)
        for (std::uint32_t g = 0; g < 256; g += 15)
            for (std::uint32_t b = 0; b < 256; b += 15) {
                const std::uint32_t rgb = r << 16 | g << 8 | b;
                int best = distance(rgb, paletteIndexRgb(16));
                for (int index = 17; index < 256; ++index)
                    best = std::min(
                        best, distance(rgb, paletteIndexRgb(static_cast<std::uint8_t>(index))));
                const std::uint8_t chosen = nearestPaletteIndex(rgb);
                // Entries 0 to 15 are commonly redefined by the user's colour scheme, so their
                // real colour is not known.
                ASSERT_GE(chosen, 16);
                // Distances are compared, not indices, because two entries can tie: C30000 is 400
                // away from both AF0000 and D70000.
                ASSERT_EQ(distance(rgb, paletteIndexRgb(chosen)), best) << std::hex << rgb;
            }
}

TEST(ColourParameters, NameTheColourInTheTerminalsOwnForm) {
    std::string out;
    appendColourParameters(out, ColourDepth::trueColour, false, 0x0A00FF);
    EXPECT_EQ(out, "38;2;10;0;255");
    out.clear();
    appendColourParameters(out, ColourDepth::trueColour, true, 0);
    EXPECT_EQ(out, "48;2;0;0;0");
    out.clear();
    // At this depth the colour argument is a palette index, so the RGB value has to go through
    // terminalColour first.
    appendColourParameters(out, ColourDepth::palette256, true,
                           terminalColour(ColourDepth::palette256, 0xFFFFFF));
    EXPECT_EQ(out, "48;5;231");
}

}  // namespace
}  // namespace title1
