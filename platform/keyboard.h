// Key presses as the keyboard interrupt sees them: a set-1 make code and the shift-state byte at
// the moment of the press.
#pragma once

#include <cstdint>

namespace title1 {

namespace shift {
constexpr std::uint8_t rightShift = 0x01;
constexpr std::uint8_t leftShift = 0x02;
constexpr std::uint8_t ctrl = 0x04;
constexpr std::uint8_t alt = 0x08;
constexpr std::uint8_t scrollLock = 0x10;  // not part of a key definition
constexpr std::uint8_t numLock = 0x20;
constexpr std::uint8_t capsLock = 0x40;
constexpr std::uint8_t extended = 0x80;  // the key came after an E0h or E1h prefix
}  // namespace shift

namespace scan {
constexpr std::uint8_t esc = 1;
constexpr std::uint8_t enter = 28;  // the keypad Enter is the same code with the extended flag
constexpr std::uint8_t space = 57;
}  // namespace scan

struct KeyPress {
    std::uint8_t scan = 0;
    std::uint8_t shift = 0;
};

// The shift byte as a key definition compares it: either Shift counts as both, bit 4 never.
constexpr std::uint8_t comparableShift(std::uint8_t shift) {
    if (shift & (shift::leftShift | shift::rightShift))
        shift |= shift::leftShift | shift::rightShift;
    return static_cast<std::uint8_t>(shift & ~shift::scrollLock);
}

}  // namespace title1
