// Set-1 make codes are those of the PC/AT keyboard in its default translated mode; the usage
// IDs are the USB HID keyboard page's; the code names are the W3C UI Events KeyboardEvent.code
// values, which name a key by its position on a US keyboard.
#include "hosts/live/pc_keys.h"

#include <algorithm>
#include <array>

namespace title1 {
namespace {

// Stands for true in the last column of the table, where it marks a key whose make code follows a
// prefix.
constexpr bool e0 = true;

// Rows must stay in ascending usage order for the binary search in pcKeyForUsage. The array size
// must match the number of rows: one row too few leaves a zeroed row at the end, which the check
// below rejects. Several make codes occur twice and are told apart only by the flag: 0x1C is Enter
// without it and NumpadEnter with it.
constexpr std::array<PcKey, 106> keys{{
    {0x04, "KeyA", 0x1E, false},
    {0x05, "KeyB", 0x30, false},
    {0x06, "KeyC", 0x2E, false},
    {0x07, "KeyD", 0x20, false},
    {0x08, "KeyE", 0x12, false},
    {0x09, "KeyF", 0x21, false},
    {0x0A, "KeyG", 0x22, false},
    {0x0B, "KeyH", 0x23, false},
    {0x0C, "KeyI", 0x17, false},
    {0x0D, "KeyJ", 0x24, false},
    {0x0E, "KeyK", 0x25, false},
    {0x0F, "KeyL", 0x26, false},
    {0x10, "KeyM", 0x32, false},
    {0x11, "KeyN", 0x31, false},
    {0x12, "KeyO", 0x18, false},
    {0x13, "KeyP", 0x19, false},
    {0x14, "KeyQ", 0x10, false},
    {0x15, "KeyR", 0x13, false},
    {0x16, "KeyS", 0x1F, false},
    {0x17, "KeyT", 0x14, false},
    {0x18, "KeyU", 0x16, false},
    {0x19, "KeyV", 0x2F, false},
    {0x1A, "KeyW", 0x11, false},
    {0x1B, "KeyX", 0x2D, false},
    {0x1C, "KeyY", 0x15, false},
    {0x1D, "KeyZ", 0x2C, false},
    {0x1E, "Digit1", 0x02, false},
    {0x1F, "Digit2", 0x03, false},
    {0x20, "Digit3", 0x04, false},
    {0x21, "Digit4", 0x05, false},
    {0x22, "Digit5", 0x06, false},
    {0x23, "Digit6", 0x07, false},
    {0x24, "Digit7", 0x08, false},
    {0x25, "Digit8", 0x09, false},
    {0x26, "Digit9", 0x0A, false},
    {0x27, "Digit0", 0x0B, false},
    {0x28, "Enter", 0x1C, false},
    {0x29, "Escape", 0x01, false},
    {0x2A, "Backspace", 0x0E, false},
    {0x2B, "Tab", 0x0F, false},
    {0x2C, "Space", 0x39, false},
    {0x2D, "Minus", 0x0C, false},
    {0x2E, "Equal", 0x0D, false},
    {0x2F, "BracketLeft", 0x1A, false},
    {0x30, "BracketRight", 0x1B, false},
    {0x31, "Backslash", 0x2B, false},
    // The ISO keyboard's key left of Enter (# ~ on a UK layout) sends the same code as the US
    // backslash key; browsers call both "Backslash", so a code lookup finds the entry above.
    {0x32, "Backslash", 0x2B, false},
    {0x33, "Semicolon", 0x27, false},
    {0x34, "Quote", 0x28, false},
    {0x35, "Backquote", 0x29, false},
    {0x36, "Comma", 0x33, false},
    {0x37, "Period", 0x34, false},
    {0x38, "Slash", 0x35, false},
    {0x39, "CapsLock", 0x3A, false},
    {0x3A, "F1", 0x3B, false},
    {0x3B, "F2", 0x3C, false},
    {0x3C, "F3", 0x3D, false},
    {0x3D, "F4", 0x3E, false},
    {0x3E, "F5", 0x3F, false},
    {0x3F, "F6", 0x40, false},
    {0x40, "F7", 0x41, false},
    {0x41, "F8", 0x42, false},
    {0x42, "F9", 0x43, false},
    {0x43, "F10", 0x44, false},
    {0x44, "F11", 0x57, false},
    {0x45, "F12", 0x58, false},
    {0x46, "PrintScreen", 0x37, e0},
    {0x47, "ScrollLock", 0x46, false},
    {0x48, "Pause", 0x45, e0},  // E1 1D 45
    {0x49, "Insert", 0x52, e0},
    {0x4A, "Home", 0x47, e0},
    {0x4B, "PageUp", 0x49, e0},
    {0x4C, "Delete", 0x53, e0},
    {0x4D, "End", 0x4F, e0},
    {0x4E, "PageDown", 0x51, e0},
    {0x4F, "ArrowRight", 0x4D, e0},
    {0x50, "ArrowLeft", 0x4B, e0},
    {0x51, "ArrowDown", 0x50, e0},
    {0x52, "ArrowUp", 0x48, e0},
    {0x53, "NumLock", 0x45, false},
    {0x54, "NumpadDivide", 0x35, e0},
    {0x55, "NumpadMultiply", 0x37, false},
    {0x56, "NumpadSubtract", 0x4A, false},
    {0x57, "NumpadAdd", 0x4E, false},
    {0x58, "NumpadEnter", 0x1C, e0},
    {0x59, "Numpad1", 0x4F, false},
    {0x5A, "Numpad2", 0x50, false},
    {0x5B, "Numpad3", 0x51, false},
    {0x5C, "Numpad4", 0x4B, false},
    {0x5D, "Numpad5", 0x4C, false},
    {0x5E, "Numpad6", 0x4D, false},
    {0x5F, "Numpad7", 0x47, false},
    {0x60, "Numpad8", 0x48, false},
    {0x61, "Numpad9", 0x49, false},
    {0x62, "Numpad0", 0x52, false},
    {0x63, "NumpadDecimal", 0x53, false},
    {0x64, "IntlBackslash", 0x56, false},  // the 102nd key, between Left Shift and Z
    {0x65, "ContextMenu", 0x5D, e0},
    {0xE0, "ControlLeft", 0x1D, false},
    {0xE1, "ShiftLeft", 0x2A, false},
    {0xE2, "AltLeft", 0x38, false},
    {0xE3, "MetaLeft", 0x5B, e0},
    {0xE4, "ControlRight", 0x1D, e0},
    {0xE5, "ShiftRight", 0x36, false},
    {0xE6, "AltRight", 0x38, e0},
    {0xE7, "MetaRight", 0x5C, e0},
}};

// Checked at compile time, so a row in the wrong place fails the build instead of making the
// search miss keys. Two neighbours with the same usage would pass, since only a row smaller than
// the one before it counts as out of order.
static_assert(std::is_sorted(keys.begin(), keys.end(),
                             [](const PcKey& a, const PcKey& b) { return a.usage < b.usage; }));

}  // namespace

// The span points into static storage, so it stays valid for the whole program, as do the pointers
// the lookups below return.
std::span<const PcKey> pcKeyTable() {
    return keys;
}

const PcKey* pcKeyForUsage(int usage) {
    // Finds the first row whose usage is not below the one asked for. For 0x70 that is the row of
    // 0xE0, because the table jumps there from 0x65.
    const auto at = std::lower_bound(keys.begin(), keys.end(), usage,
                                     [](const PcKey& key, int u) { return key.usage < u; });
    // The end is tested first, because a usage above 0xE7 stops past the last row, which must not
    // be read. The equality test then turns a gap in the table into nullptr. As usage is an int,
    // 0x104 finds nothing instead of being cut down to 0x04, which is KeyA.
    return at != keys.end() && at->usage == usage ? &*at : nullptr;
}

const PcKey* pcKeyForCode(std::string_view code) {
    // A linear scan, as the table is not sorted by name. The match is exact, including case, so
    // "keya" finds nothing.
    const auto at = std::find_if(keys.begin(), keys.end(),
                                 [code](const PcKey& key) { return key.code == code; });
    return at != keys.end() ? &*at : nullptr;
}

const PcKey* pcKeyForMakeCode(std::uint8_t scan, bool extended) {
    // Both parts must match, as the code alone is ambiguous: 0x48 is ArrowUp with the flag and
    // Numpad8 without it. The two rows that share 0x2B resolve to the first, usage 0x31.
    const auto at = std::find_if(keys.begin(), keys.end(), [&](const PcKey& key) {
        return key.scan == scan && key.extended == extended;
    });
    return at != keys.end() ? &*at : nullptr;
}

// NumpadEnter pressed with Left Shift held and Num Lock on gives make code 0x1C and a byte with
// the leftShift, numLock and extended bits.
KeyPress toKeyPress(const PcKey& key, HostModifiers mods) {
    std::uint8_t shiftByte = 0;
    if (mods.rightShift) shiftByte |= shift::rightShift;
    if (mods.leftShift) shiftByte |= shift::leftShift;
    if (mods.ctrl) shiftByte |= shift::ctrl;
    if (mods.alt) shiftByte |= shift::alt;
    if (mods.numLock) shiftByte |= shift::numLock;
    if (mods.capsLock) shiftByte |= shift::capsLock;
    // This bit comes from the key, not from the modifiers. Without it ArrowUp and Numpad8 would
    // give the same press, as both have make code 0x48.
    if (key.extended) shiftByte |= shift::extended;
    return KeyPress{key.scan, shiftByte};
}

}  // namespace title1
