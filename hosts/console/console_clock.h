// Wall time for the console host: the steady clock, with waits that end on time and take the
// console's input as it comes. A wait sleeps on a high-resolution waitable timer (Windows 10
// 1803 and later; elsewhere a plain one with the system timer at 1 ms for the show, since its
// default 15.6 ms period is longer than a 14.3 ms frame) and on the console's input handle
// together: input that arrives wakes it, is read and stamped then, and the wait goes on.
#pragma once

#include <functional>

#include "hosts/live/wall_clock.h"

namespace title1 {

class ConsoleClock final : public WallClock {
  public:
    // `onInput` reads what woke the wait; it returns whether there was anything.
    ConsoleClock(void* inputHandle, std::function<bool()> onInput);
    ~ConsoleClock() override;
    ConsoleClock(const ConsoleClock&) = delete;
    ConsoleClock& operator=(const ConsoleClock&) = delete;

    WallNs now() override { return steady_.now(); }
    void sleepUntil(WallNs t) override;
    WallNs processCpu() override { return steady_.processCpu(); }

  private:
    SteadyWallClock steady_;
    void* input_;
    std::function<bool()> onInput_;
    void* timer_ = nullptr;
    bool periodRaised_ = false;
};

}  // namespace title1
