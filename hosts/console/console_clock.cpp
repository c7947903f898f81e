#include "hosts/console/console_clock.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <timeapi.h>

#include <algorithm>

namespace title1 {
namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif

constexpr WallNs nsPerTimerUnit = 100;  // a waitable timer counts in 100 ns

}  // namespace

ConsoleClock::ConsoleClock(void* inputHandle, std::function<bool()> onInput)
    : input_(inputHandle), onInput_(std::move(onInput)) {
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
    if (timer_ == nullptr) {
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        periodRaised_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
}

ConsoleClock::~ConsoleClock() {
    if (timer_ != nullptr) CloseHandle(timer_);
    if (periodRaised_) timeEndPeriod(1);
}

void ConsoleClock::sleepUntil(WallNs t) {
    bool inputLive = input_ != nullptr;
    for (WallNs left = t - now(); left > 0; left = t - now()) {
        if (timer_ == nullptr) {
            // No timer at all: sleep in whole milliseconds, which the period set keeps short.
            if (inputLive && onInput_()) continue;
            Sleep(static_cast<DWORD>(std::max<WallNs>(left / 1'000'000, 1)));
            continue;
        }
        LARGE_INTEGER due{};
        due.QuadPart = -std::max<LONGLONG>(left / nsPerTimerUnit, 1);  // relative
        if (!SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
            steady_.sleepUntil(t);
            return;
        }
        const HANDLE handles[2] = {timer_, input_};
        const DWORD woken = WaitForMultipleObjects(inputLive ? 2 : 1, handles, FALSE, INFINITE);
        // An input handle that is signalled with nothing to read is not waited on again.
        if (woken == WAIT_OBJECT_0 + 1 && !onInput_()) inputLive = false;
        if (woken == WAIT_FAILED) {
            steady_.sleepUntil(t);
            return;
        }
    }
}

}  // namespace title1
