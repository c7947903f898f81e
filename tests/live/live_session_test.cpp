#include "hosts/live/live_session.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fake_wall_clock.h"
#include "hosts/live/live_stats.h"

namespace title1 {
namespace {

using testing::FakeWallClock;

// A host that shows nothing and delivers scripted presses at chosen frame boundaries; it can
// also take time to present, and end the show.
class FakeScreen final : public LiveScreen {
  public:
    explicit FakeScreen(FakeWallClock& clock) : clock_(clock) {}

    bool present(const Frame& frame) override {
        presented.push_back(frame.index);
        clock_.advance(presentNs);
        return true;
    }
    bool pumpEvents(std::vector<LivePress>& presses) override {
        const std::int64_t frame = presented.empty() ? -1 : presented.back();
        if (auto it = pressesAfterFrame.find(frame); it != pressesAfterFrame.end()) {
            presses.push_back({it->second, clock_.now() - arrivedBeforeNs});
        }
        return frame != endAfterFrame;
    }

    std::vector<std::int64_t> presented;
    std::map<std::int64_t, KeyPress> pressesAfterFrame;
    std::int64_t endAfterFrame = -2;
    WallNs presentNs = 0;
    WallNs arrivedBeforeNs = 0;

  private:
    FakeWallClock& clock_;
};

struct TraceLines final : TraceSink {
    void record(const TraceRecord& r) override {
        std::string line(r.op);
        line += ' ';
        line += std::to_string(r.at);
        line += ' ';
        line += std::to_string(r.polls);
        for (const auto& [key, value] : r.fields) {
            line += ' ';
            line += key;
            line += '=';
            std::visit(
                [&](const auto& v) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) {
                        line += v;
                    } else {
                        line += std::to_string(v);
                    }
                },
                value);
        }
        lines.push_back(line);
    }
    std::vector<std::string> lines;
};

TEST(LiveSession, UnskippedRunShowsEveryFrameAtItsPace) {
    FakeWallClock clock;
    FakeScreen screen(clock);
    screen.presentNs = 300'000;
    const LiveRunResult result = playLive({}, screen, clock);
    EXPECT_FALSE(result.viewerEnded);
    EXPECT_EQ(result.run.exitStatus, 0);
    EXPECT_EQ(result.stats.framesPresented, result.run.frames);
    EXPECT_EQ(static_cast<std::int64_t>(screen.presented.size()), result.run.frames);
    EXPECT_EQ(result.stats.anchorMoves, 0);
    // Every frame slept for, a frame apart, and then the program's end.
    ASSERT_EQ(static_cast<std::int64_t>(clock.sleeps.size()), result.run.frames + 1);
    for (std::size_t i = 1; i + 1 < clock.sleeps.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(clock.sleeps[i] - clock.sleeps[i - 1]),
                    static_cast<double>(framePeriodNs), 1.0);
    }
    EXPECT_LT(clock.sleeps.back() - clock.sleeps[clock.sleeps.size() - 2], framePeriodNs);
    for (WallNs late : result.stats.releaseLateness) EXPECT_EQ(late, screen.presentNs);
    // The program ends at its own instant, as due on the wall clock.
    EXPECT_EQ(result.stats.wall, toWholeNs(result.run.duration));
}

// A press the host delivers at a frame boundary is caught at that frame's instant: the run is
// the same, trace for trace, as a scripted press at that instant.
TEST(LiveSession, LivePressEqualsScriptedPressAtTheBoundary) {
    const std::int64_t frame = 200;  // after the calibration, while the word is drawn
    const KeyPress esc{scan::esc, 0};

    FakeWallClock clock;
    FakeScreen screen(clock);
    screen.pressesAfterFrame[frame] = esc;
    screen.arrivedBeforeNs = 5'000'000;
    TraceLines live;
    RunOptions options;
    options.trace = &live;
    const LiveRunResult result = playLive(options, screen, clock);

    TraceLines scripted;
    RunOptions headless;
    headless.trace = &scripted;
    headless.keys = {{frameCompleteInstant(frame), esc}};
    const RunResult reference = runTitle(headless);

    EXPECT_EQ(live.lines, scripted.lines);
    EXPECT_EQ(result.run.duration, reference.duration);
    EXPECT_LT(reference.duration, seconds(4));  // the press did skip
    // Shown with the next frame: the wait for the boundary plus one frame.
    ASSERT_EQ(result.stats.keyLatency.size(), 1u);
    EXPECT_NEAR(static_cast<double>(result.stats.keyLatency[0]),
                static_cast<double>(screen.arrivedBeforeNs + framePeriodNs), 2.0);
}

TEST(LiveSession, ViewerEndingTheShowStopsAtThatBoundary) {
    FakeWallClock clock;
    FakeScreen screen(clock);
    screen.endAfterFrame = 30;
    const LiveRunResult result = playLive({}, screen, clock);
    EXPECT_TRUE(result.viewerEnded);
    EXPECT_EQ(result.run.exitStatus, 0);
    EXPECT_EQ(result.run.frames, 30);
    EXPECT_EQ(result.run.duration, frameCompleteInstant(30));
    EXPECT_EQ(screen.presented.back(), 30);
}

TEST(LiveSession, StallMovesTheAnchorOnceAndTheShowGoesOn) {
    FakeWallClock clock;
    class StallingScreen final : public LiveScreen {
      public:
        explicit StallingScreen(FakeWallClock& c) : clock(c) {}
        bool present(const Frame& frame) override {
            if (frame.index == 100) clock.advance(3'000'000'000);
            return true;
        }
        bool pumpEvents(std::vector<LivePress>&) override { return true; }
        FakeWallClock& clock;
    } screen(clock);
    const LiveRunResult result = playLive({}, screen, clock);
    EXPECT_EQ(result.stats.anchorMoves, 1);
    EXPECT_EQ(result.run.exitStatus, 0);
    const double stallNs = 3e9;
    // What the stall gave up is reported, all of the wall time beyond the show's.
    EXPECT_NEAR(static_cast<double>(result.stats.anchorShift), stallNs,
                2.0 * static_cast<double>(framePeriodNs));
    EXPECT_NEAR(static_cast<double>(result.stats.wall - toWholeNs(result.run.duration)), stallNs,
                2.0 * static_cast<double>(framePeriodNs));
}

TEST(LiveStats, JsonHasEveryFigure) {
    LiveStats stats;
    stats.wall = 1'010'000'000;
    stats.cpu = 10'100'000;
    stats.emulated = seconds(1);
    stats.framesPresented = 70;
    stats.anchorMoves = 2;
    stats.anchorShift = 30'500'000;
    stats.releaseLateness = {3'000'000, 1'000'000, 2'000'000};
    stats.keyLatency = {12'500'000};
    EXPECT_EQ(statsJson(stats),
              "{\"pacingError\":0.01,\"cpuOverWall\":0.01,\"framesPresented\":70,"
              "\"framesSkipped\":0,\"anchorMoves\":2,\"anchorShiftMs\":30.5,"
              "\"releaseJitterMs\":{\"median\":2,\"p99\":3,\"max\":3},\"keyLatencyMs\":[12.5]}");
    stats.cpu = -1;
    EXPECT_NE(statsJson(stats).find("\"cpuOverWall\":null"), std::string::npos);
}

}  // namespace
}  // namespace title1
