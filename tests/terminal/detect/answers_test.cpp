// What real terminals answer, read: the window's size in pixels and the cell it makes, the
// kitty graphics protocol's answer to its query, and the colour DECRQSS reports back.
#include "hosts/terminal/detect/answers.h"

#include <gtest/gtest.h>

#include <vector>

namespace title1 {
namespace {

TEST(Answers, TheCellFromTheWindowsSizeInPixels) {
    struct Case {
        const char* terminal;
        std::vector<int> answer;  // CSI 4 ; height ; width t
        TerminalSize size;
        std::optional<CellShape> cell;
    };
    for (const Case& c : {
             Case{"VTE", {4, 552, 800}, {80, 24}, CellShape{10, 23}},
             Case{"mlterm", {4, 456, 800}, {80, 24}, CellShape{10, 19}},
             Case{"konsole", {4, 476, 880}, {110, 28}, CellShape{8, 17}},
             Case{"kitty", {4, 432, 720}, {80, 24}, CellShape{9, 18}},
             Case{"a border round the cells", {4, 316, 484}, {80, 24}, CellShape{6, 13}},
             Case{"one pixel a cell", {4, 24, 80}, {80, 24}, std::nullopt},
             Case{"wider than tall", {4, 240, 1600}, {80, 24}, std::nullopt},
             Case{"no size", {4, 0, 0}, {80, 24}, std::nullopt},
             Case{"another answer", {6, 13, 6}, {80, 24}, std::nullopt},
             Case{"too few numbers", {4, 552}, {80, 24}, std::nullopt},
         }) {
        const auto window = windowPixelsAnswer(c.answer);
        const auto cell = window ? cellFromWindow(*window, c.size) : std::nullopt;
        EXPECT_EQ(cell, c.cell) << c.terminal;
    }
    EXPECT_EQ(windowPixelsAnswer(std::vector<int>{4, 552, 800}), (PixelArea{800, 552}));
    EXPECT_EQ(cellFromWindow({800, 552}, {0, 0}), std::nullopt);
}

TEST(Answers, VtesCellsGiveFourToThreeWithinTwoPercent) {
    const auto cell = cellFromWindow(*windowPixelsAnswer(std::vector<int>{4, 552, 800}), {80, 24});
    ASSERT_TRUE(cell);
    const auto layout = layoutFor({80, 24}, *cell);
    ASSERT_TRUE(layout);
    const double aspect = static_cast<double>(layout->columns * cell->width) /
                          static_cast<double>(layout->rows * cell->height);
    EXPECT_NEAR(aspect / (4.0 / 3.0), 1.0, 0.02) << aspect;
}

TEST(Answers, TheGraphicsProtocolsOkToItsQuery) {
    for (const auto& [text, answered] : std::vector<std::pair<const char*, bool>>{
             {"Gi=31;OK", true},  // kitty, konsole
             {"Gq=1,i=31;OK", true},
             {"Gi=31;ENOTSUPPORTED:unsupported format", false},
             {"Gi=32;OK", false},
             {"Gi=311;OK", false},
             {"Gi=31;OKAY", false},
             {"i=31;OK", false},
             {"", false},
         })
        EXPECT_EQ(graphicsQueryAnswered(text), answered) << text;
}

TEST(Answers, TheColourReportedBack) {
    for (const auto& [text, colour] : std::vector<std::pair<const char*, ReportedColour>>{
             {"1$r0;38:2::1:2:3m", ReportedColour::direct},  // xterm
             {"1$r38:2:1:2:3m", ReportedColour::direct},     // kitty
             {"1$r0;38;2;1;2;3m", ReportedColour::direct},
             {"1$r0;38;5;16m", ReportedColour::palette256},  // mlterm
             {"1$r0;38:5:16m", ReportedColour::palette256},
             {"1$r0m", ReportedColour::none},
             {"0$r", ReportedColour::none},  // not understood
             {"0$r0;38;2;1;2;3m", ReportedColour::none},
         })
        EXPECT_EQ(reportedColour(text), colour) << text;
}

}  // namespace
}  // namespace title1
