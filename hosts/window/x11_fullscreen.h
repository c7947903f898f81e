// Fullscreen on an X server with no window manager. SDL 2 asks for fullscreen through the window
// manager (_NET_WM_STATE); with none to answer, the X window keeps its size while SDL takes the
// screen's size for the window's own, so the picture was drawn for a size the window never had,
// and SDL's wait for the answer gave up a fifth of a second. Without a window manager a client may
// place its own window, so here the window is simply moved over the whole screen, and back to where
// it was. SDL learns the size that results from the ConfigureNotify the server sends, as it would
// after a resize by hand: the picture is drawn only for the size the window really has.
#pragma once

#include <memory>
#include <optional>

#include "hosts/window/window_geometry.h"

struct SDL_Window;

namespace title1 {

// Whether a window manager runs on the X display `display` (a Display*): a compliant one names
// its check window on the root. One round trip.
bool x11WindowManagerRuns(void* display);

class X11Fullscreen {
  public:
    // nullptr unless `window` is an X11 window.
    static std::unique_ptr<X11Fullscreen> forWindow(SDL_Window* window);

    // Whether a window manager runs on the display (then SDL's own fullscreen is the one to
    // use). One round trip.
    bool windowManagerRuns() const;

    // Covers the whole screen with the window, or puts it back where it was. Never waits for
    // the server. Returns whether the window is now to cover the screen.
    bool toggle();
    // Whether toggle() has the window covering the screen.
    bool covering() const { return before_.has_value(); }

  private:
    X11Fullscreen(void* display, unsigned long window) : display_(display), window_(window) {}
    void* display_;
    unsigned long window_;
    struct Placement {
        int x = 0;
        int y = 0;
        PixelSize size;
    };
    std::optional<Placement> before_;  // where the window was, while it covers the screen
};

}  // namespace title1
