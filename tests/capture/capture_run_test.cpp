// Whole runs of title1-capture: the trace, the summary, skipping, determinism and the speed
// calibration it can be made to measure.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/pass_cost.h"
#include "hosts/headless/run_title.h"
#include "record/json/json_writer.h"
#include "tests/support/capture_process.h"

namespace title1::hosts_test {
namespace {

// Plays whole titles and checks what is recorded about them. Most tests go through capture(),
// which runs the tool with a trace file and a summary, then parses both with strict patterns, so
// that a change of format fails as well as a change of content. The tests then compare trace with
// summary, a skipped run with an unskipped one, or two equal runs byte for byte. The calibration
// tests call runTitle inside the test process instead. Parsing helpers report bad text as a test
// failure and still return, so callers check sizes before they index.
struct TraceLine {
    std::string op;
    std::int64_t t = 0;
    std::int64_t polls = 0;
    std::string rest;  // the fields after "polls", each as ,"key":value
};

// The raw JSON text of a field, if the line has it.
std::optional<std::string> field(const TraceLine& line, const std::string& key) {
    // The key goes into the pattern unescaped, so it must hold no regex metacharacters. String
    // values come back with their quotes and escapes, which is why callers compare with
    // "\"closeCurtain\"" but with plain 28 for a number.
    const std::regex pattern(",\"" + key + "\":(-?[0-9]+|true|false|\"(?:[^\"\\\\]|\\\\.)*\")");
    std::smatch match;
    if (!std::regex_search(line.rest, match, pattern)) return std::nullopt;
    return match[1].str();
}

// Each line must be one flat JSON object starting with "op", "t" and "polls".
std::vector<TraceLine> parseTrace(const std::string& text) {
    // Only the four outer groups capture; the repeated field group does not, so match[4] is the
    // whole tail of the line. Spaces, nested objects and fractions are refused.
    static const std::regex shape(
        R"re(\{"op":"([A-Za-z]+)","t":([0-9]+),"polls":([0-9]+)((?:,"[A-Za-z][A-Za-z0-9]*":(?:-?[0-9]+|true|false|"(?:[^"\\]|\\.)*"))*)\})re");
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        if (!std::regex_match(line, match, shape)) {
            // ASSERT_ macros need a void function, so the bad line is recorded as a failure and
            // left out of the result.
            ADD_FAILURE() << "not a trace object: " << line;
            continue;
        }
        lines.push_back({match[1], std::stoll(match[2]), std::stoll(match[3]), match[4]});
    }
    // getline also accepts a last line without its newline, so a cut-off file would go unnoticed
    // without this check.
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return lines;
}

// Times stay as the printed text, so they can be compared exactly, with no rounding through
// double.
struct Phase {
    std::string name, start, end;
};

// The patterns accept only digits, so a number still at -1 means that parsing failed.
struct Summary {
    std::int64_t loopsPerSecond = -1;
    std::vector<Phase> phases;
    std::int64_t frames = -1;
    std::string duration;
    int exit = -1;
};

