#include "hosts/window/changed_columns.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/timing.h"

namespace title1 {
namespace {

struct Case {
    const char* what;
    std::vector<std::pair<int, int>> changedPixels;  // (x, y)
    ShownFrame::Rows rows;
    SourceColumns expected;
};

TEST(ChangedColumns, SpanTheChangedPixelsOfTheRowsGiven) {
    const Case cases[] = {
        {"nothing changed", {}, {0, screenHeight}, {}},
        {"one pixel", {{17, 5}}, {0, screenHeight}, {17, 18}},
        {"the first and the last column", {{0, 3}, {319, 3}}, {3, 4}, {0, 320}},
        {"the left edge from one row, the right from another",
         {{40, 10}, {90, 10}, {60, 11}, {200, 12}},
         {10, 13},
         {40, 201}},
        {"a later row inside what is known", {{50, 0}, {150, 0}, {100, 1}}, {0, 2}, {50, 151}},
        {"a curtain's two edges in every row",
         {{81, 0}, {238, 0}, {81, 199}, {238, 199}},
         {0, screenHeight},
         {81, 239}},
        {"a change outside the rows given", {{5, 100}, {300, 20}}, {50, 150}, {5, 6}},
        {"rows given that are the same", {{5, 100}}, {0, 50}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> before(screenWidth * screenHeight);
        for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<std::uint32_t>(i);
        std::vector<std::uint32_t> now = before;
        for (const auto& [x, y] : c.changedPixels) now[y * screenWidth + x] ^= 0xFFFFFF;
        const SourceColumns got = changedColumns(now, before, c.rows);
        EXPECT_EQ(got, c.expected) << c.what << ": got " << got.first << ".." << got.end;
    }
}

}  // namespace
}  // namespace title1
