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

const PcKey* keyWithMakeCode(std::uint8_t scan, bool extended) {
    const auto keys = pcKeyTable();
    const auto at = std::find_if(keys.begin(), keys.end(), [&](const PcKey& key) {
        return key.scan == scan && key.extended == extended;
    });
    return at != keys.end() ? &*at : nullptr;
}

}  // namespace

const PcKey* pcKeyForWindowsKey(WindowsKeyDown key) {
    if (key.virtualKey == vkPause) return keyWithMakeCode(numLockOrPauseScan, true);
    if (key.virtualKey == vkNumLock) return keyWithMakeCode(numLockOrPauseScan, false);
    const auto scan = static_cast<std::uint8_t>((key.lParam >> 16) & 0xFF);
    const bool extended = (key.lParam & (1u << 24)) != 0;
    if (scan == 0 || scan > 0x7F) return nullptr;
    return keyWithMakeCode(scan, extended);
}

std::optional<KeyPress> pcPressFromWindowsKey(WindowsKeyDown key, HostModifiers state) {
    const PcKey* pcKey = pcKeyForWindowsKey(key);
    if (pcKey == nullptr) return std::nullopt;
    if (pcKey->scan == f11Scan || pcKey->scan == f12Scan) return std::nullopt;
    if (state.alt && (pcKey->scan == enterScan || pcKey->scan == f4Scan)) return std::nullopt;
    return toKeyPress(*pcKey, state);
}

}  // namespace title1
