/*
 * Checks which sets of channel masks are accepted as a pixel layout, and how 24-bit colours are
 * then packed by one. The first test covers acceptance alone; the others write their layouts out
 * by hand, so they exercise the converter without relying on that decision. Packed values are
 * compared with literals for a few layouts, and the bulk conversion is then held against the
 * one-pixel path over a spread of colours.
 */
#include "hosts/window/pixel_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace title1 {
namespace {

TEST(TrueColourLayout, TakesTheVisualsOfEveryDepthAndRefusesWhatItCannotWrite) {
    struct Case {
        int bitsPerPixel;
        std::uint32_t red, green, blue;
        bool taken;
    };
    // The accepted rows have 16 or 32 bits per pixel, with each channel one unbroken run of bits
    // inside the pixel and clear of the others. For instance, 0x0FE0 is refused beside 0xF800
    // because both contain bit 0x0800.
    const Case cases[] = {
        {16, 0xF800, 0x07E0, 0x001F, true},              // 16-bit 5-6-5
        {16, 0x7C00, 0x03E0, 0x001F, true},              // 15-bit 5-5-5
        {32, 0xFF0000, 0x00FF00, 0x0000FF, true},        // 24-bit
        {32, 0x3FF00000, 0x000FFC00, 0x000003FF, true},  // 30-bit
        {32, 0x0000FF, 0x00FF00, 0xFF0000, true},        // blue on top
        {24, 0xFF0000, 0x00FF00, 0x0000FF, false},       // packed three bytes
        {8, 0xE0, 0x1C, 0x03, false},                    // 3-3-2
        {16, 0xF800, 0x0FE0, 0x001F, false},             // overlapping fields
        {16, 0xF000, 0x07E0, 0x001F | 0x0400, false},    // a field in two pieces
        {16, 0x1F0000, 0x07E0, 0x001F, false},           // outside the pixel
        {32, 0, 0x00FF00, 0x0000FF, false},              // no red
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trueColourLayout(c.bitsPerPixel, c.red, c.green, c.blue, false).has_value(),
                  c.taken)
            << c.bitsPerPixel << " bits, red " << std::hex << c.red;
    }
}

// Returns the converted bytes as an integer in this machine's own order, so a layout with the
// other byte order gives a visibly different number.
std::uint32_t converted(const PixelLayout& layout, std::uint32_t rgb) {
    std::uint8_t bytes[4] = {};
    const std::uint32_t one[1] = {rgb};
    PixelConverter(layout).convert(one, bytes);
    std::uint32_t value = 0;
    if (layout.bitsPerPixel == 16) {
        std::uint16_t half = 0;
        std::memcpy(&half, bytes, 2);
        value = half;
    } else {
        std::memcpy(&value, bytes, 4);
    }
    return value;
}

TEST(PixelConverter, PutsEachLevelsTopBitsInItsFieldInTheServersByteOrder) {
    struct Case {
        PixelLayout layout;
        std::uint32_t rgb;
        std::uint32_t pixel;  // as the bytes read on this (little-endian) machine
    };
    const PixelLayout rgb565{16, 0xF800, 0x07E0, 0x001F, false};
    const PixelLayout rgb555{16, 0x7C00, 0x03E0, 0x001F, false};
    const PixelLayout rgb888{32, 0xFF0000, 0x00FF00, 0x0000FF, false};
    const PixelLayout rgb101010{32, 0x3FF00000, 0x000FFC00, 0x000003FF, false};
    PixelLayout rgb565Msb = rgb565;
    rgb565Msb.mostSignificantFirst = true;
    PixelLayout rgb888Msb = rgb888;
    rgb888Msb.mostSignificantFirst = true;
    // Traced for 0x123456 in 5-6-5: red 0x12 >> 3 = 2, green 0x34 >> 2 = 13 and blue 0x56 >> 3 =
    // 10, which makes 0x1000 + 0x01A0 + 0x000A = 0x11AA. A 10-bit field repeats the level's top
    // two bits below it, so blue 0x56 becomes 0x158 + 1 = 0x159 and 0xFF reaches the full 0x3FF.
    const Case cases[] = {
        {rgb565, 0x123456, 0x11AA},        {rgb565, 0xFFFFFF, 0xFFFF},
        {rgb565, 0x000000, 0x0000},        {rgb555, 0x123456, 0x08CA},
        {rgb565Msb, 0x123456, 0xAA11},     {rgb888, 0x123456, 0x123456},
        {rgb888Msb, 0x123456, 0x56341200}, {rgb101010, 0x123456, 0x04834159},
        {rgb101010, 0xFFFFFF, 0x3FFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(converted(c.layout, c.rgb), c.pixel) << std::hex << c.rgb << " -> " << c.pixel;
    }
}

// A 10-bit field gives back every 8-bit level; the 16-bit shortcut agrees with the tables.
TEST(PixelConverter, WideFieldsKeepEveryLevelAndTheNarrowPathMatchesTheGeneralOne) {
    const PixelLayout rgb101010{32, 0x3FF00000, 0x000FFC00, 0x000003FF, false};
    const PixelConverter wide(rgb101010);
    for (std::uint32_t level = 0; level < 256; ++level) {
        // The level sits in the blue byte and blue is the lowest field, so dropping the two extra
        // bits must return it unchanged.
        EXPECT_EQ(wide.pixel(level) >> 2, level);
    }
    const PixelLayout rgb565{16, 0xF800, 0x07E0, 0x001F, false};
    const PixelConverter narrow(rgb565);
    std::vector<std::uint32_t> colours;
    // The step moves red by 1, green by 3 and blue by 7, plus carries, giving 254 colours that
    // vary all three channels at once.
    for (std::uint32_t c = 0; c < 0x1000000; c += 0x010307) colours.push_back(c);
    std::vector<std::uint16_t> out(colours.size());
    narrow.convert(colours, reinterpret_cast<std::uint8_t*>(out.data()));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        ASSERT_EQ(out[i], narrow.pixel(colours[i])) << std::hex << colours[i];
    }
}

}  // namespace
}  // namespace title1
