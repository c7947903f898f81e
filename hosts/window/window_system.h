// The window system under SDL's window (X11 or Wayland), for the two things SDL 2 does not do
// safely or cheaply by itself.
//
// Waiting: the host waits for events on the connection's own file descriptor and then drains
// SDL's queue with SDL_PollEvent. It never blocks in SDL_WaitEventTimeout: under X11 that arms a
// wakeup which, when an event is queued, sends a message to the window over a second X
// connection; destroying the window on the first can overtake it on a busy server, and the
// BadWindow error read back at SDL_Quit makes Xlib's default handler end the process with
// status 1.
//
// Showing: under X11 SDL_ShowWindow waits, with no timeout, until the window is mapped. A window
// manager that starts as the window is mapped can lose the request: the program would never get
// past that wait, deaf even to SIGTERM. So the window is mapped here without waiting, and asked
// for again while it has not been mapped.
//
// A window destroyed by another client (a tool, a crashed window manager): every request SDL
// still makes on it fails with BadWindow or BadDrawable, which Xlib's default handler would turn
// into exit(1). An error handler takes those errors about this window as its end, like a close;
// every other error goes on to the handler that was there before.
//
// On Windows (window_system_windows.cpp) the window is Win32's: waits take in the thread's
// message queue and end on a high-resolution timer, and the keys are read from the window's own
// messages, with their make codes and the keyboard's real state (windows_keys.h).
#pragma once

#include <SDL_video.h>

struct SDL_SysWMmsg;
struct wl_display;

#include <optional>
#include <string>

#include <vector>

#include "hosts/live/wall_clock.h"

namespace title1 {

struct LivePress;

class WindowSystem {
  public:
    // Watches `window`'s connection; installs the X error handler under X11. One at a time.
    explicit WindowSystem(SDL_Window* window);
    // Puts the error handler back, if SDL_Quit has not already; call after SDL_Quit.
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // Shows the window; under X11 without waiting for the map (see above).
    void show(SDL_Window* window, WallNs now);
    // Under X11, until the window is mapped: asks again for the map a second after the last
    // request, five times at most.
    void remindMap(WallNs now);
    // SDL saw the window mapped. With no window manager to give it the keyboard it takes the
    // focus itself, as SDL_ShowWindow does.
    void noteShown(SDL_Window* window);

    // Blocks until the connection has something to read, a signal arrives, or `until`.
    // Returns false at `until` with nothing new. Without a connection to watch, sleeps until
    // then and returns true: anything may have come.
    bool waitReadable(WallClock& clock, WallNs until) const;

    // An SDL_SYSWMEVENT's message: under X11 a DestroyNotify of the window ends it at once,
    // before any request on it fails. SDL passes these on once SDL_SYSWMEVENT is enabled.
    void noteSystemMessage(const SDL_SysWMmsg* message) const;
    // The window was destroyed by someone else.
    bool windowGone() const;
    // The connection to the display is lost (display_loss.h); cheap enough for every event check.
    bool connectionLost() const;
    // Then, the one line that says how; nothing while the connection is sound.
    std::optional<std::string> lossLine() const;

    // Whether the window system reads the key presses for the PC itself (Windows); SDL's key
    // events then serve only the window's own keys.
    bool readsKeys() const;
    // Then, the presses read since the last call, in order, appended to `presses`.
    void takePresses(std::vector<LivePress>& presses);

    // Waits until the server has answered every request made so far, so that the errors about
    // a destroyed window reach this handler. Call after SDL_DestroyWindow and before SDL_Quit,
    // which puts back the handler SDL found before it closes the connection.
    void settle() const;

  private:
    void askForMap(WallNs now);

    int fd_ = -1;
    void* x11Display_ = nullptr;
    wl_display* waylandDisplay_ = nullptr;
    unsigned long x11Window_ = 0;
    std::optional<WallNs> mapAskedAt_;  // while the X11 window is still to be mapped
    int mapReminders_ = 0;
#ifdef _WIN32
    std::vector<LivePress>* presses_ = nullptr;  // read by the window system itself
#endif
};

// Whether the display server of `window` lets a client render with a graphics processor of its
// own (X11: the DRI3 or DRI2 extension; a virtual framebuffer such as Xvfb has neither). nullopt
// where that cannot be asked (Wayland: every client renders itself). One round trip.
std::optional<bool> serverTakesDirectRendering(SDL_Window* window);

}  // namespace title1
