// The trace's lines and the summary, byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "record/trace/summary.h"
#include "record/trace/trace_writer.h"

namespace title1 {
namespace {

// Feeds hand-built records to the JSON lines writer and to the phase log, then compares the
// complete text that results, so a change in field order, escaping or number format shows up at
// once. The second test joins the log with a run's figures into one summary object.
TEST(JsonLinesTrace, OneObjectPerRecordWithFixedFieldsFirst) {
    std::ostringstream out;
    JsonLinesTrace trace(out);
    // The time is one unit short of the next nanosecond, so t must be cut down to 2500000000, not
    // rounded up.
    trace.record({"key",
                  nanoseconds(2'500'000'000) + unitsPerNs - 1,
                  47378,
                  {{"scan", std::int64_t{1}},
                   {"caught", true},
                   {"late", false},
                   {"delta", std::int64_t{-3}},
                   {"text", std::string("\"Ясень\"")}}});
    // Without extra fields the object closes right after polls, with no stray comma.
    trace.record({"exit", 0, 0, {}});
    EXPECT_EQ(out.str(),
              "{\"op\":\"key\",\"t\":2500000000,\"polls\":47378,\"scan\":1,\"caught\":true,"
              "\"late\":false,\"delta\":-3,\"text\":\"\\\"Ясень\\\"\"}\n"
              "{\"op\":\"exit\",\"t\":0,\"polls\":0}\n");
}

TEST(SummaryJson, PhasesEndWhereTheNextStartsAndTheLastAtTheRunsEnd) {
    PhaseLog log;
    TraceTee tee;  // the tool feeds the log through a tee
    tee.add(&log);
    tee.record({"phase", 0, 0, {{"name", std::string("first")}}});
    // This record carries a name as well, so only its op keeps it out of the phases.
    tee.record({"printLine", milliseconds(1), 1, {{"name", std::string("not a phase")}}});
    tee.record({"phase", milliseconds(1500), 9, {{"name", std::string("second")}}});
    RunFigures run;
    run.loopsPerSecond = 19362;
    run.duration = nanoseconds(2'000'000'001);
    run.frames = 140;
    run.exitStatus = 0;
    EXPECT_EQ(summaryJson(log, run),
              "{\"loopsPerSecond\":19362,\"phases\":["
              "{\"name\":\"first\",\"start\":0.0,\"end\":1.5},"
              "{\"name\":\"second\",\"start\":1.5,\"end\":2.000000001}],"
              "\"frames\":140,\"duration\":2.000000001,\"exit\":0}");

    run.exitStatus = 1;
    EXPECT_EQ(summaryJson(PhaseLog{}, run),
              "{\"loopsPerSecond\":19362,\"phases\":[],\"frames\":140,"
              "\"duration\":2.000000001,\"exit\":1}");
}

}  // namespace
}  // namespace title1
