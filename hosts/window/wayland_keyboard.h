// The Wayland keyboard as the show sees it: key presses with the modifier and lock state of that
// moment, and the presses a held key repeats. Wayland sends only each key's going down and up
// (as Linux input event codes) and, apart, the modifier state as the compositor's keymap works
// it out; repeating a held key is the client's own work, at the rate and delay the compositor
// gives. The keymap (xkbcommon) says which keys repeat and which modifiers are Num Lock and Caps
// Lock. A key press is applied to the state at once, so that a press reads the state after it
// (pressing Num Lock reports the lock's new state), as the compositor's modifiers event that
// follows will tell too. Which Shift is held comes from the keys, since modifiers do not tell the
// two apart. Free of the connection, so that it is tested with a keymap alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "hosts/live/pc_keys.h"
#include "hosts/live/wall_clock.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace title1 {

class WaylandKeyboard {
  public:
    struct Press {
        std::uint32_t code = 0;  // evdev
        HostModifiers mods;
        bool repeat = false;  // made by holding the key down
        WallNs at = 0;
    };

    WaylandKeyboard();
    ~WaylandKeyboard();
    WaylandKeyboard(const WaylandKeyboard&) = delete;
    WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

    // The compositor's keymap, as xkbcommon's text; false when it does not compile (then no lock
    // state is known and no key repeats).
    bool takeKeymap(std::string_view text);
    // The window got the keyboard with `held` down, or lost it.
    void enter(std::span<const std::uint32_t> held);
    void leave();
    // A key went down (`pressed`) or up at `now`; a key going down is a press.
    std::optional<Press> key(std::uint32_t code, bool pressed, WallNs now);
    // The compositor's modifier state (its keymap's masks).
    void modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                   std::uint32_t group);
    // Repeats a second (0: none) and the wait before the first, as the compositor asks.
    void repeatInfo(std::int32_t ratePerSecond, std::int32_t delayMs);

    // When the held key repeats next, if one does.
    std::optional<WallNs> nextRepeat() const;
    // Appends the repeats due by `now`.
    void repeatsDue(WallNs now, std::vector<Press>& presses);

  private:
    HostModifiers currentModifiers() const;
    bool held(std::uint32_t code) const;

    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    std::vector<std::uint32_t> held_;
    WallNs repeatPeriodNs_ = 40'000'000;  // 25 a second, until the compositor says
    WallNs repeatDelayNs_ = 600'000'000;
    std::optional<std::uint32_t> repeating_;
    WallNs nextRepeat_ = 0;
};

}  // namespace title1
