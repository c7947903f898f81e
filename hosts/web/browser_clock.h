// The browser's wall clock for the live session: performance.now(), and sleeps that hand the
// event loop back to the browser (a timer of the page's, awaited under Asyncify), so that the
// page keeps drawing and taking key events while the virtual PC waits for its next frame.
#pragma once

#include "hosts/live/wall_clock.h"

namespace title1 {

class BrowserClock final : public WallClock {
  public:
    WallNs now() override;
    // Sleeps in whole milliseconds, the resolution of the browser's timers, rounded up so that
    // the wait never ends early; a throttled background tab wakes much later, which the pacer
    // answers by moving its anchor.
    void sleepUntil(WallNs t) override;
    // One turn of the event loop through a message to the page itself, which, unlike a zero
    // timeout, browsers never stretch to 4 ms when such turns follow each other.
    void giveWay() override;
};

}  // namespace title1
