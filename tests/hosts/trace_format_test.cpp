// The capture tool's text formats: JSON strings and seconds, trace lines and the summary.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "hosts/capture/summary.h"
#include "hosts/capture/trace_writer.h"

namespace title1 {
namespace {

// EmuTime counts units finer than a nanosecond, unitsPerNs to each one. The text keeps whole
// nanoseconds and drops trailing zeros down to one decimal: microseconds(5050) is 5,050,000 ns, or
// 0.005050000, written as 0.00505.
TEST(JsonSeconds, WholeNanosecondsWithAtLeastOneDecimal) {
    const struct {
        EmuTime t;
        std::string_view expected;
    } cases[] = {
        {0, "0.0"},
        {microseconds(5050), "0.00505"},
        {seconds(1), "1.0"},
        {nanoseconds(1), "0.000000001"},
        {nanoseconds(1) + unitsPerNs - 1, "0.000000001"},  // parts of a ns are dropped
        {unitsPerNs - 1, "0.0"},
        {nanoseconds(2'971'502'500), "2.9715025"},
        {seconds(12'345) + nanoseconds(10), "12345.00000001"},
        {seconds(100'000), "100000.0"},
    };
    for (const auto& c : cases) { EXPECT_EQ(jsonSeconds(c.t), c.expected) << c.t; }
}

TEST(JsonString, EscapesWhatJsonRequiresAndPassesUtf8) {
    const struct {
        std::string_view text;
        std::string_view expected;
    } cases[] = {
        {"", R"("")"},
        {"plain text", R"("plain text")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\b)", R"("a\\b")"},
        {"line\nnext", R"("line\nnext")"},
        {"tab\there", R"("tab\u0009here")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {std::string_view("a\0b", 3), R"("a\u0000b")"},
        {"п.Ясень", "\"п.Ясень\""},
        {"€ 😀", "\"€ 😀\""},
    };
    for (const auto& c : cases) { EXPECT_EQ(jsonString(c.text), c.expected); }
}

// The extra fields follow in the order they were given. Here t is a whole number of nanoseconds,
// not seconds: the unitsPerNs - 1 on top of 2,500,000,000 ns is dropped.
TEST(JsonLinesTrace, OneObjectPerRecordWithFixedFieldsFirst) {
    std::ostringstream out;
    JsonLinesTrace trace(out);
    trace.record({"key",
                  nanoseconds(2'500'000'000) + unitsPerNs - 1,
                  47378,
                  {{"scan", std::int64_t{1}},
                   {"caught", true},
                   {"late", false},
                   {"delta", std::int64_t{-3}},
                   {"text", std::string("\"Ясень\"")}}});
    // With no extra fields the object must close right after polls, with no comma left over.
    trace.record({"exit", 0, 0, {}});
    EXPECT_EQ(out.str(),
              "{\"op\":\"key\",\"t\":2500000000,\"polls\":47378,\"scan\":1,\"caught\":true,"
              "\"late\":false,\"delta\":-3,\"text\":\"\\\"Ясень\\\"\"}\n"
              "{\"op\":\"exit\",\"t\":0,\"polls\":0}\n");
}

// Only a record whose op is "phase" opens a phase; the printLine record has a name too and must
// not appear. The first phase ends at 1.5, where the second starts, and the second at the run's
// duration, 2.000000001.
TEST(SummaryJson, PhasesEndWhereTheNextStartsAndTheLastAtTheRunsEnd) {
    PhaseLog log;
    TraceTee tee;  // the tool feeds the log through a tee
    tee.add(&log);
    tee.record({"phase", 0, 0, {{"name", std::string("first")}}});
    tee.record({"printLine", milliseconds(1), 1, {{"name", std::string("not a phase")}}});
    tee.record({"phase", milliseconds(1500), 9, {{"name", std::string("second")}}});
    RunResult result;
    result.loopsPerSecond = 19362;
    result.duration = nanoseconds(2'000'000'001);
    result.frames = 140;
    result.exitStatus = 0;
    EXPECT_EQ(summaryJson(log, result),
              "{\"loopsPerSecond\": 19362, \"phases\": ["
              "{\"name\": \"first\", \"start\": 0.0, \"end\": 1.5}, "
              "{\"name\": \"second\", \"start\": 1.5, \"end\": 2.000000001}], "
              "\"frames\": 140, \"duration\": 2.000000001, \"exit\": 0}");

    // Without phases the list is written empty rather than left out, and exit follows the run's
    // status.
    result.exitStatus = 1;
    EXPECT_EQ(summaryJson(PhaseLog{}, result),
              "{\"loopsPerSecond\": 19362, \"phases\": [], \"frames\": 140, "
              "\"duration\": 2.000000001, \"exit\": 1}");
}

}  // namespace
}  // namespace title1
