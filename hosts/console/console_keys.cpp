// Num Lock and Pause both send make code 45h; the console tells them apart only by their
// virtual-key codes (VK_NUMLOCK, VK_PAUSE), and its ENHANCED_KEY flag is set on Num Lock, the
// reverse of the keyboard's own prefixes. Both are therefore taken by virtual-key code first.
#include "hosts/console/console_keys.h"

#include <algorithm>

namespace title1 {
namespace {

constexpr std::uint16_t vkPause = 0x13;
constexpr std::uint16_t vkNumLock = 0x90;
constexpr std::uint8_t pauseScan = 0x45;
constexpr std::uint8_t leftShiftScan = 0x2A;
constexpr std::uint8_t rightShiftScan = 0x36;
constexpr std::uint8_t ctrlScan = 0x1D;  // both Ctrl keys, the right one with E0
constexpr std::uint8_t altScan = 0x38;   // both Alt keys, the right one with E0

}  // namespace

const PcKey* pcKeyForConsole(const ConsoleKeyEvent& event) {
    if (event.virtualKeyCode == vkPause) return pcKeyForMakeCode(pauseScan, true);
    if (event.virtualKeyCode == vkNumLock) return pcKeyForMakeCode(pauseScan, false);
    if (event.virtualScanCode == 0 || event.virtualScanCode > 0x7F) return nullptr;
    return pcKeyForMakeCode(static_cast<std::uint8_t>(event.virtualScanCode),
                            (event.controlKeyState & console::enhancedKey) != 0);
}

std::optional<KeyPress> consoleKeyPress(const ConsoleKeyEvent& event) {
    if (!event.keyDown) return std::nullopt;
    const PcKey* key = pcKeyForConsole(event);
    if (key == nullptr) return std::nullopt;
    const std::uint32_t state = event.controlKeyState;
    // A modifier key counts as held in its own press, whether or not the console has set its
    // bit yet.
    const bool isLeftShift = key->scan == leftShiftScan && !key->extended;
    const bool isRightShift = key->scan == rightShiftScan && !key->extended;
    HostModifiers mods;
    if (isLeftShift)
        mods.leftShift = true;
    else if (isRightShift)
        mods.rightShift = true;
    else if (state & console::shiftPressed)
        (event.rightShiftHeld ? mods.rightShift : mods.leftShift) = true;
    mods.ctrl = key->scan == ctrlScan ||
                (state & (console::leftCtrlPressed | console::rightCtrlPressed)) != 0;
    mods.alt =
        key->scan == altScan || (state & (console::leftAltPressed | console::rightAltPressed)) != 0;
    mods.numLock = (state & console::numLockOn) != 0;
    mods.capsLock = (state & console::capsLockOn) != 0;
    return toKeyPress(*key, mods);
}

}  // namespace title1
