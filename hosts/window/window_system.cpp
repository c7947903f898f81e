#include "hosts/window/window_system.h"

#include <SDL_events.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <poll.h>
#include <wayland-client-core.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "hosts/window/display_loss.h"

namespace title1 {
namespace {

// Xlib's error handler is one for the whole process, so its state is too.
std::atomic<Window> watchedWindow{0};
std::atomic<bool> watchedWindowGone{false};
XErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    const bool aboutWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (aboutWindow && error->resourceid == watchedWindow.load()) {
        watchedWindowGone.store(true);
        return 0;
    }
    return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

WindowSystem::WindowSystem(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return;
    if (info.subsystem == SDL_SYSWM_X11) {
        x11Display_ = info.info.x11.display;
        x11Window_ = info.info.x11.window;
        fd_ = ConnectionNumber(info.info.x11.display);
        watchedWindow.store(info.info.x11.window);
        watchedWindowGone.store(false);
        previousHandler = XSetErrorHandler(onXError);
        watchX11Connection(info.info.x11.display);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    } else if (info.subsystem == SDL_SYSWM_WAYLAND) {
        waylandDisplay_ = info.info.wl.display;
        fd_ = wl_display_get_fd(info.info.wl.display);
    }
}

WindowSystem::~WindowSystem() {
    if (x11Display_ == nullptr) return;
    watchX11Connection(nullptr);
    // SDL_Quit may have put back the handler it found; only ours is taken away.
    const XErrorHandler current = XSetErrorHandler(previousHandler);
    if (current != onXError) XSetErrorHandler(current);
    previousHandler = nullptr;
    watchedWindow.store(0);
}

void WindowSystem::show(SDL_Window* window, WallNs now) {
    if (x11Display_ == nullptr) {
        SDL_ShowWindow(window);
        return;
    }
    // SDL learns of the map from the MapNotify its event loop reads, as it would after a map
    // by the window manager.
    askForMap(now);
}

void WindowSystem::askForMap(WallNs now) {
    Display* display = static_cast<Display*>(x11Display_);
    XMapRaised(display, x11Window_);
    XFlush(display);
    mapAskedAt_ = now;
}

void WindowSystem::remindMap(WallNs now) {
    // A request is lost only while a window manager starts, which takes seconds at most; a
    // manager that keeps the window unmapped on purpose is not asked without end.
    constexpr WallNs askAgainAfter = 1'000'000'000;
    constexpr int mostReminders = 5;
    if (!mapAskedAt_ || mapReminders_ == mostReminders || now - *mapAskedAt_ < askAgainAfter) {
        return;
    }
    askForMap(now);
    ++mapReminders_;
}

void WindowSystem::noteShown(SDL_Window* window) {
    if (!mapAskedAt_) return;
    mapAskedAt_.reset();
    Display* display = static_cast<Display*>(x11Display_);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    const bool managed =
        check != None &&
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &items, &after, &value) == Success &&
        items == 1;
    if (value != nullptr) XFree(value);
    if (!managed) SDL_SetWindowInputFocus(window);
}

bool WindowSystem::connectionLost() const {
    if (x11Display_ != nullptr) return x11ConnectionLost();
    return waylandDisplay_ != nullptr && wl_display_get_error(waylandDisplay_) != 0;
}

std::optional<std::string> WindowSystem::lossLine() const {
    if (x11Display_ != nullptr) {
        if (!x11ConnectionLost()) return std::nullopt;
        return x11LossLine(DisplayString(static_cast<Display*>(x11Display_)));
    }
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    return waylandLossLine(waylandDisplay_, socket != nullptr ? socket : "");
}

void WindowSystem::settle() const {
    // A lost connection has nothing left to answer.
    if (x11Display_ != nullptr && !x11ConnectionLost())
        XSync(static_cast<Display*>(x11Display_), False);
}

bool WindowSystem::waitReadable(WallClock& clock, WallNs until) const {
    const WallNs left = until - clock.now();
    if (left <= 0) return false;
    if (fd_ < 0) {
        clock.sleepUntil(until);
        return true;  // whatever came meanwhile
    }
    constexpr WallNs nsPerSecond = 1'000'000'000;
    const timespec timeout{static_cast<std::time_t>(left / nsPerSecond),
                           static_cast<long>(left % nsPerSecond)};
    pollfd connection{fd_, POLLIN, 0};
    const int ready = ::ppoll(&connection, 1, &timeout, nullptr);
    // A signal (SIGTERM) counts as something to read: SDL turns it into an event.
    return ready > 0 || (ready < 0 && errno == EINTR);
}

void WindowSystem::noteSystemMessage(const SDL_SysWMmsg* message) const {
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
    const XEvent& event = message->msg.x11.event;
    if (event.type == DestroyNotify && event.xdestroywindow.window == watchedWindow.load()) {
        watchedWindowGone.store(true);
    }
}

bool WindowSystem::readsKeys() const {
    return false;  // SDL's key events carry them, with its scancode and modifier state
}

void WindowSystem::takePresses(std::vector<LivePress>&) {}

bool WindowSystem::windowGone() const {
    return watchedWindowGone.load();
}

std::optional<bool> serverTakesDirectRendering(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    int opcode = 0;
    int event = 0;
    int error = 0;
    Display* display = info.info.x11.display;
    return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
           XQueryExtension(display, "DRI2", &opcode, &event, &error);
}

}  // namespace title1
