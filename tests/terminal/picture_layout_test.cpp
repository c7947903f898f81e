// Where the picture goes: the largest 4:3 rectangle of half-block pixels, centred.
#include "hosts/terminal/picture_layout.h"

#include <gtest/gtest.h>

namespace title1 {
namespace {

struct LayoutCase {
    TerminalSize size;
    PictureLayout expected;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, IsTheLargestCentredFourByThreeRectangle) {
    const LayoutCase& c = GetParam();
    const auto layout = layoutFor(c.size);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(*layout, c.expected) << "got " << layout->columns << "x" << layout->rows << " at "
                                   << layout->left << "," << layout->top;
}

INSTANTIATE_TEST_SUITE_P(Sizes, Layout,
                         ::testing::Values(
                             // columns x rows -> left, top, columns, rows
                             LayoutCase{{320, 120}, {0, 0, 320, 120}},  // 320x240 square pixels
                             LayoutCase{{80, 24}, {8, 0, 64, 24}},      // 64x48
                             LayoutCase{{160, 50}, {13, 0, 133, 50}},
                             LayoutCase{{16, 6}, {0, 0, 16, 6}},  // the smallest: 16x12
                             LayoutCase{{400, 100}, {67, 0, 266, 100}},
                             LayoutCase{{100, 200}, {0, 81, 100, 38}},  // tall: centred vertically
                             LayoutCase{{17, 7}, {0, 0, 17, 6}}));

TEST(Layout, TooSmallTerminalsGetNoPicture) {
    for (const TerminalSize size : {TerminalSize{15, 6}, TerminalSize{16, 5}, TerminalSize{10, 5},
                                    TerminalSize{0, 0}, TerminalSize{300, 5}})
        EXPECT_FALSE(layoutFor(size).has_value()) << size.columns << "x" << size.rows;
}

TEST(Layout, NeverLeavesTheTerminalAndKeepsTheAspect) {
    for (int rows = 6; rows <= 130; ++rows) {
        for (int columns = 16; columns <= 330; columns += 7) {
            const auto layout = layoutFor({columns, rows});
            ASSERT_TRUE(layout.has_value());
            EXPECT_LE(layout->left + layout->columns, columns);
            EXPECT_LE(layout->top + layout->rows, rows);
            // Width over height in square pixels within one cell row of 4:3.
            EXPECT_NEAR(layout->pixelHeight(), layout->pixelWidth() * 3.0 / 4.0, 1.0)
                << columns << "x" << rows;
        }
    }
}

}  // namespace
}  // namespace title1
