/*
 * Checks how the columns that differ between two frames are found within a range of rows and
 * gathered into few spans. Each case starts from two equal frames, flips the listed pixels in one,
 * asks for the spans and compares them as text. Rows and columns alike are half-open: the end is
 * the first one outside.
 */
#include "hosts/window/changed_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/timing.h"

namespace title1 {
namespace {

// A failure then prints both lists readably: {81, 83} and {238, 239} become "81..83 238..239 ",
// and no spans give an empty string.
std::string text(std::span<const SourceColumns> spans) {
    std::string out;
    for (const SourceColumns& s : spans)
        out += std::to_string(s.first) + ".." + std::to_string(s.end) + " ";
    return out;
}

TEST(ChangedColumns, SpansOfTheColumnsThatChangedInTheRowsGiven) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changedPixels;  // (x, y)
        ShownFrame::Rows rows;
        std::vector<SourceColumns> expected;
    };
    const Case cases[] = {
        {"nothing changed", {}, {0, screenHeight}, {}},
        {"one pixel", {{17, 5}}, {0, screenHeight}, {{17, 18}}},
        {"the first and the last column", {{0, 3}, {319, 3}}, {3, 4}, {{0, 1}, {319, 320}}},
        {"columns from several rows, one span",
         {{40, 10}, {41, 11}, {42, 12}},
         {10, 13},
         {{40, 43}}},
        {"a gap narrower than the join: one span",
         {{40, 0}, {40 + joinedGapColumns, 0}},
         {0, 1},
         {{40, 41 + joinedGapColumns}}},
        {"a gap as wide as the join: two",
         {{40, 0}, {41 + joinedGapColumns, 0}},
         {0, 1},
         {{40, 41}, {41 + joinedGapColumns, 42 + joinedGapColumns}}},
        {"a curtain's two edges in every row",
         {{81, 0}, {82, 0}, {81, 199}, {238, 0}, {238, 199}},
         {0, screenHeight},
         {{81, 83}, {238, 239}}},
        {"a change outside the rows given", {{5, 100}, {300, 20}}, {50, 150}, {{5, 6}}},
        {"rows given that are the same", {{5, 100}}, {0, 50}, {}},
        // Six spans, gaps of 100, 30, 50, 20 and 40: the 20 and then the 30 are closed.
        {"more spans than there is room for",
         {{0, 0}, {101, 0}, {132, 0}, {183, 0}, {204, 0}, {245, 0}},
         {0, 1},
         {{0, 1}, {101, 133}, {183, 205}, {245, 246}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> before(screenWidth * screenHeight);
        // Every pixel holds its own index, so a comparison that slips to a neighbouring pixel or
        // row finds differences where there are none.
        for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<std::uint32_t>(i);
        std::vector<std::uint32_t> now = before;
        // Flipping the low 24 bits makes the pixel differ whatever it held; one listed twice would
        // flip back and count as unchanged.
        for (const auto& [x, y] : c.changedPixels) now[y * screenWidth + x] ^= 0xFFFFFF;
        const ColumnSpans got = changedColumns(now, before, c.rows);
        EXPECT_EQ(text(got.all()), text(c.expected)) << c.what;
    }
}

}  // namespace
}  // namespace title1