// The whole of stdout must be the one line of the summary object.
Summary parseSummary(const std::string& out) {
    static const std::string number = R"re([0-9]+\.[0-9]+)re";
    static const std::string phase =
        R"re(\{"name":"[A-Za-z]+","start":)re" + number + R"re(,"end":)re" + number + R"re(\})re";
    // The phase pattern has no capturing groups, so repeating it leaves the numbering alone: 1
    // loops, 2 the phase list, 3 frames, 4 duration, 5 exit.
    static const std::regex shape(R"re(\{"loopsPerSecond":([0-9]+),"phases":\[((?:)re" + phase +
                                  "(?:," + phase + R"re()*)?)\],"frames":([0-9]+),"duration":()re" +
                                  number + R"re(),"exit":([0-9]+)\}\n)re");
    // A repeated group would keep just its last match, so the list is scanned again with this
    // pattern to get each phase's three parts.
    static const std::regex phaseParts(R"re(\{"name":"([A-Za-z]+)","start":()re" + number +
                                       R"re(),"end":()re" + number + R"re()\})re");
    Summary summary;
    std::smatch match;
    if (!std::regex_match(out, match, shape)) {
        ADD_FAILURE() << "not a one-line summary: " << out;
        return summary;
    }
    summary.loopsPerSecond = std::stoll(match[1]);
    // A named copy, because the iterator below points into the string and must not outlive it.
    const std::string phases = match[2];
    for (std::sregex_iterator i(phases.begin(), phases.end(), phaseParts), end; i != end; ++i) {
        summary.phases.push_back({(*i)[1], (*i)[2], (*i)[3]});
    }
    summary.frames = std::stoll(match[3]);
    summary.duration = match[4];
    summary.exit = std::stoi(match[5]);
    return summary;
}

struct CapturedRun {
    ProcessResult process;
    std::string traceText;
    std::vector<TraceLine> trace;
    Summary summary;
};

// Adds --trace and --summary itself, so callers must not pass --trace: the tool refuses it twice.
// Its checks do not stop the test, so after a failed run the trace may be empty.
CapturedRun capture(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.end(), {"--trace", "t.jsonl", "--summary"});
    CapturedRun run;
    run.process = runCapture(dir, args);
    EXPECT_EQ(run.process.exitStatus, 0) << run.process.err;
    EXPECT_EQ(run.process.err, "");
    run.traceText = readFile(dir.work() / "t.jsonl");
    run.trace = parseTrace(run.traceText);
    run.summary = parseSummary(run.process.out);
    return run;
}

std::vector<std::string> phaseNames(const Summary& summary) {
    std::vector<std::string> names;
    for (const Phase& phase : summary.phases) names.push_back(phase.name);
    return names;
}

// Spelled out here and not read from titlePhases, so that renaming or reordering a phase in the
// table fails these tests.
const std::vector<std::string> allPhases = {
    "setGraphicsMode",     "showPlaceCaption", "calibrateSpeed", "armSkipKeys",    "drawTitleWord",
    "fadeOutPlaceCaption", "slideTitle",       "raiseCredits",   "glowBackground", "fadeInFrame",
    "holdPicture",         "closeCurtain",     "finishTitle"};

std::string secondsOfNs(std::int64_t ns) {
    return jsonSeconds(nanoseconds(ns));
}

TEST(CaptureRun, TraceIsOrderedJsonLinesFromFirstPhaseToExit) {
    TempDir dir;
    const CapturedRun run = capture(dir, {});
    ASSERT_GE(run.trace.size(), 2u);
    // Equal neighbours are allowed, since several operations can share one instant, as a transfer
    // and the curtain's phase line do.
    for (std::size_t i = 1; i < run.trace.size(); ++i) {
        ASSERT_GE(run.trace[i].t, run.trace[i - 1].t) << "line " << i + 1;
        ASSERT_GE(run.trace[i].polls, run.trace[i - 1].polls) << "line " << i + 1;
    }
    EXPECT_EQ(run.trace.front().op, "phase");
    EXPECT_EQ(field(run.trace.front(), "name"), "\"setGraphicsMode\"");
    EXPECT_EQ(run.trace.front().t, 0);
    EXPECT_EQ(run.trace.back().op, "exit");
    EXPECT_EQ(field(run.trace.back(), "status"), "0");

    std::vector<std::string> printed;
    for (const TraceLine& line : run.trace) {
        // A printLine without text becomes "?", which shows up in the comparison below instead of
        // throwing.
        if (line.op == "printLine") printed.push_back(field(line, "text").value_or("?"));
    }
    EXPECT_EQ(printed, (std::vector<std::string>{"\"п.Ясень\"", "\"Журавлев Кирилл\"",
                                                 "\"Ясеневая школа\"", "\"7 класс\""}));
}

