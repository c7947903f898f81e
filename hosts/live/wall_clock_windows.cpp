// The live hosts' wall clock on Windows: steady_clock (the performance counter) for the time,
// a waitable timer for the waits (windows_wait.h), GetProcessTimes for the CPU time.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>

#include "hosts/live/wall_clock.h"
#include "hosts/live/windows_wait.h"

namespace title1 {
namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif

constexpr WallNs nsPerFiletimeUnit = 100;

// The system timer at 1 ms, for a Windows without high-resolution timers; asked once and kept
// until the process ends, as the system takes it back then.
void askForOneMsSystemTimer() {
    static const bool asked = [] {
        using BeginPeriod = UINT(WINAPI*)(UINT);
        HMODULE winmm = LoadLibraryExW(L"winmm.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (winmm == nullptr) return false;
        const auto begin = reinterpret_cast<BeginPeriod>(
            reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod")));
        return begin != nullptr && begin(1) == 0;
    }();
    static_cast<void>(asked);
}

struct ThreadTimer {
    HANDLE handle = nullptr;
    bool highResolution = false;

    ThreadTimer() {
        handle = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
        highResolution = handle != nullptr;
        if (handle == nullptr) {
            askForOneMsSystemTimer();
            handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
    }
    ~ThreadTimer() {
        if (handle != nullptr) CloseHandle(handle);
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;
};

ThreadTimer& threadTimer() {
    thread_local ThreadTimer timer;
    return timer;
}

}  // namespace

bool highResolutionTimer() {
    return threadTimer().highResolution;
}

void* armThreadTimer(WallNs left) {
    ThreadTimer& timer = threadTimer();
    LARGE_INTEGER due;
    due.QuadPart = -((left + nsPerFiletimeUnit - 1) / nsPerFiletimeUnit);  // relative, never short
    if (timer.handle == nullptr ||
        !SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE)) {
        return nullptr;
    }
    return timer.handle;
}

WallNs SteadyWallClock::now() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

void SteadyWallClock::sleepUntil(WallNs t) {
    for (WallNs left = t - now(); left > 0; left = t - now()) {
        if (HANDLE timer = armThreadTimer(left)) {
            WaitForSingleObject(timer, INFINITE);
        } else {
            Sleep(static_cast<DWORD>(left / 1'000'000 + 1));
        }
    }
}

WallNs SteadyWallClock::processCpu() {
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return -1;
    auto units = [](const FILETIME& time) {
        return (static_cast<WallNs>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return (units(kernel) + units(user)) * nsPerFiletimeUnit;
}

}  // namespace title1
