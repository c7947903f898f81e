#include "hosts/window/wayland_keys.h"

#include <algorithm>
#include <array>

namespace title1 {
namespace {

constexpr std::uint32_t evdevEnter = 28;
constexpr std::uint32_t evdevF11 = 87;
constexpr std::uint32_t evdevF12 = 88;
constexpr std::uint32_t evdevKeypadEnter = 96;

// The codes past the PC/XT's 88 keys, with their set-1 make code (all after an E0h, Pause's
// after E1h, which the key table counts as extended as well).
struct LaterKey {
    std::uint32_t evdev;
    std::uint8_t scan;
};
constexpr std::array<LaterKey, 19> laterKeys{{
    {96, 0x1C},   // keypad Enter
    {97, 0x1D},   // right Ctrl
    {98, 0x35},   // keypad /
    {99, 0x37},   // Print Screen (SysRq)
    {100, 0x38},  // right Alt
    {102, 0x47},  // Home
    {103, 0x48},  // Up
    {104, 0x49},  // Page Up
    {105, 0x4B},  // Left
    {106, 0x4D},  // Right
    {107, 0x4F},  // End
    {108, 0x50},  // Down
    {109, 0x51},  // Page Down
    {110, 0x52},  // Insert
    {111, 0x53},  // Delete
    {119, 0x45},  // Pause
    {125, 0x5B},  // left Windows key
    {126, 0x5C},  // right Windows key
    {127, 0x5D},  // Menu
}};

constexpr std::uint32_t lastOfTheFirstKeys = 88;

}  // namespace

const PcKey* pcKeyForEvdev(std::uint32_t code) {
    if (code >= 1 && code <= lastOfTheFirstKeys) {
        return pcKeyForMakeCode(static_cast<std::uint8_t>(code), false);
    }
    const auto later = std::ranges::find(laterKeys, code, &LaterKey::evdev);
    return later != laterKeys.end() ? pcKeyForMakeCode(later->scan, true) : nullptr;
}

WindowKey windowKeyForEvdev(std::uint32_t code, bool altHeld) {
    if (code == evdevF11) return WindowKey::fullscreenToggle;
    if ((code == evdevEnter || code == evdevKeypadEnter) && altHeld) {
        return WindowKey::fullscreenToggle;
    }
    if (code == evdevF12) return WindowKey::screenshot;
    return pcKeyForEvdev(code) != nullptr ? WindowKey::toVirtualPc : WindowKey::none;
}

}  // namespace title1
