// Skip keys: Esc, Enter and Space in shift state 0 jump to the curtain from the arming on, at the
// next poll; the curtain restarts for a key that has not transferred yet.
#include <gtest/gtest.h>

#include "recorded_run.h"

namespace title1::testing {
namespace {

// The tests read instants from one unskipped run and script keys at those instants in a fresh run.
// This works because both runs go alike until the first key takes effect; after that, times from
// the unskipped run no longer describe the new one.
class SkipKeys : public ::testing::Test {
  protected:
    static const RecordedRun& unskipped() {
        static const RecordedRun run;
        return run;
    }
    // The midpoint keeps a key well away from the phase's two boundaries, so it surely falls
    // inside the phase it is meant for.
    static EmuTime middleOf(const std::string& phase) {
        const auto [start, end] = unskipped().phaseWindow(phase);
        return start + (end - start) / 2;
    }
    static std::vector<std::string> namesUpTo(const std::string& phase) {
        auto names = allPhaseNames();
        // Keeps the named phase itself, hence the + 1. The name must be in the list, since one
        // past end() would be invalid.
        names.erase(std::find(names.begin(), names.end(), phase) + 1, names.end());
        return names;
    }
    static int count(const RecordedRun& run, const std::string& op) {
        return static_cast<int>(std::count_if(run.records.begin(), run.records.end(),
                                              [&](const auto& r) { return r.op == op; }));
    }
    // Gives the first match, or -1 if the operation never touched that slot.
    static EmuTime instantOf(const RecordedRun& run, const std::string& op, std::int64_t slot) {
        for (const auto& r : run.records) {
            if (r.op == op && r.integer("slot") == slot) return r.at;
        }
        return -1;
    }
};

TEST_F(SkipKeys, KeysBeforeTheArmingAreNotCaughtAndChangeNothing) {
    const RecordedRun run(periodMachine, {keyAt(middleOf("showPlaceCaption"), scan::enter),
                                          keyAt(middleOf("calibrateSpeed"))});
    EXPECT_EQ(run.phaseNames(), allPhaseNames());
    // The key pressed during calibration must not disturb the measured speed.
    EXPECT_EQ(run.loopsPerSecond, unskipped().loopsPerSecond);
    EXPECT_EQ(count(run, "transfer"), 1) << "only the timer's";
    for (const auto& r : run.records) {
        // Field 2 of a key record tells whether a trap caught it. It is read by position because
        // integer() and text() look only for their own types.
        if (r.op == "key") { EXPECT_FALSE(std::get<bool>(r.fields[2].second)); }
    }
}

// A key in any phase from the drawing of the word to the hold jumps to the curtain at the next
// poll; the phases in between never run.
TEST_F(SkipKeys, AKeyInEachPhaseJumpsToTheCurtainAtTheNextPoll) {
    for (const std::string phase :
         {"drawTitleWord", "fadeOutPlaceCaption", "slideTitle", "raiseCredits", "glowBackground",
          "fadeInFrame", "holdPicture"}) {
        for (std::uint8_t key : {scan::esc, scan::enter, scan::space}) {
            SCOPED_TRACE(phase + " key " + std::to_string(key));
            const RecordedRun run(periodMachine, {keyAt(middleOf(phase), key)});
            // A skipped run has the phases up to and including the interrupted one, then the last
            // two. For slideTitle that is 7 + 2 = 9 names instead of 13.
            auto expected = namesUpTo(phase);
            expected.insert(expected.end(), {"closeCurtain", "finishTitle"});
            EXPECT_EQ(run.phaseNames(), expected);
            EXPECT_EQ(run.exitStatus, 0);
            // The key line, at most one operation, the transfer made by the very next poll.
            const auto keyLine = std::find_if(run.records.begin(), run.records.end(),
                                              [](const auto& r) { return r.op == "key"; });
            ASSERT_NE(keyLine, run.records.end());
            // The search starts at the key record, so the timer's earlier transfer is not mistaken
            // for the key's.
            auto transfer = std::find_if(keyLine, run.records.end(),
                                         [](const auto& r) { return r.op == "transfer"; });
            ASSERT_NE(transfer, run.records.end());
            EXPECT_EQ(transfer->polls, keyLine->polls + 1);
            // A distance of 2 leaves room for one record between the key and its transfer, the
            // operation in progress when the key came.
            EXPECT_LE(transfer - keyLine, 2);
            EXPECT_EQ(transfer->integer("trap"), key == scan::esc     ? 15
                                                 : key == scan::enter ? 16
                                                                      : 17);
            // The curtain takes 161 boxes and the frame two. The middle of fadeInFrame is already
            // past its boxes, so a key there counts them as well.
            EXPECT_EQ(count(run, "drawBox"),
                      161 + (phase == "holdPicture" ? 2 : 0) + (phase == "fadeInFrame" ? 2 : 0))
                << "a full curtain, plus the frame if it was already drawn";
        }
    }
}

TEST_F(SkipKeys, ASkipDuringTheGlowLeavesTheBackgroundLitUnderTheCurtainUntilThePaletteReset) {
    const RecordedRun run(periodMachine, {keyAt(middleOf("glowBackground"))});
    const Display& curtained = run.displayAt("finishTitle");
    // The curtain only fills pixels with attribute 0 and leaves the palette alone, so the screen
    // is uniform but still in the glow's colour. The default palette comes back in finishTitle,
    // hence the separate check at the exit.
    EXPECT_NE(curtained.palette()[0], Rgb666{}) << "attribute 0 keeps its glow colour";
    EXPECT_TRUE(std::all_of(curtained.pixels().begin(), curtained.pixels().end(),
                            [](std::uint8_t a) { return a == 0; }));
    EXPECT_EQ(run.displayAt("exit").palette(), defaultPalette());
}

TEST_F(SkipKeys, TwoKeysBetweenTheSamePollsTransferLowerSlotFirstAndRestartTheCurtainAtOnce) {
    const EmuTime at = middleOf("slideTitle");
    // Space is scheduled first on purpose: the transfer order must follow the slots, 15 before 17,
    // and not the order of the keys.
    const RecordedRun run(periodMachine, {keyAt(at, scan::space), keyAt(at, scan::esc)});
    auto expected = namesUpTo("slideTitle");
    expected.insert(expected.end(), {"closeCurtain", "closeCurtain", "finishTitle"});
    EXPECT_EQ(run.phaseNames(), expected);
    std::vector<std::int64_t> slots;
    for (const auto& r : run.records) {
        // The timer's transfer carries its trap as text and a key's carries a number, for which
        // text() returns an empty string, so this test lets only key transfers through.
        if (r.op == "transfer" && r.text("trap") != "timer") slots.push_back(r.integer("trap"));
    }
    EXPECT_EQ(slots, (std::vector<std::int64_t>{15, 17}));
    const auto first = run.phaseRecords("closeCurtain", 0);
    // Esc starts the curtain and its first poll takes the waiting Space, before a box is drawn.
    // That is why the total below is still one full curtain of 161.
    ASSERT_EQ(first.size(), 1u) << "the first curtain is restarted by its own first poll";
    EXPECT_EQ(first[0].op, "transfer");
    EXPECT_EQ(count(run, "drawBox"), 161);
}

TEST_F(SkipKeys, AKeyThatHasTransferredIsStillConsumedButDoesNothingMore) {
    // The second Esc comes 200 ms after the first, when the curtain is already running. It is
    // caught, as the count of 2 below shows, yet makes no transfer and no restart.
    const RecordedRun run(periodMachine, {keyAt(middleOf("slideTitle")),
                                          keyAt(middleOf("slideTitle") + milliseconds(200))});
    EXPECT_EQ(count(run, "transfer"), 2) << "the timer's and the first Esc";
    EXPECT_EQ(count(run, "drawBox"), 161);
    int caught = 0;
    // The op is tested first, so field 2 is read only from key records.
    for (const auto& r : run.records) caught += r.op == "key" && std::get<bool>(r.fields[2].second);
    EXPECT_EQ(caught, 2);
}

TEST_F(SkipKeys, EachKeyNotYetTransferredRestartsTheCurtainSoItStartsAtMostFourTimes) {
    const auto [start, end] = unskipped().phaseWindow("closeCurtain");
    // Three different keys each restart the running curtain, while the fourth is Esc again, whose
    // slot has already transferred. That gives one normal start and three restarts.
    const RecordedRun run(periodMachine, {keyAt(start + milliseconds(100), scan::esc),
                                          keyAt(start + milliseconds(300), scan::enter),
                                          keyAt(start + milliseconds(500), scan::space),
                                          keyAt(start + milliseconds(700), scan::esc)});
    auto expected = allPhaseNames();
    // Removing finishTitle leaves the list ending in the first curtain, to which the three
    // restarts are added.
    expected.pop_back();
    expected.insert(expected.end(),
                    {"closeCurtain", "closeCurtain", "closeCurtain", "finishTitle"});
    EXPECT_EQ(run.phaseNames(), expected);
    // Occurrences count from 0, so 3 is the fourth and last curtain.
    const auto last = run.phaseRecords("closeCurtain", 3);
    EXPECT_EQ(
        std::count_if(last.begin(), last.end(), [](const auto& r) { return r.op == "drawBox"; }),
        161)
        << "the last curtain runs whole";
    EXPECT_EQ(run.exitStatus, 0);
}

TEST_F(SkipKeys, AfterTheCurtainAKeyRestartsItUntilItsOwnSlotIsDisabled) {
    // The slots are disabled one after another, Esc before Space, so there is a stretch in which
    // Esc is off and Space still works. The keys below sit one tick past the first disable and one
    // tick before the last.
    const EmuTime escOff = instantOf(unskipped(), "disableKeyTrap", 15);
    const EmuTime spaceOff = instantOf(unskipped(), "disableKeyTrap", 17);
    ASSERT_LT(escOff, spaceOff);
    // Esc after its disable passes to ordinary input; Space before its own restarts the end.
    const RecordedRun run(periodMachine, {keyAt(escOff + 1), keyAt(spaceOff - 1, scan::space)});
    auto expected = allPhaseNames();
    // The whole sequence has run by then, so the restart adds a second curtain and a second ending
    // to the complete list.
    expected.insert(expected.end(), {"closeCurtain", "finishTitle"});
    EXPECT_EQ(run.phaseNames(), expected);
    EXPECT_EQ(run.exitStatus, 0);
    std::vector<bool> caught;
    for (const auto& r : run.records) {
        if (r.op == "key") caught.push_back(std::get<bool>(r.fields[2].second));
    }
    EXPECT_EQ(caught, (std::vector<bool>{false, true}));
}

TEST_F(SkipKeys, ASkipWhileArmingLeavesTheLaterSlotsUnarmed) {
    // Esc strikes one tick after its own slot is enabled. The jump leaves the arming phase before
    // slots 16 and 17 are reached, so the Enter and Space sent a second later find no trap and
    // cannot restart the curtain.
    const EmuTime escOn = instantOf(unskipped(), "enableKeyTrap", 15);
    const RecordedRun run(periodMachine, {keyAt(escOn + 1), keyAt(escOn + seconds(1), scan::enter),
                                          keyAt(escOn + seconds(1) + 1, scan::space)});
    auto expected = namesUpTo("armSkipKeys");
    expected.insert(expected.end(), {"closeCurtain", "finishTitle"});
    EXPECT_EQ(run.phaseNames(), expected);
    EXPECT_EQ(count(run, "enableKeyTrap"), 1);
    // The timer's transfer and the one made by Esc.
    EXPECT_EQ(count(run, "transfer"), 2);
}

TEST_F(SkipKeys, OnlyShiftStateZeroCounts) {
    struct Case {
        const char* name;
        std::uint8_t shift;
        bool caught;
    };
    // Any listed modifier or lock, and the extended flag of the keypad's Enter, makes the shift
    // state differ from zero. Scroll Lock is the exception: it does not count towards the state,
    // so the key is still caught.
    const Case cases[] = {
        {"left shift", shift::leftShift, false},
        {"right shift", shift::rightShift, false},
        {"ctrl", shift::ctrl, false},
        {"alt", shift::alt, false},
        {"num lock", shift::numLock, false},
        {"caps lock", shift::capsLock, false},
        {"keypad enter", shift::extended, false},
        {"scroll lock", shift::scrollLock, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordedRun run(periodMachine, {keyAt(middleOf("slideTitle"), scan::enter, c.shift)});
        // The number of phases alone tells the outcome: 9 for a skip out of slideTitle, 13 for a
        // full run.
        EXPECT_EQ(run.phaseNames().size(), c.caught ? 9u : 13u);
    }
}

}  // namespace
}  // namespace title1::testing
