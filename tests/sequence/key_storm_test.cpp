// Key storms: thousands of presses of every scan code in every shift state, held keys repeating,
// over a whole run and bunched on every phase boundary. Whatever comes, each skip slot transfers
// at most once, the curtain starts at most four times, the trap queue stays within its traps,
// a key is caught exactly when it is a skip key in shift state 0 while its slot listens, and the
// run ends with status 0 on the default palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "hosts/headless/pass_cost.h"
#include "platform/virtual_pc.h"
#include "sequence/title_sequence.h"

namespace title1 {
namespace {

struct Happening {
    std::string op;
    EmuTime at = 0;
    std::int64_t polls = 0;
    std::int64_t slot = -1;  // enable/disable/transfer of a key slot
    KeyPress key{};
    bool caught = false;
    std::string phase;
};

// Runs the title under a storm and keeps what the checks need, including the longest the trap
// queue ever was when anything was traced.
struct StormRun : TraceSink {
    StormRun(const CostTable& costs, std::vector<ScriptedKey> keys) : pc(costs) {
        pc.setTraceSink(this);
        pc.scheduleKeys(std::move(keys));
        TitleSequence sequence(pc);
        exitStatus = sequence.run();
    }

    void record(const TraceRecord& r) override {
        longestQueue = std::max(longestQueue, pc.traps().queueLength());
        if (r.op != "phase" && r.op != "key" && r.op != "transfer" && r.op != "enableKeyTrap" &&
            r.op != "disableKeyTrap" && r.op != "exit")
            return;
        Happening h;
        h.op = std::string(r.op);
        h.at = r.at;
        h.polls = r.polls;
        for (const auto& [name, value] : r.fields) {
            if (const auto* n = std::get_if<std::int64_t>(&value)) {
                if (name == "slot" || name == "trap") h.slot = *n;
                if (name == "scan") h.key.scan = static_cast<std::uint8_t>(*n);
                if (name == "shift") h.key.shift = static_cast<std::uint8_t>(*n);
            }
            if (const auto* b = std::get_if<bool>(&value)) h.caught = *b;
            if (const auto* t = std::get_if<std::string>(&value); t && name == "name") h.phase = *t;
        }
        happenings.push_back(std::move(h));
    }

    VirtualPc pc;
    int exitStatus = -1;
    int longestQueue = 0;
    std::vector<Happening> happenings;
};

bool isSkipKey(KeyPress key) {
    return (key.scan == scan::esc || key.scan == scan::enter || key.scan == scan::space) &&
           comparableShift(key.shift) == 0;
}

void expectStormSurvived(const StormRun& run, const std::vector<ScriptedKey>& scheduled) {
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_FALSE(run.pc.display().graphicsMode());
    EXPECT_LE(run.longestQueue, 4) << "the timer and three skip slots are all the traps in use";

    std::map<std::int64_t, bool> listening;  // slot -> enabled and not yet disabled
    std::map<std::int64_t, int> transfers;
    std::vector<std::string> phases;
    std::ptrdiff_t keys = 0;
    std::int64_t lastTransferPoll = -1;
    EmuTime lastAt = 0;
    for (const Happening& h : run.happenings) {
        ASSERT_GE(h.at, lastAt) << h.op << " went back in time";
        lastAt = h.at;
        if (h.op == "enableKeyTrap") listening[h.slot] = true;
        if (h.op == "disableKeyTrap") listening[h.slot] = false;
        if (h.op == "phase") phases.push_back(h.phase);
        if (h.op == "key") {
            ++keys;
            const std::int64_t slot = h.key.scan == scan::esc     ? 15
                                      : h.key.scan == scan::enter ? 16
                                                                  : 17;
            const bool expected = isSkipKey(h.key) && listening[slot];
            ASSERT_EQ(h.caught, expected)
                << "scan " << int{h.key.scan} << " shift " << int{h.key.shift} << " at " << h.at;
        }
        if (h.op == "transfer") {
            ASSERT_GT(h.polls, lastTransferPoll) << "two transfers in one poll";
            lastTransferPoll = h.polls;
            ++transfers[h.slot];
        }
    }
    const EmuTime end = run.happenings.back().at;
    EXPECT_EQ(keys, std::count_if(scheduled.begin(), scheduled.end(),
                                  [&](const ScriptedKey& k) { return k.at <= end; }))
        << "every press up to the exit reaches the keyboard";
    for (const auto& [slot, count] : transfers) {
        EXPECT_EQ(count, 1) << "trap " << slot << " transferred more than once";
    }
    EXPECT_LE(std::count(phases.begin(), phases.end(), "closeCurtain"), 4);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), "finishTitle");
    EXPECT_EQ(run.happenings.back().op, "exit");
    // The phases run in table order up to the first curtain; after it only curtains and the end.
    const auto curtain = std::find(phases.begin(), phases.end(), "closeCurtain");
    for (std::size_t i = 0; i < static_cast<std::size_t>(curtain - phases.begin()); ++i) {
        EXPECT_EQ(phases[i], titlePhases[i].name);
    }
    EXPECT_TRUE(std::all_of(curtain, phases.end() - 1,
                            [](const std::string& p) { return p == "closeCurtain"; }));
}

