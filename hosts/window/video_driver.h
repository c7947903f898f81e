// What the window host makes of the drivers SDL chose.
//
// Whether SDL's choice of video driver means there is no display to show the window on. SDL 2
// quietly falls back to its invisible offscreen driver when it finds no display, so a run would
// go on unseen; the offscreen and dummy drivers count as a display only when the user asked for
// them by name in SDL_VIDEODRIVER (a comma-separated list).
#pragma once

#include <optional>
#include <string_view>

namespace title1 {

bool isNoDisplayDriver(std::string_view chosen, std::optional<std::string_view> requested);

// Whether a Wayland compositor cannot be reached: no XDG_RUNTIME_DIR for its socket, and no
// absolute socket path in WAYLAND_DISPLAY. Trying then only makes libwayland print an error line
// of its own, so SDL is not let try.
bool waylandUnreachable(std::optional<std::string_view> xdgRuntimeDir,
                        std::optional<std::string_view> waylandDisplay);

// Whether SDL would take Wayland for the window: SDL_VIDEODRIVER naming it first, or, unset, no
// X display named and a Wayland one reachable (SDL 2 takes X11 when both are named). Where it
// would and no graphics processor may draw, the window is the one of our own (wayland_window.h).
bool sdlWouldTakeWayland(std::optional<std::string_view> videoDriver,
                         std::optional<std::string_view> x11Display,
                         std::optional<std::string_view> waylandDisplay,
                         std::optional<std::string_view> xdgRuntimeDir);

// Whether drawing is to try a graphics processor: when the user named a render driver
// (SDL_RENDER_DRIVER), or when a GPU render node opens and the display server lets its clients
// render with it (`serverDirect`: X11's DRI3 or DRI2; nullopt where the server is not asked, as
// under Wayland). Elsewhere, a virtual framebuffer such as Xvfb or a machine without a graphics
// processor, OpenGL would run on the CPU: loading it alone costs about a tenth of a second of
// processor time and some 70 MiB, and its scaling more than the window's own CPU scaler.
bool worthTryingGpu(bool renderDriverNamed, bool renderNodeOpens, std::optional<bool> serverDirect);

// Whether one of the kernel's GPU render nodes (/dev/dri/renderD*) can be opened.
bool gpuRenderNodeOpens();

// Whether an OpenGL renderer string names a rasteriser that runs on the CPU (as under Xvfb or in
// a virtual machine). Scaling there costs far more processor time than SDL's software renderer
// with the window's own CPU scaler, so the window uses that instead.
bool isCpuRasteriser(std::string_view glRenderer);

}  // namespace title1
