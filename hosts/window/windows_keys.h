// What a key-down message of a Windows window (WM_KEYDOWN, WM_SYSKEYDOWN) means to the virtual
// PC. The message carries the key's own set-1 make code and its E0 flag in lParam, so the
// mapping needs no keyboard layout; the shift byte comes from the keyboard's real state at that
// message (GetKeyState, which follows the messages as the thread reads them), so a Shift, Ctrl,
// Alt, Num Lock or Caps Lock set before the window opened counts as on the PC. Pure, and built on
// every platform, so that it is tested wherever the tests run.
//
// Windows gives Num Lock and Pause the same make code, 45h, and sets the extended flag on Num
// Lock, the reverse of the keyboard's own prefixes; they are told apart by their virtual-key
// codes. The window's own keys (F11, F12, Alt+Enter) and Windows' Alt+F4, which closes the
// window, never reach the PC.
#pragma once

#include <cstdint>
#include <optional>

#include "hosts/live/pc_keys.h"
#include "platform/keyboard.h"

namespace title1 {

struct WindowsKeyDown {
    std::uint16_t virtualKey = 0;  // wParam: VK_...
    std::uint32_t lParam = 0;      // bits 16-23 the make code, bit 24 the extended flag
};

// The PC key of a key-down message, or nullptr for one the PC keyboard does not have.
const PcKey* pcKeyForWindowsKey(WindowsKeyDown key);

// The press the keyboard interrupt would see; nothing for a key the PC lacks or one that the
// window or Windows keeps for itself. `state` is the keyboard's state with the key applied.
std::optional<KeyPress> pcPressFromWindowsKey(WindowsKeyDown key, HostModifiers state);

}  // namespace title1
