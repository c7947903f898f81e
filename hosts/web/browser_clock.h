// The browser's wall clock for the live session: performance.now(), and waits that hand the
// event loop back to the browser (awaited under Asyncify), so that the page keeps drawing and
// taking key events while the virtual PC waits for its next frame.
#pragma once

#include "hosts/live/wall_clock.h"

namespace title1 {

class BrowserClock final : public WallClock {
  public:
    WallNs now() override;
    // Waits for the page to wake the run, as often as needed until t has passed: at the
    // browser's next rendering step while the picture moves (so that every frame due by a step
    // is made in that step and the newest shown in it), otherwise after a timer of the time
    // left, in whole milliseconds rounded up; a throttled background tab wakes much later,
    // which the pacer answers by moving its anchor.
    void sleepUntil(WallNs t) override;
    // One turn of the event loop, through a message to the page itself (which, unlike a zero
    // timeout, browsers never stretch to 4 ms when such turns follow each other), once the run
    // has gone on for longer than givesWayAfterNs since it last had the event loop back: a run
    // that is behind still lets the page paint and take keys several times a display frame,
    // and one that is a frame or two late after a rendering step makes those frames in one
    // go, as a run paced from rendering steps does.
    void giveWay() override;

    static constexpr WallNs givesWayAfterNs = 4'000'000;

  private:
    WallNs resumedAt_ = 0;  // when the run last had the event loop back
};

}  // namespace title1
