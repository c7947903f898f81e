// The driver as a whole: the phases in order, the pace of every delay as loop passes, the
// calibration's count, a clean exit at every speed, and determinism.
#include <gtest/gtest.h>

#include "recorded_run.h"

namespace title1::testing {
namespace {

// Plays the whole title on a virtual machine and judges it by what was recorded: exit status,
// phase names, poll counts and the screen at the exit. Cost tables set the machine's speed, and
// the measured loops per second then fix the length of each delay, so most checks are sums over
// that one figure. Scripted keys cut runs short or test that a run can be repeated.
TEST(TitleSequence, UnskippedRunPlaysTheThirteenPhasesInOrderAndExitsCleanly) {
    const RecordedRun run;
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.phaseNames(), allPhaseNames());
    const Display& last = run.displayAt("exit");
    EXPECT_TRUE(std::all_of(last.pixels().begin(), last.pixels().end(),
                            [](std::uint8_t a) { return a == 0; }));
    EXPECT_EQ(last.palette(), defaultPalette());
    EXPECT_EQ(last.textColor(), 7);
    EXPECT_EQ(run.records.back().op, "exit");
    EXPECT_EQ(run.records.back().integer("status"), 0);
    EXPECT_FALSE(run.pc.display().graphicsMode()) << "the exit returns to the text mode";
    // Esc, Enter and Space are caught through these slots, which must end up off even though no
    // key was pressed.
    for (int slot : {15, 16, 17}) EXPECT_EQ(run.pc.traps().keyTrapState(slot), TrapState::off);
}

TEST(TitleSequence, DefaultMachineMeasuresBetween18600And19800PassesWhereverTheEnableFalls) {
    // Moving the mode switch's cost moves the timer's enable across a whole tick period.
    for (EmuTime shift = 0; shift < tickInstant(1); shift += tickInstant(1) / 7) {
        CostTable costs = periodMachine;
        costs.modeSwitch += shift;
        const RecordedRun run(costs);
        SCOPED_TRACE(shift);
        EXPECT_GE(run.loopsPerSecond, 18'600);
        EXPECT_LE(run.loopsPerSecond, 19'800);
        EXPECT_EQ(run.phasePolls("calibrateSpeed"), run.loopsPerSecond + 5);
    }
}

// Every delay makes floor(L / divisor) + 1 passes: the phases' poll counts at speeds on both
// sides of each divisor.
TEST(TitleSequence, EveryDelayMakesFloorOfLoopsPerSecondOverItsDivisorPlusOnePasses) {
    // The neighbours straddle a step of the integer division: 39 / 40 + 1 is one pass, 40 / 40 + 1
    // is two. At 0 a delay still makes one pass.
    for (std::int64_t l : {0, 1, 39, 40, 199, 200, 299, 300, 2999, 3000, 20000, 1'000'000}) {
        const RecordedRun run(costsForLoopsPerSecond(l));
        SCOPED_TRACE(l);
        // The sums below are built on l, so they mean nothing unless the calibration measured
        // exactly that.
        ASSERT_EQ(run.loopsPerSecond, l);
        const auto passes = [l](std::int64_t divisor) { return l / divisor + 1; };
        // A delay: one poll at its start, then one per pass.
        const auto delay = [&](std::int64_t divisor) { return passes(divisor) + 1; };
        EXPECT_EQ(run.phasePolls("calibrateSpeed"), l == 1'000'000 ? 1'000'004 : l + 5);
        // This is delay(1): l + 1 passes and the poll at its start.
        EXPECT_EQ(run.phasePolls("holdPicture"), l + 2);
        // At l = 299 a step takes 1 + 2 + 1 polls, 645 in all; at 300 the extra pass in each of
        // the 161 steps makes it 806.
        EXPECT_EQ(run.phasePolls("closeCurtain"), 1 + 161 * (1 + delay(300) + 1));
        EXPECT_EQ(run.phasePolls("slideTitle"), 3 + 41 * (2 + delay(40) + 1));
        EXPECT_EQ(run.phasePolls("raiseCredits"), 3 + 3 * 7 + 154 * (5 + delay(200) + 1));
        // Each setPixel costs one poll, and their number depends on the drawing, so it is counted
        // from the trace instead of written into the formula.
        std::int64_t setCells = 0;
        for (const auto& r : run.phaseRecords("drawTitleWord")) setCells += r.op == "setPixel";
        EXPECT_EQ(run.phasePolls("drawTitleWord"),
                  4 + 7 * (2 + 1 + 16 * 2 + 208 * (3 + delay(3000)) + 1) + setCells);
        // From here on the counts do not contain l: these phases take the same number of polls at
        // every speed.
        EXPECT_EQ(run.phasePolls("showPlaceCaption"), 130);
        EXPECT_EQ(run.phasePolls("fadeOutPlaceCaption"), 65);
        EXPECT_EQ(run.phasePolls("glowBackground"), 96);
        EXPECT_EQ(run.phasePolls("fadeInFrame"), 98);
        EXPECT_EQ(run.phasePolls("armSkipKeys"), 9);
        EXPECT_EQ(run.phasePolls("finishTitle"), 6);
    }
}

TEST(TitleSequence, ExitsCleanlyAtEverySpeedWithAndWithoutSkips) {
    const RecordedRun reference;
    for (std::int64_t l : {0, 1, 39, 40, 199, 200, 299, 300, 2999, 3000, 1'000'000}) {
        const CostTable costs = costsForLoopsPerSecond(l);
        const RecordedRun unskipped(costs);
        for (const char* phase : {"drawTitleWord", "slideTitle", "raiseCredits", "glowBackground",
                                  "holdPicture", "closeCurtain"}) {
            // Phase times move with the speed, so the key is aimed at the middle of the window
            // measured in the unskipped run on the same costs.
            const auto [start, end] = unskipped.phaseWindow(phase);
            const RecordedRun skipped(costs, {keyAt(start + (end - start) / 2)});
            SCOPED_TRACE(std::to_string(l) + " " + std::string(phase));
            EXPECT_EQ(skipped.exitStatus, 0);
            EXPECT_EQ(skipped.displayAt("exit").palette(), defaultPalette());
        }
        EXPECT_EQ(unskipped.exitStatus, 0);
        EXPECT_EQ(unskipped.phaseNames(), allPhaseNames());
    }
    EXPECT_EQ(reference.exitStatus, 0);
}

TEST(TitleSequence, TwoRunsWithTheSameKeysGiveTheSameTrace) {
    const std::vector<ScriptedKey> keys = {keyAt(seconds(2)),
                                           keyAt(seconds(2) + milliseconds(300), scan::space)};
    const RecordedRun first(periodMachine, keys), second(periodMachine, keys);
    // Equal sizes must be certain first, because the loop indexes both traces with the same i.
    ASSERT_EQ(first.records.size(), second.records.size());
    for (std::size_t i = 0; i < first.records.size(); ++i) {
        const auto& a = first.records[i];
        const auto& b = second.records[i];
        ASSERT_TRUE(a.op == b.op && a.at == b.at && a.polls == b.polls && a.fields == b.fields)
            << "first difference at record " << i << ": " << a.op << " t=" << a.at
            << " polls=" << a.polls << " vs " << b.op << " t=" << b.at << " polls=" << b.polls;
    }
}

}  // namespace
}  // namespace title1::testing
