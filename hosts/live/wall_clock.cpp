#include "hosts/live/wall_clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace title1 {

WallNs SteadyWallClock::now() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

void SteadyWallClock::sleepUntil(WallNs t) {
    // sleep_until may wake early on some systems; go back to sleep for the rest.
    for (WallNs left = t - now(); left > 0; left = t - now()) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(left));
    }
}

WallNs SteadyWallClock::processCpu() {
    timespec cpu{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) != 0) return -1;
    return static_cast<WallNs>(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
}

}  // namespace title1
