// Holds a live run to the emulated clock. Emulated instant t is due at anchor + t of wall time;
// at each frame boundary the host waits for the frame's instant, sleeping, never spinning. When
// the wall clock is more than one frame past the due time (a suspended laptop, a debugger, a
// throttled browser tab) the pacer moves its anchor so that this frame is due now, instead of
// racing through the backlog: the show goes on at its pace from there. A frame that is not
// waited for (late, or due right now) still gives way to the host's event loop, so that a host
// whose loop only runs between waits (a browser page) keeps painting and taking keys while it
// is behind.
#pragma once

#include <optional>

#include "hosts/live/wall_clock.h"
#include "platform/emu_time.h"
#include "platform/timing.h"

namespace title1 {

// One frame period of the 70.086 Hz scan-out, in wall nanoseconds (14.268 ms).
constexpr WallNs framePeriodNs = toWholeNs(frameCompleteInstant(1) - frameCompleteInstant(0));

class Pacer {
  public:
    explicit Pacer(WallClock& clock) : clock_(clock) {}

    // Sets the anchor: emulated instant 0 is due now.
    void start();

    struct Release {
        WallNs due = 0;            // when the instant was due, after any anchor move
        WallNs at = 0;             // when the wait ended
        bool anchorMoved = false;  // the instant was more than a frame late
    };
    // Waits until the emulated instant `at` is due, or gives way once when it is due already.
    // Starts the anchor if start() was not called.
    Release waitFor(EmuTime at);

    // Wall time that has been given up by moving the anchor.
    WallNs anchorShift() const { return anchorShift_; }

  private:
    WallClock& clock_;
    std::optional<WallNs> anchor_;  // wall time of emulated instant 0
    WallNs anchorShift_ = 0;
};

}  // namespace title1
