// The colour levels' palettes, the palette colour chosen for a pixel, and how each level names
// its colours.
#include "hosts/terminal/draw/colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hosts/terminal/draw/perceptual_colour.h"

namespace title1 {
namespace {

// Takes one 8-bit channel out of a packed colour: shift 16 is red, 8 green and 0 blue. The result
// is an int, so differences between channels are signed.
int channel(std::uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}
// The spread between the strongest and the weakest channel. It is 0 exactly when all three are
// equal, so the tests below use it to tell a grey from a colour: 0x402020 gives 64 - 32 = 32.
int chroma(std::uint32_t rgb) {
    const int r = channel(rgb, 16), g = channel(rgb, 8), b = channel(rgb, 0);
    return std::max({r, g, b}) - std::min({r, g, b});
}

TEST(ColourDepthNames, NameEachLevelBothWays) {
    for (const auto& [name, depth] :
         {std::pair{"24bit", ColourDepth::trueColour}, std::pair{"256", ColourDepth::palette256},
          std::pair{"88", ColourDepth::palette88}, std::pair{"16", ColourDepth::basic16},
          std::pair{"8", ColourDepth::basic8}, std::pair{"mono", ColourDepth::monochrome}}) {
        // The lookup gives an optional, and an empty one is unequal to any depth, so an unknown
        // name fails here too.
        EXPECT_EQ(colourDepthNamed(name), depth) << name;
        EXPECT_EQ(colourDepthName(depth), name);
    }
    // Near misses must be refused rather than guessed at: "2" begins two valid names and
    // "256color" merely starts with one.
    for (const char* other : {"", "truecolor", "24-bit", "2", "256color"})
        EXPECT_FALSE(colourDepthNamed(other).has_value()) << other;
}

TEST(PaletteIndex, StandsForTheVgaColoursTheCubeAndTheGreyRamp) {
    EXPECT_EQ(paletteIndexRgb(1), 0xAA0000u);
    EXPECT_EQ(paletteIndexRgb(3), 0xAA5500u);  // the VGA's brown
    EXPECT_EQ(paletteIndexRgb(15), 0xFFFFFFu);
    EXPECT_EQ(paletteIndexRgb(16), 0x000000u);
    EXPECT_EQ(paletteIndexRgb(17), 0x00005Fu);
    // Index 110, built from the cube's steps: red 2 (0x87), green 3 (0xAF) and blue 4 (0xD7).
    // Three different steps would expose swapped channels.
    EXPECT_EQ(paletteIndexRgb(16 + 36 * 2 + 6 * 3 + 4), 0x87AFD7u);
    EXPECT_EQ(paletteIndexRgb(231), 0xFFFFFFu);
    // The ramp starts at 8 and rises by 10, so index 255, 23 steps on, is 8 + 230 = 238, or 0xEE.
    EXPECT_EQ(paletteIndexRgb(232), 0x080808u);
    EXPECT_EQ(paletteIndexRgb(255), 0xEEEEEEu);
}

TEST(PaletteIndex, The88ColourPalettesCubeAndGreys) {
    EXPECT_EQ(palette88IndexRgb(1), 0xAA0000u);
    EXPECT_EQ(palette88IndexRgb(16), 0x000000u);
    EXPECT_EQ(palette88IndexRgb(17), 0x00008Bu);
    // Index 43 in a cube of four levels a channel: red step 1 is 0x8B, green step 2 is 0xCD and
    // blue step 3 is 0xFF.
    EXPECT_EQ(palette88IndexRgb(16 + 16 * 1 + 4 * 2 + 3), 0x8BCDFFu);
    EXPECT_EQ(palette88IndexRgb(79), 0xFFFFFFu);
    EXPECT_EQ(palette88IndexRgb(80), 0x2E2E2Eu);
    EXPECT_EQ(palette88IndexRgb(87), 0xE7E7E7u);
    // Searches for each cube and grey colour. The answer must never be one of the first sixteen,
    // and it is compared by colour, not by index, so an equal colour at another index would pass.
    for (int index = 16; index < 88; ++index) {
        const auto rgb = palette88IndexRgb(static_cast<std::uint8_t>(index));
        const int found = nearestPaletteIndex(ColourDepth::palette88, rgb);
        EXPECT_GE(found, 16);
        EXPECT_LT(found, 88);
        EXPECT_EQ(palette88IndexRgb(static_cast<std::uint8_t>(found)), rgb) << index;
    }
}

// Without colours, a level is lit at its share of the places: black never, white always, a
// grey of a quarter at a quarter of every 4x4 block.
TEST(LitAt, OrderedDitheringOfTheLuma) {
    // Counts the lit places of one 4x4 block, from 0 to 16. The offsets 8 and 4 are multiples of
    // 4, so the block is a whole period of the pattern away from the origin.
    const auto share = [](std::uint32_t rgb) {
        int lit = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) lit += litAt(rgb, x + 8, y + 4) ? 1 : 0;
        return lit;
    };
    EXPECT_EQ(share(0x000000), 0);
    EXPECT_EQ(share(0xFFFFFF), 16);
    // The counts are the luma's share of 16 places, to the nearest whole: 64/255 gives 4.02, and
    // pure red 0.299 * 16 = 4.78, hence 5 below.
    EXPECT_EQ(share(0x404040), 4);
    EXPECT_EQ(share(0x808080), 8);
    EXPECT_EQ(share(0xFF0000), 5) << "red's luma is 0.299";
    EXPECT_EQ(share(0x0000AA), 1) << "dark blue is dim";
    EXPECT_EQ(litAt(0x808080, 0, 0), litAt(0x808080, 4, 8)) << "the pattern repeats every 4";
}

// Each level's own colours are matched by themselves: the choice is a nearest one.
TEST(NearestPaletteIndex, FindsEachPaletteColourItself) {
    for (int index = 16; index < 256; ++index) {
        const auto rgb = paletteIndexRgb(static_cast<std::uint8_t>(index));
        const int found = nearestPaletteIndex(ColourDepth::palette256, rgb);
        // The cube's greys and the ramp's overlap nowhere, but black is in both forms.
        EXPECT_EQ(paletteIndexRgb(static_cast<std::uint8_t>(found)), rgb) << index;
    }
    // Here the index itself must come back, which can only hold while the sixteen colours all
    // differ.
    for (int index = 0; index < 16; ++index)
        EXPECT_EQ(nearestPaletteIndex(ColourDepth::basic16, paletteIndexRgb(index)), index);
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(nearestPaletteIndex(ColourDepth::basic8, paletteIndexRgb(index)), index);
}

// The fault this guards against: a plain nearest colour sends dim colours to the grey ramp,
// because the cube's darkest colours are much lighter than they are.
TEST(NearestPaletteIndex, DimColoursKeepTheirHue) {
    struct Case {
        std::uint32_t rgb;
        int dominant;  // the channel (16 red, 8 green, 0 blue) that must stay the strongest
    };
    // For 0x290000, red is 41. By plain squared RGB distance the cube's darkest red, 95, is 54 *
    // 54 = 2916 away, but the ramp's grey 18 only 529 + 324 + 324 = 1177, so grey would win.
    for (const Case c :
         {Case{0x3C0A0A, 16}, Case{0x500000, 16}, Case{0x0A3C0A, 8}, Case{0x0A0A46, 0},
          Case{0x3D1E00, 16}, Case{0x290000, 16}, Case{0x7A3D00, 16}}) {
        for (ColourDepth depth :
             {ColourDepth::palette256, ColourDepth::basic16, ColourDepth::basic8}) {
            // One table serves all three depths, as the basic colours are its first entries. The
            // 88-colour palette has its own table and would need palette88IndexRgb here.
            const std::uint32_t shown = paletteIndexRgb(nearestPaletteIndex(depth, c.rgb));
            EXPECT_GT(chroma(shown), 0)
                << std::hex << c.rgb << " went grey at depth " << colourDepthName(depth);
            for (int other : {16, 8, 0}) {
                if (other == c.dominant) continue;
                // Strictly greater, so a tie fails as well: a brown shown with equal red and green
                // would have lost its hue although its chroma is above 0.
                EXPECT_GT(channel(shown, c.dominant), channel(shown, other))
                    << std::hex << c.rgb << " -> " << shown;
            }
        }
    }
}

TEST(NearestPaletteIndex, GreysStayGreyAndBlackStaysBlack) {
    for (std::uint32_t level = 0; level < 256; level += 5) {
        const std::uint32_t grey = level << 16 | level << 8 | level;
        const std::uint32_t shown =
            paletteIndexRgb(nearestPaletteIndex(ColourDepth::palette256, grey));
        EXPECT_EQ(chroma(shown), 0) << level;
        // The ramp's steps of 10 leave a grey within 5 of most levels, and the widest gap near
        // white, 238 to 255, within 9. The tolerance of 12 leaves some room beyond that.
        EXPECT_NEAR(channel(shown, 0), static_cast<int>(level), 12) << level;
    }
    // Black stands at both 0 and 16. The 256-colour search must answer with the cube's entry, the
    // 16-colour one with index 0.
    EXPECT_EQ(nearestPaletteIndex(ColourDepth::palette256, 0), 16);
    EXPECT_EQ(nearestPaletteIndex(ColourDepth::basic16, 0x020202), 0);
}

TEST(ColourMatcher, GivesTheSameAnswerAsTheSearchWhateverItRemembers) {
    ColourMatcher matcher(ColourDepth::palette256);
    // The step is 6432167, so a round asks for three colours: 0, 6432167 and 12864334. The second
    // round asks for them again, when the matcher may answer from what it remembers.
    for (int round = 0; round < 2; ++round)
        for (std::uint32_t rgb = 0; rgb < 0x1000000; rgb += 0x010307 * 97)
            ASSERT_EQ(matcher.terminalColour(rgb),
                      nearestPaletteIndex(ColourDepth::palette256, rgb))
                << std::hex << rgb;
    // At true colour the answer is the RGB value itself, not a palette index, so callers must read
    // it according to the depth.
    ColourMatcher direct(ColourDepth::trueColour);
    EXPECT_EQ(direct.terminalColour(0x123456), 0x123456u);
}

TEST(HueKeepingDistance, CountsChromaLostMoreThanChromaGained) {
    const OkLab pixel = toOkLab(0x402020);
    // Both candidates move each channel by 16, in opposite directions: the spread of 32 falls to 0
    // in one and grows to 64 in the other.
    const OkLab greyer = toOkLab(0x303030), redder = toOkLab(0x501010);
    // The same change of chroma either way would cost the same with plain distance.
    EXPECT_GT(hueKeepingDistance(pixel, greyer), hueKeepingDistance(pixel, redder));
    EXPECT_NEAR(hueKeepingDistance(pixel, pixel), 0, 1e-12);
}

TEST(ColourParameters, NameTheColourInTheTerminalsOwnForm) {
    struct Case {
        ColourDepth depth;
        bool background;
        // An RGB value at true colour, a palette index at the other depths.
        std::uint32_t colour;
        const char* expected;
    };
    // The basic colours are 30 or 40 plus the index up to 7. The bright ones count from 90 or 100
    // after taking 8 off: 9 gives 91, and 15 as a background 107.
    for (const Case c :
         {Case{ColourDepth::trueColour, false, 0x0A00FF, "38;2;10;0;255"},
          Case{ColourDepth::trueColour, true, 0, "48;2;0;0;0"},
          Case{ColourDepth::palette256, true, 231, "48;5;231"},
          Case{ColourDepth::palette256, false, 16, "38;5;16"},
          Case{ColourDepth::basic16, false, 1, "31"}, Case{ColourDepth::basic16, true, 0, "40"},
          Case{ColourDepth::basic16, false, 9, "91"}, Case{ColourDepth::basic16, true, 15, "107"},
          Case{ColourDepth::basic8, true, 7, "47"}}) {
        std::string out;
        // Only the parameters are appended, without the escape that opens the sequence or the
        // final m.
        appendColourParameters(out, c.depth, c.background, c.colour);
        EXPECT_EQ(out, c.expected);
    }
}

}  // namespace
}  // namespace title1
