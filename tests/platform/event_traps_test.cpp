// The trap logic: ranges, catching, the order of transfers, suspension, disabling, key matching
// by shift state, and the timer's period.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/event_traps.h"

namespace title1 {
namespace {

// Slot s is defined as scan code s + 30, no shift, continuation 100 + s.
struct Traps : ::testing::Test {
    // Each slot gets a key and a continuation but no trap is enabled, so a test turns on just the
    // traps it is about. Slot 15, for example, has scan code 45 and continuation 115.
    Traps() {
        for (int s = firstUserKeySlot; s <= lastUserKeySlot; ++s) {
            t.defineUserKey(s, 0, s + 30);
            t.onKeyTrap(s, Continuation{100 + s});
        }
        // Id 1 lies outside the key ids 115 to 125, so a mixed-up continuation shows. One second
        // is a period of 18 ticks.
        t.onTimerTrap(1, Continuation{1});
    }
    // The result is that of keyPressed: true when an enabled trap catches the key. Shift state 0
    // matches the constructor's definitions.
    bool press(int slot) { return t.keyPressed({static_cast<std::uint8_t>(slot + 30), 0}); }
    void tick(int n) {
        for (int i = 0; i < n; ++i) t.timerTick();
    }
    // The traps of the transfers of successive polls, until a poll makes none.
    std::vector<int> drain() {
        std::vector<int> order;
        while (auto transfer = t.poll()) {
            order.push_back(transfer->trap);
            // Checks that each transfer carries the continuation registered for its own trap, so
            // the tests below need to compare trap numbers alone.
            EXPECT_EQ(transfer->continuation.id,
                      transfer->trap == timerTrap ? 1 : 100 + transfer->trap);
            // There are 12 traps, 11 keys and the timer, so more than 20 transfers means that
            // polls keep repeating them. The break then makes the test fail on the list instead of
            // looping forever.
            if (order.size() > 20) break;
        }
        return order;
    }
    EventTraps t;
};

TEST(TrapRanges, SlotsAndTimerPeriod) {
    struct Case {
        const char* what;
        std::function<void(EventTraps&)> call;
        bool legal;
    };
    // Both sides of each limit are tried: slots 15 and 25 against 14 and 26, and periods of 1 and
    // 86400 seconds against 0 and 86401.
    const Case cases[] = {
        {"define 15", [](EventTraps& t) { t.defineUserKey(15, 0, 1); }, true},
        {"define 25", [](EventTraps& t) { t.defineUserKey(25, 0, 1); }, true},
        {"define 14", [](EventTraps& t) { t.defineUserKey(14, 0, 1); }, false},
        {"define 26", [](EventTraps& t) { t.defineUserKey(26, 0, 1); }, false},
        {"define shift 256", [](EventTraps& t) { t.defineUserKey(15, 256, 1); }, false},
        {"define shift -1", [](EventTraps& t) { t.defineUserKey(15, -1, 1); }, false},
        {"define scan 256", [](EventTraps& t) { t.defineUserKey(15, 0, 256); }, false},
        {"define scan -1", [](EventTraps& t) { t.defineUserKey(15, 0, -1); }, false},
        {"on 14", [](EventTraps& t) { t.onKeyTrap(14, {}); }, false},
        {"on 26", [](EventTraps& t) { t.onKeyTrap(26, {}); }, false},
        {"enable 14", [](EventTraps& t) { t.enableKeyTrap(14); }, false},
        {"enable 26", [](EventTraps& t) { t.enableKeyTrap(26); }, false},
        {"enable 25", [](EventTraps& t) { t.enableKeyTrap(25); }, true},
        {"disable 14", [](EventTraps& t) { t.disableKeyTrap(14); }, false},
        {"disable 26", [](EventTraps& t) { t.disableKeyTrap(26); }, false},
        {"disable 15", [](EventTraps& t) { t.disableKeyTrap(15); }, true},
        {"state of 14", [](EventTraps& t) { t.keyTrapState(14); }, false},
        {"timer 0 s", [](EventTraps& t) { t.onTimerTrap(0, {}); }, false},
        {"timer -1 s", [](EventTraps& t) { t.onTimerTrap(-1, {}); }, false},
        {"timer 1 s", [](EventTraps& t) { t.onTimerTrap(1, {}); }, true},
        {"timer 86400 s", [](EventTraps& t) { t.onTimerTrap(86400, {}); }, true},
        {"timer 86401 s", [](EventTraps& t) { t.onTimerTrap(86401, {}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object per case keeps a slot defined or enabled by one case from affecting the
        // next.
        EventTraps t;
        if (c.legal) {
            EXPECT_NO_THROW(c.call(t));
        } else {
            EXPECT_THROW(c.call(t), IllegalFunctionCall);
        }
    }
}

TEST_F(Traps, StartOffAndCatchOnlyWhenEnabled) {
    EXPECT_EQ(t.keyTrapState(15), TrapState::off);
    EXPECT_EQ(t.timerTrapState(), TrapState::off);
    EXPECT_FALSE(press(15)) << "an off trap does not catch";
    // 100 ticks hold more than five periods of 18, so a timer that counted while off would have
    // caught something here.
    tick(100);
    EXPECT_FALSE(t.poll());

    t.enableKeyTrap(15);
    EXPECT_EQ(t.keyTrapState(15), TrapState::on);
    EXPECT_FALSE(press(16)) << "only the enabled slot catches";
    EXPECT_TRUE(press(15));
    EXPECT_EQ(drain(), std::vector<int>{15});
}

TEST_F(Traps, EnabledSlotWithoutAKeyCatchesNothing) {
    EventTraps fresh;
    fresh.enableKeyTrap(20);
    // The scan includes code 0 with shift state 0: a slot without a key must not be taken for one
    // defined with zeros.
    for (int scan = 0; scan < 256; ++scan) {
        ASSERT_FALSE(fresh.keyPressed({static_cast<std::uint8_t>(scan), 0})) << scan;
    }
}

// Caught between two polls: the timer first, then ascending slots, one transfer per poll.
TEST_F(Traps, QueueOrderTimerThenAscendingSlots) {
    // Slots are enabled, and below pressed, in an order that is not ascending, so the expected
    // order cannot come from either of those.
    for (int s : {20, 15, 17}) t.enableKeyTrap(s);
    t.enableTimerTrap();
    EXPECT_TRUE(press(20));
    EXPECT_TRUE(press(15));
    EXPECT_TRUE(press(17));
    EXPECT_TRUE(press(20)) << "caught again, still one event";
    // The timer's period ends after all the key presses, yet its event must still come out first,
    // because no poll lies in between.
    tick(18);
    auto first = t.poll();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->trap, timerTrap);
    EXPECT_EQ(first->continuation.id, 1);
    auto second = t.poll();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->trap, 15);
    EXPECT_EQ(second->continuation.id, 115);
    // Slot 20 shows up once although it was pressed twice: a catch that is still pending absorbs
    // the next one.
    EXPECT_EQ(drain(), (std::vector<int>{17, 20}));
}

// An event already waiting goes before one caught after it, whatever the slots.
TEST_F(Traps, EarlierEventsGoFirst) {
    for (int s : {15, 16, 20}) t.enableKeyTrap(s);
    press(20);
    press(15);
    // This poll turns both catches into events, 15 before 20, and transfers 15. Slot 20 stays in
    // the queue, so slot 16, caught later, must line up behind it despite its lower number.
    EXPECT_EQ(t.poll()->trap, 15);
    press(16);
    EXPECT_EQ(drain(), (std::vector<int>{20, 16}));
}

TEST_F(Traps, SuspendedTrapCatchesButNeverTransfersAgain) {
    t.enableKeyTrap(18);
    press(18);
    EXPECT_EQ(drain(), std::vector<int>{18});
    // The transfer itself suspends the trap; no call here asks for it.
    EXPECT_EQ(t.keyTrapState(18), TrapState::suspended);
    for (int i = 0; i < 3; ++i) {
        // A suspended trap still reports the key as caught, so the caller treats it as used, but
        // the polls that follow yield nothing.
        EXPECT_TRUE(press(18)) << "still consumed";
        EXPECT_EQ(drain(), std::vector<int>{});
    }
    t.enableKeyTrap(18);
    EXPECT_EQ(t.keyTrapState(18), TrapState::suspended) << "enabling does not re-arm it";
    press(18);
    EXPECT_EQ(drain(), std::vector<int>{});

    // The timer the same way: it keeps counting periods but makes no second transfer.
    t.enableTimerTrap();
    tick(18);
    EXPECT_EQ(drain(), std::vector<int>{timerTrap});
    EXPECT_EQ(t.timerTrapState(), TrapState::suspended);
    t.enableTimerTrap();
    EXPECT_EQ(t.timerTrapState(), TrapState::suspended) << "enabling does not re-arm it";
    // While suspended, timerTick still returns false 17 times and true on the 18th tick, and the
    // poll after it makes no transfer.
    for (int i = 0; i < 17; ++i) EXPECT_FALSE(t.timerTick());
    EXPECT_TRUE(t.timerTick());
    EXPECT_EQ(drain(), std::vector<int>{});
}

TEST_F(Traps, DisableDropsWhatIsPending) {
    for (int s : {15, 16, 17}) t.enableKeyTrap(s);
    t.enableTimerTrap();
    // Caught and turned into an event, waiting behind another transfer.
    press(15);
    press(16);
    // The poll takes 15 and leaves 16 as a queued event, so the disable that follows has to remove
    // it from the queue and not just clear a catch.
    EXPECT_EQ(t.poll()->trap, 15);
    t.disableKeyTrap(16);
    // Caught but not yet polled.
    press(17);
    t.disableKeyTrap(17);
    tick(18);
    // The 18 ticks completed a period, so a timer catch is pending when the trap is disabled.
    t.disableTimerTrap();
    EXPECT_EQ(drain(), std::vector<int>{});
    EXPECT_EQ(t.keyTrapState(16), TrapState::off);
    EXPECT_FALSE(press(16)) << "an off trap does not catch";

    // Enabled again, the traps transfer on a new catch only.
    t.enableKeyTrap(16);
    t.enableKeyTrap(17);
    t.enableTimerTrap();
    // Nothing may come back here: enabling must not revive the catches and the event dropped
    // above.
    EXPECT_EQ(drain(), std::vector<int>{});
    press(16);
    press(17);
    tick(18);
    // All three were caught between two polls, so the timer leads although its period ended last.
    // Slot 15 is absent, as it was not pressed again.
    EXPECT_EQ(drain(), (std::vector<int>{timerTrap, 16, 17}));
}

TEST(KeyMatching, ShiftStateOfTheDefinitionAgainstThePress) {
    struct Case {
        std::uint8_t defined, pressed;
        bool caught;
    };
    // Three rules cover the table: Scroll Lock in the press is ignored, either Shift key stands
    // for the other or for both, and the remaining bits must agree exactly. So a key defined with
    // right Shift is caught with left Shift, but not with right Shift and Ctrl.
    const Case cases[] = {
        {0, 0, true},
        {0, shift::scrollLock, true},
        {0, shift::rightShift, false},
        {0, shift::leftShift, false},
        {0, shift::ctrl, false},
        {0, shift::alt, false},
        {0, shift::numLock, false},
        {0, shift::capsLock, false},
        {0, shift::extended, false},  // keypad Enter against the main Enter
        {0, shift::scrollLock | shift::ctrl, false},
        {shift::rightShift, shift::rightShift, true},
        {shift::rightShift, shift::leftShift, true},
        {shift::leftShift, shift::rightShift, true},
        {shift::leftShift, shift::leftShift | shift::rightShift, true},
        {shift::rightShift, shift::rightShift | shift::scrollLock, true},
        {shift::rightShift, 0, false},
        {shift::rightShift, shift::rightShift | shift::ctrl, false},
        {shift::ctrl, shift::ctrl, true},
        {shift::ctrl, shift::ctrl | shift::scrollLock, true},
        {shift::ctrl, shift::alt, false},
        {shift::ctrl | shift::alt, shift::ctrl | shift::alt, true},
        {shift::extended, shift::extended, true},
        {shift::extended, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("defined " + std::to_string(c.defined) + ", pressed " +
                     std::to_string(c.pressed));
        EventTraps t;
        t.defineUserKey(15, c.defined, scan::enter);
        t.enableKeyTrap(15);
        EXPECT_EQ(t.keyPressed({scan::enter, c.pressed}), c.caught);
        // The shift state is the same as in the press above, so the scan code alone must make this
        // one fail.
        EXPECT_FALSE(t.keyPressed({scan::esc, c.pressed})) << "another key";
    }
}

TEST(KeyMatching, RedefiningASlotReplacesItsKey) {
    EventTraps t;
    t.defineUserKey(15, 0, scan::esc);
    t.enableKeyTrap(15);
    // The trap is already on; the new key takes effect without enabling it again.
    t.defineUserKey(15, 0, scan::space);
    EXPECT_FALSE(t.keyPressed({scan::esc, 0}));
    EXPECT_TRUE(t.keyPressed({scan::space, 0}));
}

// Disabling drops the period under way: enabled again, the timer counts a whole period anew.
TEST(TimerTrap, ReenableStartsAFreshPeriod) {
    EventTraps t;
    t.onTimerTrap(1, {});
    t.enableTimerTrap();
    for (int i = 0; i < 10; ++i) ASSERT_FALSE(t.timerTick());
    t.disableTimerTrap();
    t.enableTimerTrap();
    // Had the ten earlier ticks been kept, the event would come on the 8th tick here instead of
    // the 18th.
    for (int i = 1; i < 18; ++i) ASSERT_FALSE(t.timerTick()) << i;
    EXPECT_TRUE(t.timerTick());
}

TEST(TimerTrap, TicksPerPeriod) {
    // The values follow 18.2 ticks a second, rounded to the nearest tick: 3 seconds give 54.6,
    // hence 55, and 2 seconds give 36.4, hence 36.
    const std::pair<std::int64_t, std::int64_t> periods[] = {
        {1, 18}, {2, 36}, {3, 55}, {10, 182}, {60, 1092}, {86400, 1572480}};
    for (auto [seconds, ticks] : periods)
        EXPECT_EQ(EventTraps::ticksPerPeriod(seconds), ticks) << seconds;
}

// The event comes on the period's last tick counted from the enable; then a new period starts.
TEST(TimerTrap, EventOnThePeriodsLastTickThenAgain) {
    for (std::int64_t seconds : {1, 3}) {
        SCOPED_TRACE(seconds);
        const std::int64_t period = EventTraps::ticksPerPeriod(seconds);
        EventTraps t;
        t.onTimerTrap(seconds, Continuation{7});
        // If these 50 ticks counted, the period of 55 for 3 seconds would end on the 5th tick
        // after the enable.
        for (int i = 0; i < 50; ++i)
            ASSERT_FALSE(t.timerTick()) << "ticks before the enable do not count";
        t.enableTimerTrap();
        for (int round = 0; round < 3; ++round) {
            for (std::int64_t i = 1; i < period; ++i) {
                ASSERT_FALSE(t.timerTick()) << "round " << round << ", tick " << i;
                // In the later rounds this also shows that the suspended trap makes no transfer
                // from the catch that ended the round before.
                ASSERT_FALSE(t.poll());
            }
            ASSERT_TRUE(t.timerTick()) << "round " << round;
            // Only the first round can transfer, since that suspends the trap; the later rounds
            // check that timerTick goes on marking each period's end.
            if (round == 0) {
                const auto transfer = t.poll();
                ASSERT_TRUE(transfer);
                EXPECT_EQ(transfer->trap, timerTrap);
                EXPECT_EQ(transfer->continuation.id, 7);
            }
        }
    }
}

}  // namespace
}  // namespace title1
