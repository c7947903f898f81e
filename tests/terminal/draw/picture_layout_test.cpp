// Where the picture goes: the largest rectangle that looks 4:3 for the cells' proportions,
// centred.
#include "hosts/terminal/draw/picture_layout.h"

#include <gtest/gtest.h>

#include <array>

namespace title1 {
namespace {

// One row of the table below: a terminal size and a cell's proportions go in, and the place and
// extent expected from layoutFor, counted in cells, come out.
struct LayoutCase {
    TerminalSize size;
    CellShape cell;
    int left, top, columns, rows;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, IsTheLargestCentredFourByThreeRectangle) {
    const LayoutCase& c = GetParam();
    const auto layout = layoutFor(c.size, c.cell);
    // Ends the test here when there is no layout, since the lines below read through the optional.
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->screen, c.size);
    // Compared as one array so that a mismatch in one number reports all four.
    EXPECT_EQ((std::array{layout->left, layout->top, layout->columns, layout->rows}),
              (std::array{c.left, c.top, c.columns, c.rows}))
        << "got " << layout->columns << "x" << layout->rows << " at " << layout->left << ","
        << layout->top;
}

// Columns are rounded down and rows to the nearest: 24 rows of 10x23 cells are 552 pixels high and
// want a width of 736, or 73.6 columns, so 73; 100 columns of 1x2 cells want a height of 75, or
// 37.5 rows, so 38. Spare cells are halved and rounded down, as in (80 - 73) / 2 = 3.
INSTANTIATE_TEST_SUITE_P(Sizes, Layout,
                         ::testing::Values(
                             // columns x rows, cell -> left, top, columns, rows
                             LayoutCase{{320, 120}, {1, 2}, 0, 0, 320, 120},  // 320x240 pixels
                             LayoutCase{{80, 24}, {1, 2}, 8, 0, 64, 24},      // 64x48
                             LayoutCase{{160, 50}, {1, 2}, 13, 0, 133, 50},
                             LayoutCase{{16, 6}, {1, 2}, 0, 0, 16, 6},  // the smallest: 16x12
                             LayoutCase{{400, 100}, {1, 2}, 67, 0, 266, 100},
                             LayoutCase{{100, 200}, {1, 2}, 0, 81, 100, 38},  // tall: centred
                             LayoutCase{{17, 7}, {1, 2}, 0, 0, 17, 6},
                             // xterm's default font: 6x13 cells, wider pictures in cells
                             LayoutCase{{80, 24}, {6, 13}, 5, 0, 69, 24},
                             LayoutCase{{80, 24}, {10, 20}, 8, 0, 64, 24},  // 1:2 by pixels
                             LayoutCase{{80, 24}, {8, 12}, 16, 0, 48, 24},
                             // VTE's 10x23, known from its window's size in pixels
                             LayoutCase{{80, 24}, {10, 23}, 3, 0, 73, 24}));

TEST(Layout, TooSmallTerminalsGetNoPicture) {
    // Each is below the smallest picture of 16 by 6 in at least one direction; 300 columns do not
    // make up for a missing sixth row.
    for (const TerminalSize size : {TerminalSize{15, 6}, TerminalSize{16, 5}, TerminalSize{10, 5},
                                    TerminalSize{0, 0}, TerminalSize{300, 5}})
        EXPECT_FALSE(layoutFor(size).has_value()) << size.columns << "x" << size.rows;
    // The size is large enough, so the refusal is down to the cell without width.
    EXPECT_FALSE(layoutFor({80, 24}, {0, 13}).has_value());
}

TEST(Layout, NeverLeavesTheTerminalAndLooksFourByThree) {
    for (const CellShape cell :
         {CellShape{1, 2}, CellShape{6, 13}, CellShape{9, 18}, CellShape{7, 15}, CellShape{10, 24}})
        for (const int pixelsPerCell : {1, 2})
            for (int rows = 6; rows <= 130; rows += 3) {
                // Both loops start at the smallest size that gets a picture, so a layout must
                // exist at each step.
                for (int columns = 16; columns <= 330; columns += 7) {
                    const auto layout = layoutFor({columns, rows}, cell, pixelsPerCell);
                    ASSERT_TRUE(layout.has_value());
                    EXPECT_LE(layout->left + layout->columns, columns);
                    EXPECT_LE(layout->top + layout->rows, rows);
                    EXPECT_EQ(layout->pixelHeight(), pixelsPerCell * layout->rows);
                    // Width over height as shown, within half a cell row of 4:3.
                    const double width = layout->columns * cell.width;
                    const double height = layout->rows * cell.height;
                    // With 1x2 cells a picture of 100 by 38 cells is 76 high where 75 would be
                    // exact: a difference of 1, just what is allowed.
                    EXPECT_NEAR(height, width * 3 / 4, cell.height / 2.0)
                        << columns << "x" << rows << " of " << cell.width << "x" << cell.height;
                }
            }
}

}  // namespace
}  // namespace title1
