// A Windows window's key-down messages as the virtual PC gets them: every key of the PC keyboard
// from the make code Windows puts in lParam, the Num Lock and Pause exceptions, the keys the
// window keeps, and the shift byte from the keyboard's state.
#include "hosts/window/windows_keys.h"

#include <gtest/gtest.h>

namespace title1 {
namespace {

constexpr std::uint16_t vkPause = 0x13;
constexpr std::uint16_t vkNumLock = 0x90;
constexpr std::uint16_t vkOther = 0x41;  // any key's code but those two

std::uint32_t lParamOf(std::uint8_t scan, bool extended) {
    return 1u | static_cast<std::uint32_t>(scan) << 16 | (extended ? 1u << 24 : 0u);
}

// Windows sends each key's own make code and E0 flag, but Num Lock with the flag and Pause
// (E1 1D 45) as a plain 45h, told apart by their virtual-key codes.
WindowsKeyDown asWindowsSendsIt(const PcKey& key) {
    if (key.code == "NumLock") return {vkNumLock, lParamOf(0x45, true)};
    if (key.code == "Pause") return {vkPause, lParamOf(0x45, false)};
    return {vkOther, lParamOf(key.scan, key.extended)};
}

TEST(WindowsKeys, EveryPcKeyComesBackFromItsMessage) {
    for (const PcKey& key : pcKeyTable()) {
        const PcKey* found = pcKeyForWindowsKey(asWindowsSendsIt(key));
        ASSERT_NE(found, nullptr) << key.code;
        EXPECT_EQ(found->scan, key.scan) << key.code;
        EXPECT_EQ(found->extended, key.extended) << key.code;
    }
}

TEST(WindowsKeys, NumLockAndPauseGoByTheirVirtualKeys) {
    for (const bool extended : {false, true}) {
        EXPECT_EQ(pcKeyForWindowsKey({vkNumLock, lParamOf(0x45, extended)})->code, "NumLock");
        EXPECT_EQ(pcKeyForWindowsKey({vkPause, lParamOf(0x45, extended)})->code, "Pause");
    }
}

TEST(WindowsKeys, CodesThePcKeyboardLacksAreNoPress) {
    for (const std::uint32_t lParam : {lParamOf(0x00, false), lParamOf(0x54, false),
                                       lParamOf(0x01, true), lParamOf(0x39, true), 0x00FF0001u}) {
        EXPECT_EQ(pcPressFromWindowsKey({vkOther, lParam}, {}), std::nullopt) << lParam;
    }
}

TEST(WindowsKeys, TheWindowsOwnKeysNeverReachThePc) {
    HostModifiers alt;
    alt.alt = true;
    struct Case {
        std::uint8_t scan;
        bool extended;
        HostModifiers state;
        bool reaches;
    };
    const Case cases[] = {
        {0x57, false, {}, false},   // F11: fullscreen
        {0x58, false, {}, false},   // F12: the screenshot
        {0x1C, false, alt, false},  // Alt+Enter: fullscreen
        {0x1C, true, alt, false},   // Alt+keypad Enter
        {0x3E, false, alt, false},  // Alt+F4: Windows closes the window
        {0x1C, false, {}, true},    // Enter
        {0x3E, false, {}, true},    // F4
        {0x01, false, alt, true},   // Alt+Esc
    };
    for (const Case& c : cases) {
        const auto press = pcPressFromWindowsKey({vkOther, lParamOf(c.scan, c.extended)}, c.state);
        EXPECT_EQ(press.has_value(), c.reaches) << int(c.scan);
    }
}

TEST(WindowsKeys, TheShiftByteIsTheKeyboardsStateAtTheMessage) {
    auto state = [](bool left, bool right, bool ctrl, bool alt, bool num, bool caps) {
        HostModifiers mods;
        mods.leftShift = left;
        mods.rightShift = right;
        mods.ctrl = ctrl;
        mods.alt = alt;
        mods.numLock = num;
        mods.capsLock = caps;
        return mods;
    };
    struct Case {
        std::uint8_t scan;
        bool extended;
        HostModifiers state;
        KeyPress press;
    };
    const Case cases[] = {
        {0x01, false, state(false, false, false, false, false, false), {0x01, 0x00}},
        {0x01, false, state(false, false, false, false, true, false), {0x01, 0x20}},  // Num Lock
        {0x39, false, state(true, true, false, false, false, true), {0x39, 0x43}},    // both Shifts
        {0x1C,
         true,
         state(false, false, true, false, false, false),
         {0x1C, 0x84}},  // Ctrl+KP Enter
        {0x2A, false, state(true, false, false, false, false, false), {0x2A, 0x02}},  // Left Shift
        {0x38, true, state(false, false, false, true, true, true), {0x38, 0xE8}},     // Right Alt
    };
    for (const Case& c : cases) {
        const auto press = pcPressFromWindowsKey({vkOther, lParamOf(c.scan, c.extended)}, c.state);
        ASSERT_TRUE(press.has_value()) << int(c.scan);
        EXPECT_EQ(press->scan, c.press.scan);
        EXPECT_EQ(press->shift, c.press.shift) << int(c.scan);
    }
}

}  // namespace
}  // namespace title1
