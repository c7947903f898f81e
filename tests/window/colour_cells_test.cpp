/*
 * Checks how the pixels of a frame are given one-byte colour cells, and which cells are reported
 * as needing a new colour. A ColourCells object remembers its cells from one call to the next, so
 * an expected result can depend on the frames assigned before it.
 */
#include "hosts/window/colour_cells.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace title1 {
namespace {

struct Assigned {
    std::vector<ColourCells::Store> stores;
    std::vector<std::uint8_t> cells;
};

Assigned assign(ColourCells& cells, const std::vector<std::uint32_t>& rgb) {
    Assigned result;
    // One cell per pixel is written into this buffer, so it must have its full size before the
    // call.
    result.cells.resize(rgb.size());
    result.stores = cells.assign(rgb, result.cells);
    return result;
}

TEST(ColourCells, ColoursKeepTheirCellsAndNewOnesTakeCellsNoLongerShown) {
    ColourCells cells;
    const auto first = assign(cells, {0x000000, 0xFF0000, 0xFF0000, 0x00FF00});
    EXPECT_EQ(first.stores,
              (std::vector<ColourCells::Store>{{0, 0x000000}, {1, 0xFF0000}, {2, 0x00FF00}}));
    EXPECT_EQ(first.cells, (std::vector<std::uint8_t>{0, 1, 1, 2}));

    // Red stays where it is (its rows need not be sent again); blue takes green's cell.
    const auto second = assign(cells, {0xFF0000, 0x0000FF, 0x000000});
    EXPECT_EQ(second.stores, (std::vector<ColourCells::Store>{{2, 0x0000FF}}));
    EXPECT_EQ(second.cells, (std::vector<std::uint8_t>{1, 2, 0}));

    // The same frame again stores nothing.
    EXPECT_TRUE(assign(cells, {0xFF0000, 0x0000FF, 0x000000}).stores.empty());
}

TEST(ColourCells, AFrameOfMoreThan256ColoursShowsTheRestInTheNearestHeld) {
    ColourCells cells;
    std::vector<std::uint32_t> rgb;
    for (std::uint32_t i = 0; i < 256; ++i) rgb.push_back(i << 16);  // 256 reds
    rgb.push_back(0xFE0001);                                         // one more
    const auto result = assign(cells, rgb);
    EXPECT_EQ(result.stores.size(), 256u);
    // The last pixel is left out: 257 colours have only 256 cells, so it has to share one.
    std::set<std::uint8_t> distinct(result.cells.begin(), result.cells.end() - 1);
    EXPECT_EQ(distinct.size(), 256u);
    EXPECT_EQ(result.cells.back(), result.cells[0xFE]);  // 0xFE0000 is nearest
}

}  // namespace
}  // namespace title1
