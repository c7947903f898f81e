/*
 * Matches a key-down message to a PC key, by the make code in lParam or, for Pause and Num Lock,
 * by the virtual-key code, then drops the keys that the window or Windows keeps and turns the rest
 * into a press.
 */
#include "hosts/window/windows_keys.h"

#include <algorithm>

namespace title1 {
namespace {

// Virtual-key codes, as Windows documents them.
constexpr std::uint16_t vkPause = 0x13;
constexpr std::uint16_t vkNumLock = 0x90;

constexpr std::uint8_t numLockOrPauseScan = 0x45;
constexpr std::uint8_t enterScan = 0x1C;
constexpr std::uint8_t f4Scan = 0x3E;
constexpr std::uint8_t f11Scan = 0x57;
constexpr std::uint8_t f12Scan = 0x58;

}  // namespace

const PcKey* pcKeyForWindowsKey(WindowsKeyDown key) {
    if (key.virtualKey == vkPause) return pcKeyForMakeCode(numLockOrPauseScan, true);
    if (key.virtualKey == vkNumLock) return pcKeyForMakeCode(numLockOrPauseScan, false);
    // Right Ctrl arrives as lParam 011D0001h: bits 16 to 23 give 1Dh, and bit 24 marks it
    // extended, which left Ctrl is not.
    const auto scan = static_cast<std::uint8_t>((key.lParam >> 16) & 0xFF);
    const bool extended = (key.lParam & (1u << 24)) != 0;
    if (scan == 0 || scan > 0x7F) return nullptr;
    return pcKeyForMakeCode(scan, extended);
}

std::optional<KeyPress> pcPressFromWindowsKey(WindowsKeyDown key, HostModifiers state) {
    const PcKey* pcKey = pcKeyForWindowsKey(key);
    if (pcKey == nullptr) return std::nullopt;
    if (pcKey->scan == f11Scan || pcKey->scan == f12Scan) return std::nullopt;
    if (state.alt && (pcKey->scan == enterScan || pcKey->scan == f4Scan)) return std::nullopt;
    return toKeyPress(*pcKey, state);
}

}  // namespace title1