TEST(CaptureRun, SummaryAgreesWithTheTrace) {
    TempDir dir;
    const CapturedRun run = capture(dir, {});
    const Summary& summary = run.summary;
    EXPECT_GE(summary.loopsPerSecond, 18600);
    EXPECT_LE(summary.loopsPerSecond, 19800);
    EXPECT_EQ(summary.exit, 0);
    ASSERT_EQ(phaseNames(summary), allPhases);

    std::vector<std::string> tracedStarts;
    for (const TraceLine& line : run.trace) {
        if (line.op == "phase") tracedStarts.push_back(secondsOfNs(line.t));
    }
    ASSERT_EQ(tracedStarts.size(), summary.phases.size());
    for (std::size_t i = 0; i < summary.phases.size(); ++i) {
        SCOPED_TRACE(summary.phases[i].name);
        EXPECT_EQ(summary.phases[i].start, tracedStarts[i]);
        // Phases leave no gaps: each ends where the next starts, and the last ends with the run.
        const std::string& next =
            i + 1 < summary.phases.size() ? summary.phases[i + 1].start : summary.duration;
        EXPECT_EQ(summary.phases[i].end, next);
    }
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(summary.duration, secondsOfNs(run.trace.back().t));
    // The scan-out runs at about 70 Hz.
    const double duration = std::stod(summary.duration);
    // The casts cut fractions off, hence the extra 1 above. A run of 10.5 seconds may have 724 to
    // 746 frames.
    EXPECT_GE(summary.frames, static_cast<std::int64_t>(duration * 69));
    EXPECT_LE(summary.frames, static_cast<std::int64_t>(duration * 71) + 1);
}

// The instant appears twice, in seconds within key and in nanoseconds in atNs, and the two must
// agree. scan and trap are raw JSON text, as field() returns it.
struct SkipCase {
    std::string key;
    std::int64_t atNs;
    std::string scan;
    std::string trap;
};

void PrintTo(const SkipCase& c, std::ostream* os) {
    *os << c.key;
}

class CaptureSkip : public ::testing::TestWithParam<SkipCase> {};

// A skip key goes straight to closing the curtain from whatever phase was running.
TEST_P(CaptureSkip, ClosesTheCurtainAfterThePhaseRunningAtTheKey) {
    const SkipCase& c = GetParam();
    TempDir plainDir, skippedDir;
    const CapturedRun plain = capture(plainDir, {});
    const CapturedRun skipped = capture(skippedDir, {"--key", c.key});

    std::vector<std::string> expected;
    for (const TraceLine& line : plain.trace) {
        // A phase that starts at the very instant of the key still counts as begun.
        if (line.op == "phase" && line.t <= c.atNs) expected.push_back(field(line, "name").value());
    }
    // Takes off the JSON quotes, as phaseNames() gives bare names: 12 characters of "slideTitle"
    // with quotes become substr(1, 10).
    for (std::string& name : expected) name = name.substr(1, name.size() - 2);
    expected.insert(expected.end(), {"closeCurtain", "finishTitle"});
    EXPECT_EQ(phaseNames(skipped.summary), expected);
    EXPECT_EQ(skipped.summary.exit, 0);

    std::size_t key = 0;
    while (key < skipped.trace.size() && skipped.trace[key].op != "key") ++key;
    ASSERT_LT(key, skipped.trace.size()) << "no key line";
    EXPECT_EQ(skipped.trace[key].t, c.atNs);
    EXPECT_EQ(field(skipped.trace[key], "scan"), c.scan);
    EXPECT_EQ(field(skipped.trace[key], "caught"), "true");

    // The search starts after the key line, so an earlier transfer, such as the one that ends
    // calibration, is not taken for the key's.
    std::size_t transfer = key + 1;
    while (transfer < skipped.trace.size() && skipped.trace[transfer].op != "transfer") ++transfer;
    ASSERT_LT(transfer, skipped.trace.size()) << "no transfer after the key";
    EXPECT_EQ(field(skipped.trace[transfer], "trap"), c.trap);
    ASSERT_LT(transfer + 1, skipped.trace.size());
    // TitleSequence::run marks the curtain's phase as soon as it has caught the transfer, so the
    // line must follow directly and at the same time.
    const TraceLine& curtain = skipped.trace[transfer + 1];
    EXPECT_EQ(curtain.op, "phase");
    EXPECT_EQ(field(curtain, "name"), "\"closeCurtain\"");
    EXPECT_EQ(curtain.t, skipped.trace[transfer].t);
    EXPECT_EQ(skipped.trace.back().op, "exit");
}

