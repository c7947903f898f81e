// The display lost under a window: the X server or XWayland gone, the client killed by the
// server (XKillClient, what a window manager's "kill" does), the Wayland compositor gone or the
// connection broken. It is not the viewer's choice, so it ends the show with its own line and
// status 1, and never by the window system library's own exit.
//
// Xlib reports a lost connection to one handler for the whole process and calls exit(1) as soon
// as that handler returns. Since libX11 1.7 the exit is the connection's own handler too
// (XSetIOErrorExitHandler), and one that returns leaves the connection marked dead: every later
// call on it returns at once. So the loss of the window's own connection only notes it; the
// window ends the show at the next frame boundary, and the program ends the ordinary way, its
// outputs left uncommitted, their temporaries removed, the encoder ended and its figures printed.
// A connection the handler does not know (one a library made behind SDL's back) cannot be
// returned from: there the handler writes the line and has the program end at once, through the
// stop actions the program set (EndAtOnce), as a second stop signal would.
//
// Under Wayland, SDL turns a broken connection into a quit event; the connection's error says
// it was no quit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name of Display
struct wl_display;

namespace title1 {

// Installs the process's handler for lost X connections, before SDL opens one. `program` starts
// the line it writes; `endAtOnce` is the program's EndAtOnce (window_module.h), which does not
// return. A later call only changes the two.
void watchForDisplayLoss(std::string_view program, void (*endAtOnce)(const char* line));

// The window's X connection: its loss ends the show the ordinary way. nullptr forgets it.
void watchX11Connection(_XDisplay* display);
// A second connection to the same display, of the window's own making (the one its pictures
// are sent on): its loss counts as the window's. nullptr forgets it.
void watchX11SideConnection(_XDisplay* display);
// Whether the watched X connection, or its side connection, has been lost.
bool x11ConnectionLost();

// The line for the lost X connection to `displayName`: "the display closed the window" when
// the server the window was connected to still takes connections on its local socket (it
// closed this one: a kill), else "lost the connection to the display NAME".
std::string x11LossLine(std::string_view displayName);

// The line for a broken Wayland connection, nothing while it is sound. `socketName` is the
// display's name (WAYLAND_DISPLAY).
std::optional<std::string> waylandLossLine(wl_display* display, std::string_view socketName);

// The path of the local socket of the X display `displayName` (":N", ":N.S", "unix:N"), or
// nothing for a display reached over the network.
std::optional<std::string> localXSocket(std::string_view displayName);

}  // namespace title1
