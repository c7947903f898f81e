// The one scanner of a terminal's input: typed characters and keys, the terminal's answers
// (every one this host asks for or may ask for), control strings, resynchronisation after a
// cancelled or cut-off sequence, and the bounds. Each case is fed whole and a byte at a time,
// with the same items.
#include "hosts/terminal/detect/input_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace title1 {
namespace {

std::string describe(const InputItem& item) {
    using Kind = InputItem::Kind;
    char code[16];
    std::string text;
    switch (item.kind) {
        case Kind::character:
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(item.character));
            return code;
        case Kind::bareEscape:
            return "Esc";
        case Kind::escapeSequence:
            return std::string("ESC ") + static_cast<char>(item.final);
        case Kind::singleShift:
            return std::string("SS3 ") + static_cast<char>(item.final);
        case Kind::controlSequence:
            text = "CSI ";
            if (item.marker != 0) text += static_cast<char>(item.marker);
            for (std::size_t i = 0; i < item.parameters.size(); ++i)
                text += (i > 0 ? ";" : "") + std::to_string(item.parameters[i]);
            return text + " " + std::string(item.intermediates) + static_cast<char>(item.final);
        case Kind::controlString:
            return std::string("STR ") + static_cast<char>(item.introducer) + " " +
                   std::string(item.payload);
    }
    return "?";
}

std::vector<std::string> scan(InputScanner& scanner, const std::string& bytes) {
    std::vector<std::string> items;
    std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size());
    InputItem item;
    while (scanner.next(rest, item)) items.push_back(describe(item));
    return items;
}

struct ScanCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> items;  // finish() included, after the last byte
};

class Scans : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scans, WholeOrAByteAtATime) {
    const ScanCase& c = GetParam();
    for (const bool byteByByte : {false, true}) {
        InputScanner scanner;
        std::vector<std::string> items;
        if (byteByByte) {
            for (const char byte : c.bytes)
                for (const std::string& item : scan(scanner, std::string(1, byte)))
                    items.push_back(item);
        } else {
            items = scan(scanner, c.bytes);
        }
        InputItem last;
        if (scanner.finish(last)) items.push_back(describe(last));
        EXPECT_FALSE(scanner.inSequence());
        EXPECT_EQ(items, c.items) << (byteByByte ? "a byte at a time" : "whole");
    }
}

const std::string st = "\x1b\\";

// "0;0;...;0", count of them.
std::string zeros(int count) {
    std::string text = "0";
    for (int i = 1; i < count; ++i) text += ";0";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Scans,
    ::testing::Values(
        ScanCase{"typed_text",
                 "a\r \x7f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
                 {"U+0061", "U+000D", "U+0020", "U+007F", "U+00E9", "U+20AC", "U+1F600"}},
        // A broken character is one U+FFFD, and the byte that broke it counts on its own.
        ScanCase{"malformed_utf8",
                 "\xc3"
                 "a\x80\xe0\x80\x80\xed\xa0\x80\xf4\x90\x80\x80\xc0\xff\xe2\x82\x1b[A\xe2",
                 {"U+FFFD", "U+0061", "U+FFFD", "U+FFFD", "U+FFFD", "U+FFFD", "U+FFFD", "U+FFFD",
                  "U+FFFD", "CSI  A", "U+FFFD"}},
        ScanCase{"keys",
                 "\x1b[A\x1b[15~\x1b[1;5C\x1bOP\x1b"
                 "a\x1b \x1b\x1b",
                 {"CSI  A", "CSI 15 ~", "CSI 1;5 C", "SS3 P", "ESC a", "ESC  ", "Esc", "Esc"}},
        ScanCase{"answers",
                 "\x1b[?63;1;2;4c\x1b[>24;279;0c\x1b[>1;115;0c\x1b[12;41R\x1b[0n\x1b[4;552;800t"
                 "\x1b[6;13;6t\x1b[?2;0;480;312S\x1b[?2026;2$y\x1b[;5H",
                 {"CSI ?63;1;2;4 c", "CSI >24;279;0 c", "CSI >1;115;0 c", "CSI 12;41 R", "CSI 0 n",
                  "CSI 4;552;800 t", "CSI 6;13;6 t", "CSI ?2;0;480;312 S", "CSI ?2026;2 $y",
                  "CSI 0;5 H"}},
        ScanCase{"control_strings",
                 "\x1bP1$r0;38:2::1:2:3m" + st + "\x1bP>|XTerm(379)" + st + "\x1b_Gi=31;OK" + st +
                     "\x1b]11;rgb:0000/0000/0000\x07\x1b]10;?" + st + "\x1b^pm" + st + "\x1bXsos" +
                     st + "\x1bPa\x07" + "b" + st,
                 {"STR P 1$r0;38:2::1:2:3m", "STR P >|XTerm(379)", "STR _ Gi=31;OK",
                  "STR ] 11;rgb:0000/0000/0000", "STR ] 10;?", "STR ^ pm", "STR X sos",
                  std::string("STR P a\x07") + "b"}},
        // CAN and SUB cancel; an ESC cuts a sequence off and starts the next; a byte that no
        // control sequence holds ends it and goes with it.
        ScanCase{"resync",
                 "\x1b[1;\x1b[0n\x1b[12\x18x\x1bPabc\x1ay\x1bPabc\x1b[3n\x1b]2;t\x1b\x1b[1\rz"
                 "\x1b\x18q\x1bO\x1b[0n",
                 {"CSI 0 n", "U+0078", "U+0079", "CSI 3 n", "Esc", "U+007A", "U+0071", "CSI 0 n"}},
        // Parameters after an intermediate, or a second private marker: malformed, consumed to
        // the final byte, dropped.
        ScanCase{"malformed_sequences", "\x1b[1$2y\x1b[?1?c\x1b[>c", {"CSI > c"}},
        // Each buffer holds exactly its size; one more drops the item whole, and what follows
        // is scanned as before.
        ScanCase{"bounds",
                 "\x1b[" + std::string(31, ';') + "m\x1b[" + std::string(32, ';') + "m\x1b[" +
                     std::string(256, '0') + "t\x1b[" + std::string(257, '0') + "t\x1b[" +
                     std::string(4, ' ') + "q\x1b[" + std::string(5, ' ') + "q\x1bP" +
                     std::string(256, 'x') + st + "\x1bP" + std::string(257, 'x') + st +
                     "\x1b[123456789012;9999999;10000000t",
                 {"CSI " + zeros(32) + " m", "CSI 0 t", "CSI  " + std::string(4, ' ') + "q",
                  "STR P " + std::string(256, 'x'), "CSI 9999999;9999999;9999999 t"}},
        // An unfinished sequence ends with finish(), dropped; a pending ESC is the Esc key.
        ScanCase{"unfinished_sequence_dropped", "\x1b[1;2", {}},
        ScanCase{"unfinished_string_dropped", "\x1bP1$r", {}},
        ScanCase{"pending_escape", "\x1b", {"Esc"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace title1