INSTANTIATE_TEST_SUITE_P(Keys, CaptureSkip,
                         ::testing::Values(SkipCase{"esc@2.5", 2'500'000'000, "1", "15"},
                                           SkipCase{"enter@3", 3'000'000'000, "28", "16"},
                                           SkipCase{"space@4.25", 4'250'000'000, "57", "17"}));

TEST(CaptureRun, SameArgumentsGiveTheSameBytes) {
    const std::vector<std::string> args = {"--key",   "30@0.5",  "--key",
                                           "esc@3.1", "--png",   "2.0:still.png",
                                           "--trace", "t.jsonl", "--summary"};
    // Two folders let both runs use the same relative file names, so the arguments really are
    // equal.
    TempDir first, second;
    const ProcessResult a = runCapture(first, args);
    const ProcessResult b = runCapture(second, args);
    EXPECT_EQ(a.exitStatus, 0) << a.err;
    EXPECT_EQ(b.exitStatus, 0) << b.err;
    EXPECT_FALSE(a.out.empty());
    EXPECT_EQ(a.out, b.out);
    for (const char* file : {"t.jsonl", "still.png"}) {
        const std::string bytes = readFile(first.work() / file);
        // Two empty results would compare equal, so each file must hold something first.
        EXPECT_FALSE(bytes.empty()) << file;
        // Compared inside EXPECT_TRUE so that a difference does not print both files in full.
        EXPECT_TRUE(bytes == readFile(second.work() / file)) << file << " differs";
    }
}

TEST(CaptureRun, LoopsPerSecondReachesTheSummary) {
    TempDir dir;
    const CapturedRun run = capture(dir, {"--loops-per-second", "20000"});
    EXPECT_EQ(run.summary.loopsPerSecond, 20000);
    EXPECT_EQ(phaseNames(run.summary), allPhases);
}

class LoopsPerSecond : public ::testing::TestWithParam<std::int64_t> {};

// The chosen pass cost makes the calibration count exactly N, and the title still plays out.
TEST_P(LoopsPerSecond, CalibrationMeasuresExactlyN) {
    const std::int64_t n = GetParam();
    RunOptions options;
    options.costs = costsForLoopsPerSecond(n);
    const RunResult result = runTitle(options);
    EXPECT_EQ(static_cast<std::int64_t>(result.loopsPerSecond), n);
    // The cast above drops a fraction, so 39.5 would pass there as 39; this comparison would not
    // let it through.
    EXPECT_EQ(result.loopsPerSecond, static_cast<Single>(n));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(result.error) << *result.error;
}

// Takes in both ends of the accepted range, 0 and 1'000'000; the test below tries the first count
// beyond each end.
INSTANTIATE_TEST_SUITE_P(Counts, LoopsPerSecond,
                         ::testing::Values(0, 1, 39, 2999, 20000, 999'999, 1'000'000));

TEST(CostsForLoopsPerSecond, RefusesCountsOutOfRange) {
    EXPECT_THROW(costsForLoopsPerSecond(-1), std::invalid_argument);
    EXPECT_THROW(costsForLoopsPerSecond(1'000'001), std::invalid_argument);
}

}  // namespace
}  // namespace title1::hosts_test
