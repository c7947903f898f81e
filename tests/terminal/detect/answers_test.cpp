// The terminal's answers found among typed bytes and split across reads, what each says and what
// is no answer at all; and what real terminals answer, read: the window's size in pixels and the
// cell it makes, the kitty graphics protocol's answer to its query, the colour DECRQSS reports.
#include "hosts/terminal/detect/answers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace title1 {
namespace {

// Feeds byte strings to ReplyParser and InputScanner, and already separated numbers or text to the
// functions that judge one kind of answer, and compares the results with tables of expected
// values. parse gives its strings to one parser in order, as successive reads, and takes the
// replies after the last, so what one string leaves unfinished must survive in the parser. The
// window's size passes through windowPixelsAnswer and then cellFromWindow, and one test goes on to
// layoutFor with the cell they give.
TerminalReplies parse(const std::vector<std::string>& reads) {
    ReplyParser parser;
    for (const std::string& read : reads)
        parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(read.data()), read.size()));
    return parser.replies();
}

TEST(ReplyParser, FindsEachAnswerAmongOtherBytes) {
    const TerminalReplies replies =
        parse({"x\x1b[>19;379;0c \x1b[0n\x1b[6;13;6t\x1b[?1;0;1024S", "\x1b[?2;0;480;312S\x1bP1$",
               "r0;38:2::1:2:3m\x1b\\\r\x1b[?63;1;2;4c"});
    ASSERT_TRUE(replies.primaryAttributes);
    EXPECT_EQ(*replies.primaryAttributes, (std::vector<int>{63, 1, 2, 4}));
    ASSERT_TRUE(replies.secondaryAttributes);
    EXPECT_EQ(*replies.secondaryAttributes, (std::vector<int>{19, 379, 0}));
    EXPECT_TRUE(replies.statusReports);
    // The t report gives height before width: 6;13;6 is a cell 6 wide and 13 high. The sixel area
    // below comes width first, so 480;312 keeps its order.
    EXPECT_EQ(replies.cellPixels, (CellShape{6, 13}));
    EXPECT_EQ(replies.colourRegisters, 1024);
    EXPECT_EQ(replies.sixelArea, (PixelArea{480, 312}));
    // The first read ends after "P1$" and the second starts with "r0;38", so this holds only if an
    // unfinished DCS string is carried from one feed to the next.
    EXPECT_TRUE(replies.directColour);
}

TEST(ReplyParser, KeepsOnlyWhatTheAnswersSay) {
    struct Case {
        const char* bytes;
        bool statusReports, directColour, cell, registers;
    };
    // Each row gets a parser of its own, so no reply leaks into the next. The row with two t
    // reports checks both that a cell of 0 by 0 is dropped and that a window size is not taken for
    // a cell size.
    for (const Case c : {
             Case{"\x1b[3n", true, false, false, false},   // "malfunction" is an answer too
             Case{"\x1b[5n", false, false, false, false},  // the question echoed is none
             Case{"\x1bP1$r0;38;2;1;2;3m\x1b\\", false, true, false, false},
             Case{"\x1bP1$r0;38:5:100m\x1b\\", false, false, false, false},  // 256 at most
             Case{"\x1bP0$r\x1b\\", false, false, false, false},             // not understood
             Case{"\x1b[6;0;0t\x1b[4;312;480t", false, false, false, false},
             Case{"\x1b[?1;3S", false, false, false, false},  // an error status
         }) {
        const TerminalReplies replies = parse({c.bytes});
        EXPECT_EQ(replies.statusReports, c.statusReports) << c.bytes;
        EXPECT_EQ(replies.directColour, c.directColour) << c.bytes;
        EXPECT_EQ(replies.cellPixels.has_value(), c.cell) << c.bytes;
        EXPECT_EQ(replies.colourRegisters.has_value(), c.registers) << c.bytes;
    }
}

TEST(Answers, ReportsAreToldFromKeysAndOtherSequences) {
    struct Case {
        const char* bytes;
        bool status, position;
    };
    // A private mark (?) or an intermediate ($) makes a sequence something else even when its
    // final letter fits. A position needs the separator: ";R" has two empty parameters, a bare "R"
    // has none and may be a key.
    for (const Case c : {
             Case{"\x1b[0n", true, false},
             Case{"\x1b[n", false, false},    // no parameter: not "ready"
             Case{"\x1b[?0n", false, false},  // a private report
             Case{"\x1b[0;0n", false, false},
             Case{"\x1b[24;80R", false, true},
             Case{"\x1b[;R", false, true},  // empty parameters: their defaults
             Case{"\x1b[R", false, false},  // no position in it
             Case{"\x1b[?24;80R", false, false},
             Case{"\x1b[24;80$R", false, false},
         }) {
        InputScanner scanner;
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.bytes),
                                            std::char_traits<char>::length(c.bytes));
        InputItem item;
        ASSERT_TRUE(scanner.next(bytes, item)) << c.bytes;
        EXPECT_EQ(isStatusReport(item), c.status) << c.bytes;
        EXPECT_EQ(isCursorPositionReport(item), c.position) << c.bytes;
    }
}

TEST(Answers, TheCellFromTheWindowsSizeInPixels) {
    struct Case {
        const char* terminal;
        std::vector<int> answer;  // CSI 4 ; height ; width t
        TerminalSize size;
        std::optional<CellShape> cell;
    };
    // The division rounds down, which absorbs a border: 484 / 80 gives 6 and 316 / 24 gives 13.
    // Cells of 1 by 1 (80 / 80, 24 / 24) and of 20 by 10 (1600 / 80, 240 / 24) are refused as
    // implausible.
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
        // An answer of the wrong kind or length gives no window, and the second step is then
        // skipped, since an empty optional must not be dereferenced.
        const auto window = windowPixelsAnswer(c.answer);
        const auto cell = window ? cellFromWindow(*window, c.size) : std::nullopt;
        EXPECT_EQ(cell, c.cell) << c.terminal;
    }
    EXPECT_EQ(windowPixelsAnswer(std::vector<int>{4, 552, 800}), (PixelArea{800, 552}));
    // A terminal size of zero must give no cell, as it would otherwise be a divisor.
    EXPECT_EQ(cellFromWindow({800, 552}, {0, 0}), std::nullopt);
}

TEST(Answers, VtesCellsGiveFourToThreeWithinTwoPercent) {
    const auto cell = cellFromWindow(*windowPixelsAnswer(std::vector<int>{4, 552, 800}), {80, 24});
    ASSERT_TRUE(cell);
    const auto layout = layoutFor({80, 24}, *cell);
    ASSERT_TRUE(layout);
    // The ratio is taken in pixels, not cells. The whole window is 800 by 552, about 1.45, so the
    // layout has to leave part of it unused to land between about 1.31 and 1.36.
    const double aspect = static_cast<double>(layout->columns * cell->width) /
                          static_cast<double>(layout->rows * cell->height);
    EXPECT_NEAR(aspect / (4.0 / 3.0), 1.0, 0.02) << aspect;
}

TEST(Answers, TheGraphicsProtocolsOkToItsQuery) {
    // The id must be exactly 31 and the message exactly OK, so 311 and OKAY catch a comparison by
    // prefix. Other keys may stand before the id, but the leading G is required.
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
    // The digit before $r decides first: with 0 the request was refused, and even a complete
    // colour after it counts for nothing. Semicolons and colons are both accepted, with or without
    // the empty field after 38:2.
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
