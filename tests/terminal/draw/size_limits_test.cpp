// Sizes from the terminal may be anything: whatever the window size and the answers say, the
// picture stays within its bounds and inside the screen, and no product of sizes overflows.
#include "hosts/terminal/draw/size_limits.h"

#include <gtest/gtest.h>

#include "hosts/terminal/draw/sixel_layout.h"

namespace title1 {
namespace {

TEST(SizeLimits, OnlyPlausibleCellsAreBelieved) {
    // The largest cell accepted is 64 by 128, limits included; below, 65 and 129 each exceed one
    // limit while the other side is still within its own.
    for (const CellShape cell : {CellShape{1, 1}, CellShape{6, 13}, CellShape{64, 128}})
        EXPECT_EQ(plausibleCell(cell), cell) << cell.width << "x" << cell.height;
    for (const CellShape cell :
         {CellShape{0, 13}, CellShape{6, 0}, CellShape{-1, 13}, CellShape{65, 128},
          CellShape{64, 129}, CellShape{9999999, 9999999}})
        EXPECT_FALSE(plausibleCell(cell)) << cell.width << "x" << cell.height;
}

TEST(SizeLimits, TheDrawnPartOfAHugeTerminalIsBounded) {
    EXPECT_EQ(boundedTerminalSize({65535, 65535}), largestTerminal);
    // Each direction is cut on its own: too many columns leave the 40 rows as they were.
    EXPECT_EQ(boundedTerminalSize({10000, 40}), (TerminalSize{largestTerminal.columns, 40}));
    EXPECT_EQ(boundedTerminalSize({80, 24}), (TerminalSize{80, 24}));
}

// Inputs without expected results: the tests check bounds that must hold for any size, not exact
// places.
struct HostileCase {
    TerminalSize size;
    CellShape cell;
};

class HostileSizes : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSizes, CellPicturesStayWithinTheirBoundsAndTheScreen) {
    const HostileCase& c = GetParam();
    for (const int pixelsPerCell : {1, 2}) {
        const auto layout = layoutFor(c.size, c.cell, pixelsPerCell);
        // A picture of cells must exist for each of these cases, however odd the cell's shape,
        // whereas the sixel test below accepts having none.
        ASSERT_TRUE(layout);
        EXPECT_LE(layout->pixelWidth(), largestCellPicture.width);
        EXPECT_LE(layout->pixelHeight(), largestCellPicture.height);
        EXPECT_GE(layout->left, 0);
        EXPECT_GE(layout->top, 0);
        EXPECT_LE(layout->left + layout->columns, c.size.columns);
        EXPECT_LE(layout->top + layout->rows, c.size.rows);
    }
}

TEST_P(HostileSizes, SixelPicturesStayWithinTheirBoundsAndTheScreen) {
    const HostileCase& c = GetParam();
    const auto layout = sixelLayoutFor(c.size, c.cell);
    if (!layout) return;  // not even one pixel per pixel: cells instead
    EXPECT_LE(layout->width(), largestGraphicsPicture.width);
    EXPECT_LE(layout->height(), largestGraphicsPicture.height);
    EXPECT_GE(layout->left, 0);
    EXPECT_GE(layout->top, 0);
    // Widened before multiplying: 239 columns of 9999999 pixels are 2389999761, more than a 32-bit
    // int holds.
    EXPECT_LE(std::int64_t{layout->left} * c.cell.width + layout->width(),
              std::int64_t{c.size.columns} * c.cell.width);
}

// 65535 is the most that a 16-bit window size can say. Cells of 1x128 and 64x1 are the most
// lopsided that plausibleCell lets through, and 9999999 is one it refuses, so the layouts have to
// cope even without that check before them.
INSTANTIATE_TEST_SUITE_P(Cases, HostileSizes,
                         ::testing::Values(HostileCase{{65535, 65535}, {1, 2}},
                                           HostileCase{{65535, 65535}, {64, 128}},
                                           HostileCase{{10000, 4000}, {6, 13}},
                                           HostileCase{{239, 70}, {9999999, 9999999}},
                                           HostileCase{{65535, 16}, {1, 128}},
                                           HostileCase{{16, 65535}, {64, 1}},
                                           HostileCase{{2048, 1024}, {10, 20}}));

}  // namespace
}  // namespace title1
