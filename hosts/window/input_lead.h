// How long before a frame boundary a window stops taking key presses in for the next frame:
// half again the longest recent frame's work (its emulation and present), so that it fits with
// room to spare, and at least 2 ms; on a machine too slow for that, at most a frame period, so
// that the presses go over right after the present.
#pragma once

#include <algorithm>
#include <optional>

#include "hosts/live/pacer.h"
#include "hosts/live/wall_clock.h"

namespace title1 {

class InputLead {
  public:
    static constexpr WallNs minimumNs = 2'000'000;

    WallNs lead() const {
        return std::clamp(frameWorkNs_ * 3 / 2 + minimumNs, minimumNs, framePeriodNs);
    }

    // The presses went to the PC for the next frame at `at`: its work starts.
    void inputClosed(WallNs at) { inputClosedAt_ = at; }

    // The frame's work since then ended at `at` (its present is next). The longest recent
    // work is forgotten slowly, so that one slow frame does not stay.
    void workEnded(WallNs at) {
        if (!inputClosedAt_) return;
        const WallNs work = at - *inputClosedAt_;
        inputClosedAt_.reset();
        frameWorkNs_ = std::max(work, frameWorkNs_ - frameWorkNs_ / 64);
    }

  private:
    std::optional<WallNs> inputClosedAt_;
    WallNs frameWorkNs_ = 0;
};

}  // namespace title1
