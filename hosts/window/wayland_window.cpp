#include "hosts/window/wayland_window.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "hosts/live/pacer.h"
#include "hosts/window/display_loss.h"
#include "hosts/window/wayland_keys.h"
#include "xdg-decoration-unstable-v1.h"
#include "xdg-shell.h"

namespace title1 {
namespace {}  // namespace

WaylandWindow::Opened WaylandWindow::open(const std::string& title, FrameSaver& shots) {
    std::unique_ptr<WaylandWindow> self(new WaylandWindow(shots));
    self->display_ = wl_display_connect(nullptr);
    if (self->display_ == nullptr) return NoCompositor{};
    const bool bound = self->bindGlobals();
    const bool made = bound && self->makeWindow(title);
    // The compositor gone (or its answer a protocol error) before the window was shown.
    self->lost_ = wl_display_get_error(self->display_) != 0;
    if (const auto lost = self->displayLost()) return Failed{*lost};
    if (!bound) {
        return Failed{"the Wayland compositor offers no windows (xdg-shell, wl_compositor 4)"};
    }
    if (!made) return Failed{"the Wayland compositor offers no shared-memory buffers (wl_shm)"};
    return self;
}

bool WaylandWindow::makeWindow(const std::string& title) {
    // The first size fits the first output's desktop, in logical pixels.
    std::optional<PixelSize> desktop;
    if (!outputs_.empty() && outputs_.front().mode.width > 0) {
        const Output& first = outputs_.front();
        desktop = PixelSize{first.mode.width / first.scale, first.mode.height / first.scale};
    }
    windowed_ = startWindowSize(desktop);
    size_ = windowed_;
    scale_ = scale();

    surface_ = wl_compositor_create_surface(compositor_);
    xdgSurface_ = xdg_wm_base_get_xdg_surface(shell_, surface_);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    listenToWindow();
    xdg_toplevel_set_title(toplevel_, title.c_str());
    xdg_toplevel_set_app_id(toplevel_, "title1");
    xdg_toplevel_set_min_size(toplevel_, minimumSize.width, minimumSize.height);
    if (decorations_ != nullptr) {
        decoration_ = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations_, toplevel_);
        zxdg_toplevel_decoration_v1_set_mode(decoration_,
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    presenter_ = WaylandPresenter::open(display_, surface_, [this] { return surfaceSize(); });
    if (presenter_ == nullptr) return false;
    // No buffer may be attached before the compositor's first configure.
    wl_surface_commit(surface_);
    while (!configured_) {
        if (wl_display_dispatch(display_) < 0) return false;
    }
    return true;
}

WaylandWindow::~WaylandWindow() {
    // Every call below only queues a request or frees the client's side: none waits for the
    // compositor, so a connection that is gone costs nothing.
    presenter_.reset();
    if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
    if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (decoration_ != nullptr) zxdg_toplevel_decoration_v1_destroy(decoration_);
    if (toplevel_ != nullptr) xdg_toplevel_destroy(toplevel_);
    if (xdgSurface_ != nullptr) xdg_surface_destroy(xdgSurface_);
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    for (const Output& output : outputs_) wl_output_destroy(output.output);
    if (decorations_ != nullptr) zxdg_decoration_manager_v1_destroy(decorations_);
    if (shell_ != nullptr) xdg_wm_base_destroy(shell_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (display_ != nullptr) {
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

int WaylandWindow::scale() const {
    // The outputs the window is on; before it is on any, every output, so that the first
    // picture is already fine enough for whichever it lands on.
    int most = 1;
    const bool onAny = std::ranges::any_of(outputs_, &Output::entered);
    for (const Output& output : outputs_) {
        if (output.entered || !onAny) most = std::max(most, output.scale);
    }
    return most;
}

WaylandPresenter::SurfaceSize WaylandWindow::surfaceSize() const {
    return {PixelSize{size_.width * scale_, size_.height * scale_}, scale_};
}

std::optional<std::string> WaylandWindow::displayLost() const {
    if (!lost_) return std::nullopt;
    const char* socket = std::getenv("WAYLAND_DISPLAY");
    const std::string name = socket != nullptr && *socket != '\0' ? socket : "wayland-0";
    return waylandLossLine(display_, name).value_or("lost the connection to the display " + name);
}

void WaylandWindow::takeKeyPress(const WaylandKeyboard::Press& press) {
    switch (windowKeyForEvdev(press.code, press.mods.alt)) {
        case WindowKey::fullscreenToggle:
            if (!press.repeat) toggleFullscreen();
            break;
        case WindowKey::screenshot:
            if (!press.repeat && shown_.frame()) shots_.save(*shown_.frame());
            break;
        case WindowKey::toVirtualPc:
            pending_.push_back({toKeyPress(*pcKeyForEvdev(press.code), press.mods), press.at});
            break;
        case WindowKey::none:
            break;
    }
}

void WaylandWindow::toggleFullscreen() {
    // The compositor decides; its configure brings the new size.
    if (fullscreen_) {
        xdg_toplevel_unset_fullscreen(toplevel_);
    } else {
        xdg_toplevel_set_fullscreen(toplevel_, nullptr);
    }
    wl_display_flush(display_);
}

ShownFrame::Rows WaylandWindow::changedRows(const Frame& frame) {
    // Worked out once for each frame, by prepare() or else by present().
    if (!changed_ || changed_->first != frame.index)
        changed_.emplace(frame.index, shown_.changedRows(frame));
    return changed_->second;
}

void WaylandWindow::prepare(const Frame& frame) {
    presenterDrew_.reset();
    if (ended() || presenter_->busy()) return;  // drawn at the present, if a buffer is free then
    const ShownFrame::Rows changed = changedRows(frame);
    if (redrawAll_ || !shown_.frame() || !changed.empty()) {
        presenter_->draw(frame, changed, redrawAll_ || !shown_.frame());
        redrawAll_ = false;
        presenterDrew_ = frame.index;
    }
}

bool WaylandWindow::present(const Frame& frame) {
    // A frame that came too late for a wait is due now.
    inputLead_.workEnded(now());
    if (!shownDue_) shownDue_ = now();
    const ShownFrame::Rows changed = changedRows(frame);
    changed_.reset();
    const bool drawn = presenterDrew_ == frame.index;
    presenterDrew_.reset();
    if (!drawn && !redrawAll_ && shown_.frame() && changed.empty()) {
        shown_.take(frame, changed);  // the same picture; the frame's other figures may differ
        return true;
    }
    // The compositor holds both buffers (a window it does not show): this frame is dropped,
    // and the next one drawn carries its rows too.
    if (ended() || presenter_->busy()) return false;
    // A configure since prepare() (a new size) wants the whole window drawn anew.
    if (!drawn || redrawAll_) presenter_->draw(frame, changed, redrawAll_ || !shown_.frame());
    redrawAll_ = false;
    presenter_->send();
    shown_.take(frame, changed);
    return true;
}

bool WaylandWindow::pumpEvents(std::vector<LivePress>& presses) {
    // Keys are taken in until just before the next frame is worked out, so that a press shows
    // in the frame after the one on screen (sdl_window.h).
    if (shownDue_) {
        const WallNs inputClosesAt = *shownDue_ + framePeriodNs - inputLead_.lead();
        shownDue_.reset();
        waitForEvents(inputClosesAt);
    } else {
        dispatch(now());
    }
    presses.insert(presses.end(), pending_.begin(), pending_.end());
    pending_.clear();
    inputLead_.inputClosed(now());
    return !ended();
}

bool WaylandWindow::ended() const {
    return viewerEnded_ || lost_;
}

void WaylandWindow::waitForEvents(WallNs until) {
    dispatch(now());
    while (!ended() && now() < until) dispatch(until);
}

void WaylandWindow::dispatch(WallNs until) {
    if (lost_) return;
    // libwayland's way of reading without its own blocking wait: announce the read, flush the
    // requests, wait for the socket, then read and dispatch what came.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            lost_ = true;
            return;
        }
    }
    // A connection closed by the compositor fails the flush (EPIPE) without a word: reading
    // what is left tells why (a protocol error's message, or the end of the connection).
    if (wl_display_flush(display_) < 0 && errno != EAGAIN && errno != EPIPE) {
        wl_display_cancel_read(display_);
        lost_ = true;
        return;
    }
    // A held key's next repeat ends the wait too.
    WallNs wakeAt = until;
    if (const auto repeat = keys_.nextRepeat()) wakeAt = std::min(wakeAt, *repeat);
    constexpr WallNs nsPerSecond = 1'000'000'000;
    const WallNs left = std::max<WallNs>(0, wakeAt - now());
    const timespec timeout{static_cast<std::time_t>(left / nsPerSecond),
                           static_cast<long>(left % nsPerSecond)};
    pollfd connection{wl_display_get_fd(display_), POLLIN, 0};
    // A signal (SIGTERM) ends the wait early: the program's handler has noted it.
    if (::ppoll(&connection, 1, &timeout, nullptr) > 0) {
        if (wl_display_read_events(display_) < 0) lost_ = true;
    } else {
        wl_display_cancel_read(display_);
    }
    if (!lost_ && wl_display_dispatch_pending(display_) < 0) lost_ = true;
    if (lost_) return;
    const int scale = this->scale();
    if (scale != scale_) {
        scale_ = scale;
        redrawAll_ = true;
    }
    std::vector<WaylandKeyboard::Press> repeats;
    keys_.repeatsDue(now(), repeats);
    for (const WaylandKeyboard::Press& press : repeats) takeKeyPress(press);
}

void WaylandWindow::sleepUntil(WallNs t) {
    // Only the frame's present is left before the next wait: events that come meanwhile are
    // taken in right after it, still in time for the same frame boundary.
    inputLead_.workEnded(now());
    shownDue_ = t;
    steady_.sleepUntil(t);
}

}  // namespace title1
