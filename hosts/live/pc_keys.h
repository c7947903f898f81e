// The PC keyboard as the live hosts see it: one table from a host's key identity (the USB HID
// usage ID, which SDL's scancodes equal, and the browser's KeyboardEvent.code name) to the key's
// set-1 make code, and the BIOS shift-state byte that goes with a press. Standard library only,
// so that every live host, with or without SDL, maps keys the same way.
//
// The table covers the 101/102-key PC keyboard and its three Windows keys. Pause, whose make
// sequence is E1 1D 45, is given as its last byte, 45h, with the extended flag that the E1 prefix
// sets, so that it cannot be mistaken for Num Lock (45h alone).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/keyboard.h"

namespace title1 {

struct PcKey {
    std::uint8_t usage;     // USB HID keyboard usage ID (page 7); SDL_Scancode values are these
    std::string_view code;  // KeyboardEvent.code ("Escape", "NumpadEnter", "KeyA", ...)
    std::uint8_t scan;      // set-1 make code, without its prefix
    bool extended;          // the make code comes after an E0h (or, for Pause, E1h) prefix
};

// Every key, in ascending usage order.
std::span<const PcKey> pcKeyTable();

// The key with that usage, code or set-1 make code (and prefix), or nullptr for a key the PC
// keyboard does not have.
const PcKey* pcKeyForUsage(int usage);
const PcKey* pcKeyForCode(std::string_view code);
const PcKey* pcKeyForMakeCode(std::uint8_t scan, bool extended);

// The host's modifier and lock state at the moment of a press, the key itself already applied
// (pressing Left Shift reports leftShift; pressing Num Lock reports the lock's new state).
struct HostModifiers {
    bool leftShift = false;
    bool rightShift = false;
    bool ctrl = false;
    bool alt = false;
    bool numLock = false;   // the lock is on
    bool capsLock = false;  // the lock is on
};

// The press as the keyboard interrupt sees it: make code and shift-state byte.
KeyPress toKeyPress(const PcKey& key, HostModifiers mods);

}  // namespace title1
