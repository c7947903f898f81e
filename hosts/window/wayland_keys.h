// What a key of the Wayland keyboard means to the show. Wayland names a key by its Linux input
// event code (evdev), and those codes are, for every key of the PC keyboard's main block and
// keypad (1 to 88), the key's set-1 make code itself; the keys that came later (the E0h-prefixed
// ones, Pause, the Windows keys) have codes of their own. Pure, so that it is tested on its own.
#pragma once

#include <cstdint>
#include <optional>

#include "hosts/live/pc_keys.h"

namespace title1 {

// The PC key with that evdev code, or nullptr for a key the PC keyboard does not have.
const PcKey* pcKeyForEvdev(std::uint32_t code);

// What the window does with a key press.
enum class WindowKey {
    toVirtualPc,       // the press goes to the PC
    fullscreenToggle,  // F11, or Enter with Alt
    screenshot,        // F12
    none,              // not a key of the PC keyboard
};
WindowKey windowKeyForEvdev(std::uint32_t code, bool altHeld);

// The modifier and lock keys: the BIOS shift byte tells the two Shifts apart.
constexpr std::uint32_t evdevLeftCtrl = 29;
constexpr std::uint32_t evdevLeftShift = 42;
constexpr std::uint32_t evdevRightShift = 54;
constexpr std::uint32_t evdevLeftAlt = 56;
constexpr std::uint32_t evdevRightCtrl = 97;
constexpr std::uint32_t evdevRightAlt = 100;
constexpr std::uint32_t evdevCapsLock = 58;
constexpr std::uint32_t evdevNumLock = 69;

}  // namespace title1
