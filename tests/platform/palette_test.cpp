// The default DAC palette of mode 13h and the 6-to-8-bit widening every picture uses.
#include <gtest/gtest.h>

#include "platform/palette.h"

namespace title1 {
namespace {

struct Entry {
    int index;
    Rgb666 colour;
};

// Documented values of the standard VGA default palette, picked so that every part is hit: the
// 16 colours, and in each hue circle (3 intensities x 3 saturations, 24 hues from blue through
// magenta, red, yellow, green and cyan) its start and some of its turns.
constexpr Entry documented[] = {
    {0, {0, 0, 0}},
    {1, {0, 0, 42}},
    {6, {42, 21, 0}},
    {7, {42, 42, 42}},
    {8, {21, 21, 21}},
    {10, {21, 63, 21}},
    {15, {63, 63, 63}},
    // high intensity, full saturation: one entry per sixth of the circle and its end
    {32, {0, 0, 63}},
    {33, {16, 0, 63}},
    {36, {63, 0, 63}},
    {37, {63, 0, 47}},
    {40, {63, 0, 0}},
    {42, {63, 31, 0}},
    {44, {63, 63, 0}},
    {45, {47, 63, 0}},
    {48, {0, 63, 0}},
    {51, {0, 63, 47}},
    {52, {0, 63, 63}},
    {55, {0, 16, 63}},
    // high intensity, medium and low saturation
    {56, {31, 31, 63}},
    {64, {63, 31, 31}},
    {80, {45, 45, 63}},
    {88, {63, 45, 45}},
    {103, {45, 49, 63}},
    // medium intensity
    {104, {0, 0, 28}},
    {112, {28, 0, 0}},
    {127, {0, 7, 28}},
    {128, {14, 14, 28}},
    {152, {20, 20, 28}},
    {164, {28, 28, 20}},
    // low intensity
    {176, {0, 0, 16}},
    {184, {16, 0, 0}},
    {200, {8, 8, 16}},
    {224, {11, 11, 16}},
    {232, {16, 11, 11}},
    {240, {11, 16, 11}},
    {247, {11, 12, 16}},
};

TEST(DefaultPalette, DocumentedEntries) {
    const Palette& p = defaultPalette();
    for (const Entry& e : documented) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(p[e.index], e.colour);
    }
}

TEST(DefaultPalette, GreyRampAndBlackTail) {
    constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    const Palette& p = defaultPalette();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(16 + i);
        const auto g = static_cast<std::uint8_t>(greys[i]);
        EXPECT_EQ(p[16 + i], (Rgb666{g, g, g}));
    }
    for (int i = 248; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i], (Rgb666{0, 0, 0}));
    }
}

// Each circle moves one component by one ramp step between neighbours and closes on itself.
TEST(DefaultPalette, HueCirclesMoveOneComponentAtATime) {
    const Palette& p = defaultPalette();
    for (int circle = 0; circle < 9; ++circle) {
        const int base = 32 + 24 * circle;
        for (int h = 0; h < 24; ++h) {
            SCOPED_TRACE(base + h);
            const Rgb666 a = p[base + h], b = p[base + (h + 1) % 24];
            const int changed = (a.red != b.red) + (a.green != b.green) + (a.blue != b.blue);
            EXPECT_EQ(changed, 1);
        }
    }
}

TEST(DefaultPalette, EveryComponentIsASixBitLevel) {
    const Palette& p = defaultPalette();
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(p[i].red, 63);
        EXPECT_LE(p[i].green, 63);
        EXPECT_LE(p[i].blue, 63);
    }
}

TEST(Widen6to8, AllLevels) {
    EXPECT_EQ(widen6to8(0), 0);
    EXPECT_EQ(widen6to8(63), 255);
    EXPECT_EQ(widen6to8(42), 0xAA);
    EXPECT_EQ(widen6to8(21), 0x55);
    for (int v = 0; v < 64; ++v) {
        SCOPED_TRACE(v);
        const auto level = static_cast<std::uint8_t>(v);
        EXPECT_EQ(widen6to8(level), (v << 2) | (v >> 4));
        if (v > 0) { EXPECT_GT(widen6to8(level), widen6to8(static_cast<std::uint8_t>(v - 1))); }
    }
}

TEST(Widen6to8, RgbWordAndPackedColourOrder) {
    EXPECT_EQ(toRgb888({63, 21, 0}), 0xFF5500u);  // red in the high byte, blue in the low
    EXPECT_EQ(toRgb888({0, 0, 42}), 0x0000AAu);
    EXPECT_EQ(packedColor(1, 2, 3), 3 * 65536 + 2 * 256 + 1);
    EXPECT_EQ(packedColor(63, 63, 63), 0x3F3F3F);
}

}  // namespace
}  // namespace title1
