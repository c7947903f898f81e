/*
 * Covers the screen by moving and resizing the window directly, which is meant for a display
 * without a window manager, so windowManagerRuns() is to be asked first. The optional before_ is
 * both the place to go back to and the record of which state the window is in.
 */
#include "hosts/window/x11_fullscreen.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace title1 {

std::unique_ptr<X11Fullscreen> X11Fullscreen::forWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return std::unique_ptr<X11Fullscreen>(
        new X11Fullscreen(info.info.x11.display, info.info.x11.window));
}

bool x11WindowManagerRuns(void* opaqueDisplay) {
    Display* display = static_cast<Display*>(opaqueDisplay);
    // True asks only for an atom that exists already: None means that no client has named it on
    // this server, so the root cannot have the property.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    // A property of another type also gives Success, but with no items, so both are checked.
    const bool named =
        XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &items, &after, &value) == Success &&
        items == 1;
    if (value != nullptr) XFree(value);
    return named;
}

bool X11Fullscreen::windowManagerRuns() const {
    return x11WindowManagerRuns(display_);
}

bool X11Fullscreen::toggle() {
    Display* display = static_cast<Display*>(display_);
    if (before_) {
        XMoveResizeWindow(display, window_, before_->x, before_->y,
                          static_cast<unsigned>(before_->size.width),
                          static_cast<unsigned>(before_->size.height));
        before_.reset();
        XFlush(display);
        return false;
    }
    XWindowAttributes attributes;
    // Failing here leaves before_ empty, so covering() stays false.
    if (XGetWindowAttributes(display, window_, &attributes) == 0) return false;
    // Without a window manager the window's parent is the root, so its place is the screen's.
    before_ = Placement{attributes.x, attributes.y, {attributes.width, attributes.height}};
    Screen* screen = attributes.screen;
    XMoveResizeWindow(display, window_, 0, 0, static_cast<unsigned>(WidthOfScreen(screen)),
                      static_cast<unsigned>(HeightOfScreen(screen)));
    XRaiseWindow(display, window_);
    XFlush(display);
    return true;
}

}  // namespace title1
