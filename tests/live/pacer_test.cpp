#include "hosts/live/pacer.h"

#include <gtest/gtest.h>

#include "fake_wall_clock.h"

namespace title1 {
namespace {

using testing::FakeWallClock;

TEST(Pacer, SleepsUntilEachFrameIsDue) {
    FakeWallClock clock;
    Pacer pacer(clock);
    pacer.start();
    const WallNs start = clock.now();
    for (std::int64_t f = 0; f < 5; ++f) {
        const auto release = pacer.waitFor(frameCompleteInstant(f));
        EXPECT_EQ(release.due, start + toWholeNs(frameCompleteInstant(f)));
        EXPECT_EQ(release.at, release.due);
        EXPECT_FALSE(release.anchorMoved);
    }
    EXPECT_EQ(clock.sleeps.size(), 5u);
}

// A frame that comes late by less than a frame is shown at once and the pace is kept: the
// next frame is still due at its own instant.
TEST(Pacer, SlightlyLateFrameKeepsTheAnchor) {
    FakeWallClock clock;
    Pacer pacer(clock);
    pacer.start();
    const WallNs start = clock.now();
    clock.advance(toWholeNs(frameCompleteInstant(0)) + framePeriodNs - 1);
    const auto late = pacer.waitFor(frameCompleteInstant(0));
    EXPECT_FALSE(late.anchorMoved);
    EXPECT_EQ(late.at - late.due, framePeriodNs - 1);
    const auto next = pacer.waitFor(frameCompleteInstant(1));
    EXPECT_EQ(next.due, start + toWholeNs(frameCompleteInstant(1)));
    EXPECT_EQ(pacer.anchorShift(), 0);
}

// After a long stall the pacer does not race through the backlog: the late frame is due now
// and each following one a whole frame after it.
TEST(Pacer, LongStallMovesTheAnchorInsteadOfRacing) {
    FakeWallClock clock;
    Pacer pacer(clock);
    pacer.start();
    const WallNs start = clock.now();
    pacer.waitFor(frameCompleteInstant(0));
    const WallNs stall = 2'000'000'000;
    clock.advance(stall);
    const auto late = pacer.waitFor(frameCompleteInstant(1));
    EXPECT_TRUE(late.anchorMoved);
    EXPECT_EQ(late.due, clock.now());
    const std::size_t sleepsBefore = clock.sleeps.size();
    const auto next = pacer.waitFor(frameCompleteInstant(2));
    EXPECT_FALSE(next.anchorMoved);
    EXPECT_EQ(clock.sleeps.size(), sleepsBefore + 1);
    EXPECT_EQ(next.at - late.at,
              toWholeNs(frameCompleteInstant(2)) - toWholeNs(frameCompleteInstant(1)));
    EXPECT_EQ(pacer.anchorShift(), late.at - (start + toWholeNs(frameCompleteInstant(1))));
}

// Every frame boundary hands control back to the host once, late or not: by the sleep when the
// frame is early, otherwise by giving way without a wait; a browser page that is behind still
// paints and takes keys at each boundary.
TEST(Pacer, EveryBoundaryGivesTheHostATurn) {
    struct Case {
        const char* name;
        WallNs lateNs;  // how far past the frame's due time the boundary is reached
        bool sleeps;
        bool anchorMoves;
    };
    const Case cases[] = {
        {"early", -5'000'000, true, false},
        {"exactly due", 0, false, false},
        {"a little late", 3'000'000, false, false},
        {"a frame late", framePeriodNs, false, false},
        {"far behind", 10 * framePeriodNs, false, true},
    };
    for (const Case& c : cases) {
        FakeWallClock clock;
        Pacer pacer(clock);
        pacer.start();
        clock.advance(toWholeNs(frameCompleteInstant(0)) + c.lateNs);
        const WallNs reached = clock.now();
        const auto release = pacer.waitFor(frameCompleteInstant(0));
        EXPECT_EQ(clock.sleeps.size(), c.sleeps ? 1u : 0u) << c.name;
        ASSERT_EQ(clock.givenWayAt.size(), c.sleeps ? 0u : 1u) << c.name;
        if (!c.sleeps) { EXPECT_EQ(clock.givenWayAt[0], reached) << c.name; }
        EXPECT_EQ(release.anchorMoved, c.anchorMoves) << c.name;
    }
}

TEST(Pacer, FramePeriodIsTheScanOutRate) {
    EXPECT_NEAR(1e9 / static_cast<double>(framePeriodNs), 70.086, 0.001);
}

}  // namespace
}  // namespace title1
