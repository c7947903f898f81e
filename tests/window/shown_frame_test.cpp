#include "hosts/window/shown_frame.h"

#include <gtest/gtest.h>

namespace title1 {
namespace {

// A frame scanned with one palette: attribute a everywhere, each colour from the palette.
Frame frameOf(std::uint8_t a, const Palette& palette) {
    Frame frame;
    frame.palette = palette;
    frame.attributes.fill(a);
    for (std::size_t i = 0; i < frame.rgb.size(); ++i) {
        frame.rgb[i] = toRgb888(palette[frame.attributes[i]]);
    }
    return frame;
}

void setPixel(Frame& frame, int x, int y, std::uint8_t a) {
    const std::size_t i = static_cast<std::size_t>(y) * screenWidth + x;
    frame.attributes[i] = a;
    frame.rgb[i] = toRgb888(frame.palette[a]);
}

TEST(ShownFrame, ChangedRowsAgainstTheFrameOnScreen) {
    Palette palette{};
    palette[1] = {63, 0, 0};
    palette[2] = {0, 63, 0};
    palette[3] = {63, 0, 0};  // the colour of 1
    ShownFrame shown;
    const Frame first = frameOf(1, palette);
    EXPECT_EQ(shown.changedRows(first), (ShownFrame::Rows{0, screenHeight}));  // nothing yet
    shown.take(first, shown.changedRows(first));
    EXPECT_TRUE(shown.changedRows(first).empty());

    Frame second = first;
    setPixel(second, 5, 17, 2);
    setPixel(second, 300, 120, 2);
    EXPECT_EQ(shown.changedRows(second), (ShownFrame::Rows{17, 121}));
    shown.take(second, shown.changedRows(second));
    EXPECT_TRUE(shown.changedRows(second).empty());

    // A palette write that recolours nothing on screen: no row to draw, but the attributes and
    // palette kept are the new frame's, as a screenshot must show them.
    Palette other = palette;
    other[9] = {1, 2, 3};
    Frame third = second;
    third.palette = other;
    setPixel(third, 0, 50, 3);  // another attribute, the same colour
    EXPECT_TRUE(shown.changedRows(third).empty());
    shown.take(third, shown.changedRows(third));
    ASSERT_NE(shown.frame(), nullptr);
    EXPECT_EQ(shown.frame()->attributes, third.attributes);
    EXPECT_EQ(shown.frame()->palette, third.palette);
    EXPECT_EQ(shown.frame()->rgb, third.rgb);

    // A frame whose palette changed during its scan is told apart by its colours.
    Frame fourth = third;
    fourth.paletteChangedDuringScan = true;
    fourth.rgb[199 * screenWidth] = 0x123456;
    EXPECT_EQ(shown.changedRows(fourth), (ShownFrame::Rows{199, 200}));
    shown.take(fourth, shown.changedRows(fourth));
    EXPECT_EQ(shown.frame()->rgb, fourth.rgb);
    EXPECT_TRUE(shown.frame()->paletteChangedDuringScan);

    shown.forget();
    EXPECT_EQ(shown.frame(), nullptr);
    EXPECT_EQ(shown.changedRows(fourth), (ShownFrame::Rows{0, screenHeight}));
}

}  // namespace
}  // namespace title1
