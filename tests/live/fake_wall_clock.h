// Test support: a wall clock that moves only when told to or when slept on, so pacing is
// checked exactly and instantly.
#pragma once

#include <vector>

#include "hosts/live/wall_clock.h"

namespace title1::testing {

class FakeWallClock final : public WallClock {
  public:
    WallNs now() override { return now_; }
    void sleepUntil(WallNs t) override {
        sleeps.push_back(t);
        if (t > now_) now_ = t;
    }
    void giveWay() override { givenWayAt.push_back(now_); }
    WallNs processCpu() override { return cpu; }

    void advance(WallNs ns) { now_ += ns; }

    std::vector<WallNs> sleeps;      // every target slept to
    std::vector<WallNs> givenWayAt;  // when the event loop was given a turn without a sleep
    WallNs cpu = 0;

  private:
    WallNs now_ = 1'000'000'000;
};

}  // namespace title1::testing
