// Waits on Windows, where Sleep and the C library's sleeps wake only on the system timer's tick
// (15.6 ms by default, longer than a frame period): a waitable timer of the thread's own, made
// high-resolution (Windows 10 1803 and later), or else with the system timer set to 1 ms for the
// life of the process (timeBeginPeriod, loaded only then). A wait that wakes early waits again
// for the rest, so every wait ends at its due time or later.
#pragma once

#include "hosts/live/wall_clock.h"

namespace title1 {

// The calling thread's waitable timer (a HANDLE), set to go off `left` ns from now (rounded up
// to the timer's 100 ns units); nullptr when none could be made or set.
void* armThreadTimer(WallNs left);

// Whether the waits use a high-resolution timer, or the system timer at 1 ms.
bool highResolutionTimer();

}  // namespace title1
