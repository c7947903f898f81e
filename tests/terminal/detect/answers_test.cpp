// The terminal's answers found among typed bytes and split across reads, what each says and what
// is no answer at all.
#include "hosts/terminal/detect/answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace title1 {
namespace {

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
    EXPECT_EQ(replies.cellPixels, (CellShape{6, 13}));
    EXPECT_EQ(replies.colourRegisters, 1024);
    EXPECT_EQ(replies.sixelArea, (PixelArea{480, 312}));
    EXPECT_TRUE(replies.directColour);
}

TEST(ReplyParser, KeepsOnlyWhatTheAnswersSay) {
    struct Case {
        const char* bytes;
        bool statusReports, directColour, cell, registers;
    };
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

}  // namespace
}  // namespace title1
