// What the compositor tells the window: the listeners of its globals, surface, toplevel, seat,
// keyboard and pointer, each a few lines on the window's state.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "hosts/window/wayland_window.h"
#include "xdg-decoration-unstable-v1.h"
#include "xdg-shell.h"

namespace title1 {
namespace {

// Every listener here is registered with the window itself as its data, so the cast holds only
// while the window stays alive at the same address; its copy operations are deleted for good
// measure.
WaylandWindow* windowOf(void* data) {
    return static_cast<WaylandWindow*>(data);
}

}  // namespace

// The listeners' bodies, with the window's members at hand.
struct WaylandWindow::Events {
    // Called once per global: for those already there during the first roundtrip of bindGlobals(),
    // for later ones during whatever dispatch brings them. A global that matches no branch stays
    // unbound and sends nothing.
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        WaylandWindow& w = *windowOf(data);
        // Binding above the advertised version is a protocol error that ends the connection, and
        // binding above `most` could bring events the listeners have no handler for. A seat
        // advertised at 8 is bound at 5, one at 3 stays at 3.
        auto bind = [&](const wl_interface& kind, std::uint32_t most) {
            return wl_registry_bind(registry, name, &kind, std::min(version, most));
        };
        // An older compositor global is passed over, which leaves compositor_ null and makes
        // bindGlobals() return false.
        if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4) {
            w.compositor_ = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
        } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
            w.shell_ = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(w.shell_, &shellListener, &w);
        } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
            w.decorations_ = static_cast<zxdg_decoration_manager_v1*>(
                bind(zxdg_decoration_manager_v1_interface, 1));
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && w.seat_ == nullptr) {
            // Only the first seat is taken: a second would replace seat_ while keyboard_ and
            // pointer_ still belonged to the first. The listener goes on before control returns to
            // the dispatch, so the first capabilities event is not dropped.
            w.seat_ = static_cast<wl_seat*>(bind(wl_seat_interface, 5));
            wl_seat_add_listener(w.seat_, &seatListener, &w);
        } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
            auto* output = static_cast<wl_output*>(bind(wl_output_interface, 2));
            // The registry's name is kept because a removal reports nothing else. The scale stays
            // 1 until outputScale() hears otherwise.
            w.outputs_.push_back(Output{output, name, 1, {}, false});
            wl_output_add_listener(output, &outputListener, &w);
        }
    }
    // Runs for the removal of any global, not just outputs; a name that no output carries erases
    // nothing. The proxy is destroyed inside the predicate, while its entry still exists.
    static void globalRemoved(void* data, wl_registry* /*registry*/, std::uint32_t name) {
        WaylandWindow& w = *windowOf(data);
        std::erase_if(w.outputs_, [&](const Output& output) {
            if (output.name != name) return false;
            wl_output_destroy(output.output);
            return true;
        });
        w.redrawAll_ = true;  // the scale may have changed
    }
    static constexpr wl_registry_listener registryListener{global, globalRemoved};

    static void ping(void* /*data*/, xdg_wm_base* shell, std::uint32_t serial) {
        xdg_wm_base_pong(shell, serial);
    }
    static constexpr xdg_wm_base_listener shellListener{ping};

    // Null for an output no longer in the list, so callers check first. The pointer reaches into
    // outputs_ and is good only until an output is added or removed; use it within the one event.
    static Output* outputOf(WaylandWindow& w, wl_output* output) {
        const auto at = std::ranges::find(w.outputs_, output, &Output::output);
        return at != w.outputs_.end() ? &*at : nullptr;
    }
    static void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {
    }
    static void outputMode(void* data, wl_output* output, std::uint32_t flags, std::int32_t width,
                           std::int32_t height, std::int32_t /*refresh*/) {
        Output* known = outputOf(*windowOf(data), output);
        // An output may list several modes, and only the one flagged current is kept.
        if (known != nullptr && (flags & WL_OUTPUT_MODE_CURRENT) != 0)
            known->mode = {width, height};
    }
    static void outputDone(void* /*data*/, wl_output* /*output*/) {}
    static void outputScale(void* data, wl_output* output, std::int32_t scale) {
        Output* known = outputOf(*windowOf(data), output);
        if (known != nullptr) known->scale = std::max(1, scale);
    }
    static void outputName(void*, wl_output*, const char*) {}
    // The last two entries, name and description, share one handler as their signatures match.
    // Events that need no action still get an empty function, because libwayland aborts when an
    // event arrives for a null entry.
    static constexpr wl_output_listener outputListener{outputGeometry, outputMode, outputDone,
                                                       outputScale,    outputName, outputName};

    static void surfaceEnter(void* data, wl_surface* /*surface*/, wl_output* output) {
        // The flag is per output because a window lying across two screens has entered both at
        // once.
        if (Output* known = outputOf(*windowOf(data), output)) known->entered = true;
    }
    static void surfaceLeave(void* data, wl_surface* /*surface*/, wl_output* output) {
        if (Output* known = outputOf(*windowOf(data), output)) known->entered = false;
    }
    static constexpr wl_surface_listener surfaceListener{surfaceEnter, surfaceLeave};

    // Nothing is applied here: the size and state wait in the configured members until
    // surfaceConfigure() ends the sequence, so a half-told configure never reaches size_.
    static void toplevelConfigure(void* data, xdg_toplevel* /*toplevel*/, std::int32_t width,
                                  std::int32_t height, wl_array* states) {
        WaylandWindow& w = *windowOf(data);
        w.configuredSize_ = {width, height};
        // Each configure carries the full list of states, so fullscreen is cleared first; its
        // absence from the list is how leaving fullscreen shows.
        w.configuredFullscreen_ = false;
        const auto* state = static_cast<const std::uint32_t*>(states->data);
        // The array's size is in bytes: 12 bytes are three states.
        for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
            if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) w.configuredFullscreen_ = true;
        }
    }
    static void toplevelClose(void* data, xdg_toplevel* /*toplevel*/) {
        // Only a flag is set, as destroying the window inside its own listener would pull the
        // objects from under the dispatch.
        windowOf(data)->viewerEnded_ = true;
    }
    static void toplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
    static void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
    static constexpr xdg_toplevel_listener toplevelListener{toplevelConfigure, toplevelClose,
                                                            toplevelBounds, toplevelCapabilities};

    // Turns the gathered configure into the window's present size. For a floating window, 200x100
    // becomes 320x240 in both windowed_ and size_. Fullscreen at 1920x1080 changes size_ alone, so
    // a later 0x0 without fullscreen brings the old windowed_ size back.
    static void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
        WaylandWindow& w = *windowOf(data);
        // The acknowledgement has to precede the commit that answers this configure, so it is sent
        // before any drawing can follow.
        xdg_surface_ack_configure(surface, serial);
        w.fullscreen_ = w.configuredFullscreen_;
        // Zero in either dimension counts as no size given, and windowed_ is used whole rather
        // than mixed with the other dimension.
        const bool sized = w.configuredSize_.width > 0 && w.configuredSize_.height > 0;
        const PixelSize asked{std::max(w.configuredSize_.width, minimumSize.width),
                              std::max(w.configuredSize_.height, minimumSize.height)};
        if (sized && !w.fullscreen_) w.windowed_ = asked;
        w.size_ = sized ? asked : w.windowed_;
        w.configured_ = true;
        // Set even when the size is unchanged, so the next picture is drawn in full after every
        // configure.
        w.redrawAll_ = true;
    }
    static constexpr xdg_surface_listener xdgSurfaceListener{surfaceConfigure};

    // May come again as devices are plugged in or removed, so each branch also checks whether the
    // object already exists. The first call comes after the initial globals have all been
    // announced, so decorations_ is settled whichever order they came in.
    static void seatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
        WaylandWindow& w = *windowOf(data);
        // Without the compositor's decorations there is no title bar to drag: the picture is.
        const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
        if (pointer && w.pointer_ == nullptr && w.decorations_ == nullptr) {
            w.pointer_ = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(w.pointer_, &pointerListener, &w);
        } else if (!pointer && w.pointer_ != nullptr) {
            wl_pointer_destroy(w.pointer_);
            w.pointer_ = nullptr;
        }
        const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
        if (keyboard && w.keyboard_ == nullptr) {
            w.keyboard_ = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(w.keyboard_, &keyboardListener, &w);
        } else if (!keyboard && w.keyboard_ != nullptr) {
            wl_keyboard_destroy(w.keyboard_);
            w.keyboard_ = nullptr;
            // No leave event can come from a destroyed keyboard, so the key state is told here, as
            // keyboardLeave() would do.
            w.keys_.leave();
        }
    }
    static void seatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener seatListener{seatCapabilities, seatName};

    static void button(void* data, wl_pointer* /*pointer*/, std::uint32_t serial,
                       std::uint32_t /*timeMs*/, std::uint32_t button, std::uint32_t state) {
        constexpr std::uint32_t leftButton = 0x110;  // BTN_LEFT
        WaylandWindow& w = *windowOf(data);
        if (button == leftButton && state == WL_POINTER_BUTTON_STATE_PRESSED && !w.fullscreen_) {
            // The compositor accepts an interactive move only with the serial of the press that
            // began it; from then on it moves the window itself, so motion() has nothing to do.
            xdg_toplevel_move(w.toplevel_, w.seat_, serial);
        }
    }
    static void pointerEnter(void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t,
                             wl_fixed_t) {}
    static void pointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
    static void motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
    static void axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void pointerFrame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, std::uint32_t) {}
    static void axisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void axisSteps(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
    static constexpr wl_pointer_listener pointerListener{
        pointerEnter, pointerLeave, motion,   button,    axis,
        pointerFrame, axisSource,   axisStop, axisSteps, axisSteps};

    // The descriptor belongs to the receiver, so it is closed on every path, also for an unknown
    // format or a failed mapping. The mapping ends right after takeKeymap(), which must therefore
    // keep no pointer into the text.
    static void keymap(void* data, wl_keyboard* /*keyboard*/, std::uint32_t format, int fd,
                       std::uint32_t size) {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
            void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (text != MAP_FAILED) {
                windowOf(data)->keys_.takeKeymap({static_cast<const char*>(text), size});
                munmap(text, size);
            }
        }
        close(fd);
    }
    static void keyboardEnter(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                              wl_surface* /*surface*/, wl_array* keys) {
        const auto* held = static_cast<const std::uint32_t*>(keys->data);
        // Keys already down when focus arrives are handed over as a set and not as presses. The
        // count again comes from bytes: 8 bytes are two keys.
        windowOf(data)->keys_.enter({held, keys->size / sizeof *held});
    }
    static void keyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
        windowOf(data)->keys_.leave();
    }
    static void key(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                    std::uint32_t /*timeMs*/, std::uint32_t code, std::uint32_t state) {
        WaylandWindow& w = *windowOf(data);
        // The time is the window's own clock, not the event's timestamp, whose starting point is
        // undefined. An empty result means there is no press to pass on.
        const auto press = w.keys_.key(code, state == WL_KEYBOARD_KEY_STATE_PRESSED, w.now());
        if (press) w.takeKeyPress(*press);
    }
    static void modifiers(void* data, wl_keyboard* /*keyboard*/, std::uint32_t /*serial*/,
                          std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                          std::uint32_t group) {
        windowOf(data)->keys_.modifiers(depressed, latched, locked, group);
    }
    static void repeatInfo(void* data, wl_keyboard* /*keyboard*/, std::int32_t rate,
                           std::int32_t delayMs) {
        windowOf(data)->keys_.repeatInfo(rate, delayMs);
    }
    static constexpr wl_keyboard_listener keyboardListener{keymap, keyboardEnter, keyboardLeave,
                                                           key,    modifiers,     repeatInfo};
};

// Needs display_ connected. The first roundtrip runs global() for what exists; the second waits
// for the answers to the binds made in it. Only the compositor and the shell are required:
// decorations, seat and outputs may be missing.
bool WaylandWindow::bindGlobals() {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &Events::registryListener, this);
    // The globals, then what they tell at once (the outputs' modes and scales, the seat's
    // keyboard).
    if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) return false;
    return compositor_ != nullptr && shell_ != nullptr;
}

// The three objects must exist already, and this must run before events are next dispatched:
// libwayland drops events for an object without a listener, and a lost first configure would leave
// configured_ false.
void WaylandWindow::listenToWindow() {
    wl_surface_add_listener(surface_, &Events::surfaceListener, this);
    xdg_surface_add_listener(xdgSurface_, &Events::xdgSurfaceListener, this);
    xdg_toplevel_add_listener(toplevel_, &Events::toplevelListener, this);
}

}  // namespace title1
