// The window system under SDL's window on Windows (window_system.h): no connection that can be
// lost, no error handler; the waits take in the thread's message queue, and the keys for the PC
// come from the window's own key messages, read the moment SDL takes them from the queue, when
// GetKeyState tells the keyboard's state as of that message.
#include <SDL_system.h>
#include <SDL_syswm.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "hosts/live/live_session.h"
#include "hosts/live/windows_wait.h"
#include "hosts/window/window_system.h"
#include "hosts/window/windows_keys.h"

namespace title1 {
namespace {

bool held(int virtualKey) {
    return (GetKeyState(virtualKey) & 0x8000) != 0;
}

bool locked(int virtualKey) {
    return (GetKeyState(virtualKey) & 0x0001) != 0;
}

// The keyboard's state as of the message being read, the key itself applied.
HostModifiers keyboardState() {
    HostModifiers state;
    state.leftShift = held(VK_LSHIFT);
    state.rightShift = held(VK_RSHIFT);
    state.ctrl = held(VK_CONTROL);
    state.alt = held(VK_MENU);
    state.numLock = locked(VK_NUMLOCK);
    state.capsLock = locked(VK_CAPITAL);
    return state;
}

// SDL calls this for every message it takes from the queue, before it is dispatched.
void SDLCALL onMessage(void* userdata, void*, unsigned int message, Uint64 wParam, Sint64 lParam) {
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return;
    const WindowsKeyDown key{static_cast<std::uint16_t>(wParam),
                             static_cast<std::uint32_t>(lParam)};
    if (const auto press = pcPressFromWindowsKey(key, keyboardState())) {
        // The message's time is the tick count's, in whole milliseconds: how long ago it came.
        const DWORD agoMs = GetTickCount() - static_cast<DWORD>(GetMessageTime());
        const WallNs now = SteadyWallClock().now();
        const WallNs came = agoMs < 1000 ? now - static_cast<WallNs>(agoMs) * 1'000'000 : now;
        static_cast<std::vector<LivePress>*>(userdata)->push_back({*press, came});
    }
}

}  // namespace

WindowSystem::WindowSystem(SDL_Window*) : presses_(new std::vector<LivePress>) {
    SDL_SetWindowsMessageHook(onMessage, presses_);
}

WindowSystem::~WindowSystem() {
    SDL_SetWindowsMessageHook(nullptr, nullptr);
    delete presses_;
}

void WindowSystem::show(SDL_Window* window, WallNs) {
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

void WindowSystem::askForMap(WallNs) {}
void WindowSystem::remindMap(WallNs) {}
void WindowSystem::noteShown(SDL_Window*) {}

bool WindowSystem::waitReadable(WallClock& clock, WallNs until) const {
    const WallNs left = until - clock.now();
    if (left <= 0) return false;
    HANDLE timer = static_cast<HANDLE>(armThreadTimer(left));
    if (timer == nullptr) {
        clock.sleepUntil(until);
        return true;  // whatever came meanwhile
    }
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0 + 1) {
        CancelWaitableTimer(timer);
        return true;
    }
    // The timer may go off a little early: the caller drains and waits again for the rest.
    return clock.now() < until;
}

void WindowSystem::noteSystemMessage(const SDL_SysWMmsg*) const {}

bool WindowSystem::readsKeys() const {
    return true;
}

void WindowSystem::takePresses(std::vector<LivePress>& presses) {
    presses.insert(presses.end(), presses_->begin(), presses_->end());
    presses_->clear();
}

bool WindowSystem::windowGone() const {
    return false;  // another process cannot destroy a Win32 window; a close is SDL_QUIT
}

bool WindowSystem::connectionLost() const {
    return false;
}

std::optional<std::string> WindowSystem::lossLine() const {
    return std::nullopt;
}

void WindowSystem::settle() const {}

std::optional<bool> serverTakesDirectRendering(SDL_Window*) {
    return std::nullopt;
}

}  // namespace title1
