/*
 * Checks how SDL key events become PC key presses: the scancode picks the key, the modifier state
 * gives the shift byte, and a few keys are kept back for the window. A press that comes back empty
 * means the PC does not get the key. The shift byte mixes held modifiers and locks with a 0x80
 * flag that some keys carry, so one test isolates the modifiers and the last checks both together.
 */
#include "hosts/window/sdl_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace title1 {
namespace {

// SDL's scancodes are the USB usages the key table is keyed by; a sample from every group.
TEST(SdlKeys, ScancodesFindTheirPcKeys) {
    struct Case {
        SDL_Scancode scancode;
        std::string_view code;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, "KeyA"},
        {SDL_SCANCODE_Z, "KeyZ"},
        {SDL_SCANCODE_1, "Digit1"},
        {SDL_SCANCODE_0, "Digit0"},
        {SDL_SCANCODE_RETURN, "Enter"},
        {SDL_SCANCODE_ESCAPE, "Escape"},
        {SDL_SCANCODE_SPACE, "Space"},
        {SDL_SCANCODE_GRAVE, "Backquote"},
        {SDL_SCANCODE_CAPSLOCK, "CapsLock"},
        {SDL_SCANCODE_F1, "F1"},
        {SDL_SCANCODE_F12, "F12"},
        {SDL_SCANCODE_PRINTSCREEN, "PrintScreen"},
        {SDL_SCANCODE_PAUSE, "Pause"},
        {SDL_SCANCODE_UP, "ArrowUp"},
        {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
        {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"},
        {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
        {SDL_SCANCODE_KP_0, "Numpad0"},
        {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
        {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
        {SDL_SCANCODE_APPLICATION, "ContextMenu"},
        {SDL_SCANCODE_LCTRL, "ControlLeft"},
        {SDL_SCANCODE_RSHIFT, "ShiftRight"},
        {SDL_SCANCODE_RALT, "AltRight"},
        {SDL_SCANCODE_RGUI, "MetaRight"},
    };
    for (const Case& c : cases) {
        const PcKey* key = pcKeyForUsage(c.scancode);
        // The lookup gives a pointer, so the test must stop here on null, before the next line
        // reads through it.
        ASSERT_NE(key, nullptr) << c.code;
        EXPECT_EQ(key->code, c.code);
    }
}

TEST(SdlKeys, EachModifierAndLockSetsItsBit) {
    struct Case {
        std::uint16_t mod;
        std::uint8_t shift;
    };
    // The two Shift keys stay distinct, left as 0x02 and right as 0x01, while either Ctrl gives
    // 0x04 and either Alt gives 0x08. Bits combine by OR, so left Shift with Num Lock is 0x02 |
    // 0x20 = 0x22. The modifiers expected as 0x00 must still let the press through.
    const Case cases[] = {
        {KMOD_NONE, 0x00},
        {KMOD_LSHIFT, 0x02},
        {KMOD_RSHIFT, 0x01},
        {KMOD_LCTRL, 0x04},
        {KMOD_RCTRL, 0x04},
        {KMOD_LALT, 0x08},
        {KMOD_RALT, 0x08},
        {KMOD_NUM, 0x20},
        {KMOD_CAPS, 0x40},
        {KMOD_GUI, 0x00},
        {KMOD_MODE, 0x00},
        {KMOD_SCROLL, 0x00},
        {KMOD_LSHIFT | KMOD_NUM, 0x22},
        {KMOD_LSHIFT | KMOD_CAPS, 0x42},
    };
    for (const Case& c : cases) {
        // Space suits this check because it adds no 0x80 flag of its own and is not kept by the
        // window even with Alt held, so the shift byte shows the modifiers alone.
        const auto press = pcPressFromSdl(SDL_SCANCODE_SPACE, c.mod);
        ASSERT_TRUE(press) << c.mod;
        EXPECT_EQ(press->scan, scan::space);
        EXPECT_EQ(press->shift, c.shift) << "mod " << c.mod;
    }
}

// F11 and Alt+Enter (fullscreen) and F12 (screenshot) belong to the window; everything else on
// the PC keyboard reaches the PC.
TEST(SdlKeys, TheWindowsOwnKeysNeverReachThePc) {
    enum Owner { pc, fullscreen, screenshot };
    struct Case {
        SDL_Scancode scancode;
        std::uint16_t mod;
        Owner owner;
    };
    // F11 and F12 belong to the window whatever modifier is held, but Enter does so only with Alt;
    // with Ctrl it still goes to the PC. The Alt key's own key-down also goes to the PC, even
    // though the Enter that follows it may not.
    const Case cases[] = {
        {SDL_SCANCODE_F11, KMOD_NONE, fullscreen},
        {SDL_SCANCODE_F11, KMOD_LSHIFT, fullscreen},
        {SDL_SCANCODE_RETURN, KMOD_LALT, fullscreen},
        {SDL_SCANCODE_RETURN, KMOD_RALT, fullscreen},
        {SDL_SCANCODE_KP_ENTER, KMOD_LALT, fullscreen},
        {SDL_SCANCODE_RETURN, KMOD_NONE, pc},
        {SDL_SCANCODE_RETURN, KMOD_LCTRL, pc},
        {SDL_SCANCODE_F10, KMOD_NONE, pc},
        {SDL_SCANCODE_ESCAPE, KMOD_LALT, pc},
        {SDL_SCANCODE_LALT, KMOD_LALT, pc},
        {SDL_SCANCODE_F12, KMOD_NONE, screenshot},
        {SDL_SCANCODE_F12, KMOD_LCTRL, screenshot},
        {SDL_SCANCODE_F12, KMOD_NUM, screenshot},
        {SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, pc},
    };
    for (const Case& c : cases) {
        // All three answers are checked for every row, so a key claimed by two owners, or by none,
        // fails.
        EXPECT_EQ(togglesFullscreen(c.scancode, c.mod), c.owner == fullscreen) << c.scancode;
        EXPECT_EQ(savesScreenshot(c.scancode), c.owner == screenshot) << c.scancode;
        EXPECT_EQ(pcPressFromSdl(c.scancode, c.mod).has_value(), c.owner == pc) << c.scancode;
    }
}

// Key-downs as SDL reported them under X11 (the modifier state already includes the key).
TEST(SdlKeys, ObservedKeyDowns) {
    struct Case {
        SDL_Scancode scancode;
        std::uint16_t mod;
        KeyPress expected;
    };
    // The expected pair is scan code, then shift byte. Keypad Enter with SDL state 0x1001 gives
    // 0x20 for Num Lock, 0x02 for left Shift and the key's own 0x80, together 0xA2. State 0x00C0
    // has both Ctrl bits set, yet they yield a single 0x04, so right Ctrl ends as 0x84.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x0000, {0x01, 0x00}},
        {SDL_SCANCODE_KP_ENTER, 0x0000, {0x1C, 0x80}},
        {SDL_SCANCODE_LSHIFT, 0x0001, {0x2A, 0x02}},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x1000, {0x45, 0x20}},
        {SDL_SCANCODE_KP_ENTER, 0x1001, {0x1C, 0xA2}},
        {SDL_SCANCODE_CAPSLOCK, 0x2000, {0x3A, 0x40}},
        {SDL_SCANCODE_RCTRL, 0x00C0, {0x1D, 0x84}},
        {SDL_SCANCODE_LALT, 0x0100, {0x38, 0x08}},
        {SDL_SCANCODE_UP, 0x0000, {0x48, 0x80}},
    };
    for (const Case& c : cases) {
        const auto press = pcPressFromSdl(c.scancode, c.mod);
        ASSERT_TRUE(press) << c.scancode;
        EXPECT_EQ(press->scan, c.expected.scan) << c.scancode;
        EXPECT_EQ(press->shift, c.expected.shift) << c.scancode;
    }
    EXPECT_FALSE(pcPressFromSdl(SDL_SCANCODE_KP_EQUALS, 0));  // no such key on a PC
    EXPECT_FALSE(pcPressFromSdl(SDL_SCANCODE_UNKNOWN, 0));
}

}  // namespace
}  // namespace title1
