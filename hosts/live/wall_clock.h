// Wall time for the live hosts, the only part of the program that looks at a host clock. The
// pacer and the live session read it through this interface so that they can be tested with a
// fake clock, and so that the web host can supply a clock of its own.
#pragma once

#include <cstdint>

namespace title1 {

// Nanoseconds of wall time from an arbitrary origin.
using WallNs = std::int64_t;

class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual WallNs now() = 0;
    // Blocks (never spins) until now() >= t; returns at once when t has passed.
    virtual void sleepUntil(WallNs t) = 0;
    // Lets the host's own event loop have a turn without waiting for any time to pass. A browser
    // paints and takes input only between tasks, so a run that is behind must still hand back
    // control at every frame boundary; where a wait is an operating-system sleep this does
    // nothing.
    virtual void giveWay() {}
    // CPU time the process has used, or -1 where the host cannot tell.
    virtual WallNs processCpu() { return -1; }
};

// std::chrono::steady_clock, sleeping with the operating system's timer; CPU time from the
// process clock.
class SteadyWallClock final : public WallClock {
  public:
    WallNs now() override;
    void sleepUntil(WallNs t) override;
    WallNs processCpu() override;
};

}  // namespace title1
