// Terminal bytes to skip-key presses: the three keys, a lone Esc told from escape sequences by
// the wait, bytes split across reads, the terminal's own answers counted or dropped, and
// everything else dropped.
#include "hosts/terminal/tty/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace title1 {
namespace {

// Feeds timed chunks of bytes to a KeyDecoder and compares the presses and status report counts
// that come out. Each table row is one test: its reads go in one by one, expire() is called once
// at the end, and the scan codes are checked together with their arrival times. Time is just a
// number passed in, so the cases around the Esc wait are exact and nothing sleeps.
constexpr WallNs ms = 1'000'000;

struct Read {
    std::string bytes;
    WallNs at;
};

// An empty expected list means that the bytes must give no press at all.
struct DecodeCase {
    const char* name;
    std::vector<Read> reads;
    WallNs checkedAt;                              // expire() is called then
    std::vector<std::pair<int, WallNs>> expected;  // scan code and arrival of each press
    int statusReports = 0;                         // answers to CSI 5 n among the bytes
};

class Decodes : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decodes, AsAPcKeyboardWouldSeeIt) {
    const DecodeCase& c = GetParam();
    // The wait is 100 ms, the edge that the two lone_esc cases sit on: nothing at 99 ms, a press
    // at 100 ms.
    KeyDecoder decoder(100 * ms);
    std::vector<LivePress> presses;
    for (const Read& read : c.reads) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(read.bytes.data());
        // feed has to notice by itself that the wait ran out between reads. With Esc at 0 and "[A"
        // at 150 ms, the Esc counts as a key and the late rest is dropped.
        decoder.feed(std::span(data, read.bytes.size()), read.at, presses);
    }
    decoder.expire(c.checkedAt, presses);
    std::vector<std::pair<int, WallNs>> got;
    for (const LivePress& press : presses) {
        EXPECT_EQ(press.press.shift, 0);
        // The time is when the byte came in, not when the wait ended: an Esc read at 0 and
        // released at 100 ms still carries 0.
        got.emplace_back(press.press.scan, press.arrivedAt);
    }
    EXPECT_EQ(got, c.expected);
    // Reports split across reads count too: status_reports_counted has two whole ones and one in
    // two parts, which makes 3.
    EXPECT_EQ(decoder.takeStatusReports(), c.statusReports);
    EXPECT_EQ(decoder.takeStatusReports(), 0) << "each counted once";
}

// Scan codes here are 1 for Esc, 28 for Enter and 57 for space. A number after the expected list
// is the count of status reports, 0 if left out. In esc_held_down each new Esc shows that the one
// before stood alone, so all three are reported with their own times. The row names become test
// names, which is why they use only letters and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decodes,
    ::testing::Values(
        DecodeCase{"enter_and_space", {{"\r", 0}, {" ", 5 * ms}}, 10 * ms, {{28, 0}, {57, 5 * ms}}},
        DecodeCase{"other_bytes_dropped", {{"aZ\n\t\x7f\x03\xc3\xa9", 0}}, 500 * ms, {}},
        DecodeCase{"lone_esc_after_the_wait", {{"\x1b", 0}}, 100 * ms, {{1, 0}}},
        DecodeCase{"lone_esc_not_before_the_wait", {{"\x1b", 0}}, 99 * ms, {}},
        DecodeCase{"arrow_key", {{"\x1b[A", 0}}, 500 * ms, {}},
        DecodeCase{
            "arrow_split_across_reads", {{"\x1b", 0}, {"[", 3 * ms}, {"A", 6 * ms}}, 500 * ms, {}},
        DecodeCase{
            "rest_of_sequence_too_late", {{"\x1b", 0}, {"[A", 150 * ms}}, 500 * ms, {{1, 0}}},
        DecodeCase{"function_and_modified_keys", {{"\x1b[15~\x1b[1;5C\x1bOP", 0}}, 500 * ms, {}},
        DecodeCase{"alt_with_space_or_enter", {{"\x1b \x1b\r", 0}}, 500 * ms, {}},
        DecodeCase{"esc_held_down",
                   {{"\x1b", 0}, {"\x1b", 33 * ms}, {"\x1b", 66 * ms}},
                   200 * ms,
                   {{1, 0}, {1, 33 * ms}, {1, 66 * ms}}},
        DecodeCase{"keys_after_a_sequence", {{"\x1b[B \r", 0}}, 500 * ms, {{57, 0}, {28, 0}}},
        DecodeCase{"esc_cuts_an_unfinished_sequence",
                   {{"\x1b[1;", 0}, {"\x1b", 20 * ms}},
                   500 * ms,
                   {{1, 20 * ms}}},
        // The terminal's answers arrive among the keys.
        DecodeCase{"status_reports_counted",
                   {{"\x1b[0n \x1b[0n", 0}, {"\x1b[", 1 * ms}, {"0n", 2 * ms}},
                   500 * ms,
                   {{57, 0}},
                   3},
        DecodeCase{"other_answers_dropped",
                   {{"\x1b[?62;22c\x1b[>84;0;0c\x1b[6;13;6t\x1b[5n", 0}},
                   500 * ms,
                   {}},
        DecodeCase{"control_strings_dropped_whole",
                   {{"\x1bP1$r0;38:2::1:2:3m\x1b\\\r\x1b]11;rgb:0000/0000/0000\x07 ", 0}},
                   500 * ms,
                   {{28, 0}, {57, 0}}},
        DecodeCase{"an_unfinished_string_ends_with_the_wait",
                   {{"\x1bP1$r0 m", 0}, {" ", 150 * ms}},
                   500 * ms,
                   {{57, 150 * ms}}},
        DecodeCase{"esc_and_an_answer_at_once",
                   {{"\x1b", 0}, {"\x1b[0n", 10 * ms}},
                   500 * ms,
                   {{1, 0}},
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace title1
