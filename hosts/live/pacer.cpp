/*
 * Maps emulated instants to wall time through one movable anchor, and waits for them.
 */
#include "hosts/live/pacer.h"

namespace title1 {

void Pacer::start() {
    anchor_ = clock_.now();
    anchorShift_ = 0;
}

Pacer::Release Pacer::waitFor(EmuTime at) {
    if (!anchor_) start();
    Release release;
    release.due = *anchor_ + toWholeNs(at);
    WallNs now = clock_.now();
    if (now < release.due) {
        clock_.sleepUntil(release.due);
        now = clock_.now();
    } else {
        // Lateness of up to one frame leaves the anchor alone, so the following frames can catch
        // up by waiting less.
        if (now - release.due > framePeriodNs) {
            const WallNs late = now - release.due;
            *anchor_ += late;
            anchorShift_ += late;
            release.due = now;
            release.anchorMoved = true;
        }
        clock_.giveWay();
    }
    release.at = now;
    return release;
}

}  // namespace title1
