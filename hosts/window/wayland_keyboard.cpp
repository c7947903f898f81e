/*
 * Keeps the codes of the keys that are down in held_ and, beside them, an xkbcommon state that
 * follows both the key events and the compositor's modifier masks. key() feeds the two, arms the
 * repeat clock and returns a press; repeatsDue() makes the later presses from that clock. Both
 * take their modifiers from currentModifiers(), which joins the two sources. Without a keymap a
 * key going down still gives a press, but arms no repeat.
 */
#include "hosts/window/wayland_keyboard.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <string>

#include "hosts/window/wayland_keys.h"

namespace title1 {
namespace {

// xkbcommon numbers keys as X does: the evdev code plus 8.
constexpr std::uint32_t xkbKeycodeOffset = 8;
constexpr WallNs nsPerSecond = 1'000'000'000;
constexpr WallNs nsPerMs = 1'000'000;

}  // namespace

WaylandKeyboard::WaylandKeyboard() : context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

WaylandKeyboard::~WaylandKeyboard() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

// The old state and keymap go first, so a text that does not compile leaves both pointers null
// instead of an outdated keymap in force. held_ is not touched.
bool WaylandKeyboard::takeKeymap(std::string_view text) {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    state_ = nullptr;
    keymap_ = nullptr;
    if (context_ == nullptr) return false;
    // The compositor's text may end in its terminating zero.
    const std::string keymapText(text.substr(0, text.find('\0')));
    keymap_ = xkb_keymap_new_from_string(context_, keymapText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                         XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_ == nullptr) return false;
    state_ = xkb_state_new(keymap_);
    return state_ != nullptr;
}

// Keys already down on entry count as held for the modifiers, but make no press and do not repeat.
void WaylandKeyboard::enter(std::span<const std::uint32_t> held) {
    held_.assign(held.begin(), held.end());
    repeating_.reset();
}

void WaylandKeyboard::leave() {
    held_.clear();
    repeating_.reset();
    // The keys held are no longer this window's; the locks stay until the compositor says.
    if (state_ != nullptr) {
        // The zeros clear the depressed and latched masks; the effective layout is put back as the
        // locked one, so it outlasts the focus.
        xkb_state_update_mask(state_, 0, 0, xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                              0, 0, xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }
}

bool WaylandKeyboard::held(std::uint32_t code) const {
    return std::ranges::find(held_, code) != held_.end();
}

std::optional<WaylandKeyboard::Press> WaylandKeyboard::key(std::uint32_t code, bool pressed,
                                                           WallNs now) {
    // A lock key's press reports the lock's new state, though the keymap takes a lock off only
    // at the key's release.
    const HostModifiers locksBefore = currentModifiers();
    if (state_ != nullptr) {
        xkb_state_update_key(state_, code + xkbKeycodeOffset, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    }
    if (!pressed) {
        std::erase(held_, code);
        if (repeating_ == code) repeating_.reset();
        return std::nullopt;
    }
    if (!held(code)) held_.push_back(code);
    // A zero period must not arm the repeat, or the loop in repeatsDue() would never get past
    // `now`. The last repeating key pressed takes over; a key the keymap does not repeat leaves
    // the running repeat alone.
    if (keymap_ != nullptr && repeatPeriodNs_ > 0 &&
        xkb_keymap_key_repeats(keymap_, code + xkbKeycodeOffset) != 0) {
        repeating_ = code;
        nextRepeat_ = now + repeatDelayNs_;
    }
    HostModifiers mods = currentModifiers();
    mods.numLock = code == evdevNumLock ? !locksBefore.numLock : mods.numLock;
    mods.capsLock = code == evdevCapsLock ? !locksBefore.capsLock : mods.capsLock;
    return Press{code, mods, false, now};
}

void WaylandKeyboard::modifiers(std::uint32_t depressed, std::uint32_t latched,
                                std::uint32_t locked, std::uint32_t group) {
    if (state_ != nullptr) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void WaylandKeyboard::repeatInfo(std::int32_t ratePerSecond, std::int32_t delayMs) {
    // A rate of 25 gives 1,000,000,000 / 25 = 40,000,000 ns; zero or less ends a repeat under way.
    repeatPeriodNs_ = ratePerSecond > 0 ? nsPerSecond / ratePerSecond : 0;
    repeatDelayNs_ = std::max<std::int32_t>(delayMs, 0) * nsPerMs;
    if (repeatPeriodNs_ == 0) repeating_.reset();
}

std::optional<WallNs> WaylandKeyboard::nextRepeat() const {
    if (!repeating_) return std::nullopt;
    return nextRepeat_;
}

void WaylandKeyboard::repeatsDue(WallNs now, std::vector<Press>& presses) {
    // A late call owes several repeats, each stamped with its own due time: with a 600 ms delay
    // and a 40 ms period, a key pressed at 0 and asked about at 690 ms gives 600, 640 and 680, and
    // 720 is next.
    while (repeating_ && nextRepeat_ <= now) {
        presses.push_back(Press{*repeating_, currentModifiers(), true, nextRepeat_});
        nextRepeat_ += repeatPeriodNs_;
    }
}

HostModifiers WaylandKeyboard::currentModifiers() const {
    // xkbcommon answers -1 for a modifier name the keymap lacks, hence the test for more than 0.
    auto active = [this](const char* name) {
        return state_ != nullptr &&
               xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    HostModifiers mods;
    mods.leftShift = held(evdevLeftShift);
    mods.rightShift = held(evdevRightShift);
    // A Shift the keymap holds without either key down (a latch, sticky keys) counts as the left.
    if (!mods.leftShift && !mods.rightShift) mods.leftShift = active(XKB_MOD_NAME_SHIFT);
    mods.ctrl = held(evdevLeftCtrl) || held(evdevRightCtrl) || active(XKB_MOD_NAME_CTRL);
    mods.alt = held(evdevLeftAlt) || held(evdevRightAlt) || active(XKB_MOD_NAME_ALT);
    auto locked = [this](const char* name) {
        return state_ != nullptr &&
               xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_LOCKED) > 0;
    };
    mods.numLock = locked(XKB_MOD_NAME_NUM);
    mods.capsLock = locked(XKB_MOD_NAME_CAPS);
    return mods;
}

}  // namespace title1