std::vector<EmuTime> phaseStarts(const CostTable& costs) {
    const StormRun quiet(costs, {});
    std::vector<EmuTime> starts;
    for (const Happening& h : quiet.happenings) {
        if (h.op == "phase" || h.op == "exit") starts.push_back(h.at);
    }
    return starts;
}

// Every scan code in every shift state, 65,536 presses in all, in a shuffled order spread evenly
// over the length of an unskipped run; Space held down (repeating 30 times a second) from the
// middle of the run and Enter from three quarters of it, both to the end.
std::vector<ScriptedKey> wholeRunStorm(EmuTime runLength) {
    std::vector<KeyPress> presses;
    for (int shiftState = 0; shiftState < 256; ++shiftState) {
        for (int code = 0; code < 256; ++code) {
            presses.push_back(
                {static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(shiftState)});
        }
    }
    std::mt19937 random(1992);  // the same storm in every run
    for (std::size_t i = presses.size() - 1; i > 0; --i)
        std::swap(presses[i], presses[random() % (i + 1)]);

    std::vector<ScriptedKey> keys;
    const EmuTime spacing = runLength / static_cast<EmuTime>(presses.size());
    for (std::size_t i = 0; i < presses.size(); ++i) {
        keys.push_back({static_cast<EmuTime>(i) * spacing, presses[i]});
    }
    for (EmuTime t = runLength / 2; t < runLength; t += milliseconds(33)) {
        keys.push_back({t, {scan::space, 0}});
        if (t >= runLength * 3 / 4) keys.push_back({t + milliseconds(5), {scan::enter, 0}});
    }
    return keys;
}

class KeyStorm : public ::testing::TestWithParam<std::int64_t> {
  protected:
    CostTable costs() const {
        return GetParam() < 0 ? periodMachine : costsForLoopsPerSecond(GetParam());
    }
};

TEST_P(KeyStorm, EveryCodeInEveryShiftStateOverTheWholeRun) {
    const auto starts = phaseStarts(costs());
    const auto keys = wholeRunStorm(starts.back());
    expectStormSurvived(StormRun(costs(), keys), keys);
}

// On every phase boundary, and one unit and one pass either side of it: each skip key in every
// shift state, twice.
TEST_P(KeyStorm, BunchedOnEveryPhaseBoundary) {
    const CostTable c = costs();
    for (const EmuTime boundary : phaseStarts(c)) {
        SCOPED_TRACE("boundary at " + std::to_string(boundary));
        std::vector<ScriptedKey> keys;
        for (const EmuTime offset :
             {-c.pollEvents, EmuTime{-1}, EmuTime{0}, EmuTime{1}, c.pollEvents}) {
            for (std::uint8_t code : {scan::esc, scan::enter, scan::space}) {
                for (int shiftState = 0; shiftState < 256; ++shiftState) {
                    for (int repeat = 0; repeat < 2; ++repeat) {
                        keys.push_back({std::max<EmuTime>(0, boundary + offset),
                                        {code, static_cast<std::uint8_t>(shiftState)}});
                    }
                }
            }
        }
        expectStormSurvived(StormRun(c, keys), keys);
    }
}

// The period machine (-1), the slowest machine and the fastest.
INSTANTIATE_TEST_SUITE_P(Speeds, KeyStorm, ::testing::Values(-1, 0, 1'000'000));

}  // namespace
}  // namespace title1
