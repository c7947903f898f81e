// Key presses as a Windows console reports them (a KEY_EVENT_RECORD from ReadConsoleInputW),
// mapped into the PC keyboard's set-1 make code and BIOS shift byte. The console gives the key's
// own make code and its E0 flag (ENHANCED_KEY), so the mapping needs no layout: the same make
// codes reach the virtual PC as from the window and the browser. Pure, and built on every
// platform, so that the table is tested wherever the tests run.
//
// The console names one Shift for both keys; which one was held is taken from the key itself
// when it is a Shift key, else from the caller (GetKeyState), else Left Shift: a key definition
// counts either Shift as both, so only a trace can tell.
#pragma once

#include <cstdint>
#include <optional>

#include "hosts/live/pc_keys.h"
#include "platform/keyboard.h"

namespace title1 {

// dwControlKeyState's bits, as the console documents them.
namespace console {
constexpr std::uint32_t rightAltPressed = 0x0001;
constexpr std::uint32_t leftAltPressed = 0x0002;
constexpr std::uint32_t rightCtrlPressed = 0x0004;
constexpr std::uint32_t leftCtrlPressed = 0x0008;
constexpr std::uint32_t shiftPressed = 0x0010;
constexpr std::uint32_t numLockOn = 0x0020;
constexpr std::uint32_t scrollLockOn = 0x0040;
constexpr std::uint32_t capsLockOn = 0x0080;
constexpr std::uint32_t enhancedKey = 0x0100;
}  // namespace console

// The fields of a KEY_EVENT_RECORD that the mapping reads.
struct ConsoleKeyEvent {
    bool keyDown = true;
    std::uint16_t virtualKeyCode = 0;   // wVirtualKeyCode
    std::uint16_t virtualScanCode = 0;  // wVirtualScanCode: the set-1 make code
    std::uint32_t controlKeyState = 0;  // dwControlKeyState
    bool rightShiftHeld = false;        // GetKeyState(VK_RSHIFT), where the caller has it
};

// The PC key of a console key event, or nullptr for a code the PC keyboard does not have.
const PcKey* pcKeyForConsole(const ConsoleKeyEvent& event);

// The press the keyboard interrupt would see, or nothing for a release or an unknown key.
std::optional<KeyPress> consoleKeyPress(const ConsoleKeyEvent& event);

}  // namespace title1
