// The window under Wayland when no graphics processor draws it: a window of our own on the
// compositor's connection (xdg-shell), its picture in shared-memory buffers (wayland_presenter.h).
// SDL 2's Wayland window makes an OpenGL (EGL) surface for every window, drawn through or not,
// which loads Mesa and its CPU rasteriser with it; that alone is several times the memory of
// the rest of the show. Here nothing of OpenGL is loaded.
//
// What it does as SDL's window does: the title, server-side decorations where the compositor
// offers them (xdg-decoration; elsewhere the window has no frame of its own and is moved by
// dragging the picture), the minimum size
// of 320x240, F11 and Alt+Enter through the compositor's fullscreen, F12's shot, the compositor's
// close as the viewer's end, key presses with their repeats and the keymap's modifier and lock
// state (wayland_keyboard.h), and the outputs' scale for the buffers' device pixels. The show's
// pace is the live loop's: after each present the wait until just before the next frame is
// spent on the connection, taking keys in, as in sdl_window.h.
//
// The connection broken or the compositor gone ends the show at the next frame boundary, and
// displayLost() says how (display_loss.h); nothing here waits on a connection that is gone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "hosts/window/input_lead.h"
#include "hosts/window/shown_frame.h"
#include "hosts/window/wayland_keyboard.h"
#include "hosts/window/wayland_presenter.h"
#include "hosts/window/window_geometry.h"
#include "hosts/window/window_module.h"

struct wl_compositor;
struct wl_display;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;

namespace title1 {

class WaylandWindow final : public LiveWindow {
  public:
    struct NoCompositor {};  // none answers where WAYLAND_DISPLAY says
    struct Failed {
        std::string message;  // one line
    };
    using Opened = std::variant<std::unique_ptr<WaylandWindow>, NoCompositor, Failed>;

    // Connects, opens the window titled `title` and waits for the compositor's first configure.
    // F12 hands the frame on screen to `shots`, which outlives the window.
    static Opened open(const std::string& title, FrameSaver& shots);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    void prepare(const Frame& frame) override;
    bool present(const Frame& frame) override;
    bool pumpEvents(std::vector<LivePress>& presses) override;
    WallNs now() override { return steady_.now(); }
    void sleepUntil(WallNs t) override;
    WallNs processCpu() override { return steady_.processCpu(); }
    std::optional<std::string> displayLost() const override;

    // The protocol's events, from the listeners in wayland_window_events.cpp.
    struct Events;

  private:
    // In logical pixels. The compositor is told, and a smaller size it asks for is not taken
    // (a floating window resized by a command): the window stays this large.
    static constexpr PixelSize minimumSize{screenWidth, screenHeight * 6 / 5};
    struct Output {
        wl_output* output = nullptr;
        std::uint32_t name = 0;  // the registry's
        int scale = 1;
        PixelSize mode;        // current, in device pixels
        bool entered = false;  // the surface is on it
    };
    explicit WaylandWindow(FrameSaver& shots) : shots_(shots) {}
    bool bindGlobals();
    void listenToWindow();  // the surface's, xdg_surface's and toplevel's events
    bool makeWindow(const std::string& title);
    int scale() const;
    WaylandPresenter::SurfaceSize surfaceSize() const;
    void takeKeyPress(const WaylandKeyboard::Press& press);
    void toggleFullscreen();
    ShownFrame::Rows changedRows(const Frame& frame);
    // Reads and handles what the connection has, waiting for it at most until `until`.
    void dispatch(WallNs until);
    void waitForEvents(WallNs until);
    bool ended() const;

    SteadyWallClock steady_;
    FrameSaver& shots_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    xdg_wm_base* shell_ = nullptr;
    zxdg_decoration_manager_v1* decorations_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;  // only to move a window without decorations
    std::vector<Output> outputs_;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    zxdg_toplevel_decoration_v1* decoration_ = nullptr;
    std::unique_ptr<WaylandPresenter> presenter_;

    // The compositor's configure, taken when its xdg_surface configure ends it.
    PixelSize configuredSize_;  // 0x0: the window's own choice
    bool configuredFullscreen_ = false;
    bool configured_ = false;  // the first configure came: buffers may be attached
    PixelSize windowed_;       // logical size when not fullscreen
    PixelSize size_;           // logical size now
    bool fullscreen_ = false;
    int scale_ = 1;

    WaylandKeyboard keys_;
    std::vector<LivePress> pending_;
    bool viewerEnded_ = false;
    bool lost_ = false;

    ShownFrame shown_;
    std::optional<std::pair<std::int64_t, ShownFrame::Rows>> changed_;  // per frame index
    std::optional<std::int64_t> presenterDrew_;                         // the frame prepare() drew
    bool redrawAll_ = true;
    std::optional<WallNs> shownDue_;  // when the frame on screen was due
    InputLead inputLead_;
};

}  // namespace title1
