#include "hosts/console/console_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace title1 {
namespace {

using namespace console;

struct ConsoleCase {
    const char* what;
    ConsoleKeyEvent event;
    std::uint8_t scan;
    std::uint8_t shift;
};

// Key events as the console reports them, against the make code and shift byte a PC keyboard
// interrupt would see for the same press.
TEST(ConsoleKeys, MapsEventsToMakeCodesAndShiftBytes) {
    const ConsoleCase cases[] = {
        {"Esc", {true, 0x1B, 0x01, 0}, 0x01, 0},
        {"Enter", {true, 0x0D, 0x1C, 0}, 0x1C, 0},
        {"keypad Enter", {true, 0x0D, 0x1C, enhancedKey}, 0x1C, shift::extended},
        {"Space", {true, 0x20, 0x39, 0}, 0x39, 0},
        {"Space, Shift held", {true, 0x20, 0x39, shiftPressed}, 0x39, shift::leftShift},
        {"Space, right Shift held",
         {true, 0x20, 0x39, shiftPressed, true},
         0x39,
         shift::rightShift},
        {"Space, Ctrl", {true, 0x20, 0x39, rightCtrlPressed}, 0x39, shift::ctrl},
        {"Space, Alt", {true, 0x20, 0x39, leftAltPressed}, 0x39, shift::alt},
        {"Esc, Num Lock on", {true, 0x1B, 0x01, numLockOn}, 0x01, shift::numLock},
        {"Esc, Caps Lock on", {true, 0x1B, 0x01, capsLockOn}, 0x01, shift::capsLock},
        {"Esc, Scroll Lock on", {true, 0x1B, 0x01, scrollLockOn}, 0x01, 0},
        {"AltGr",
         {true, 0x12, 0x38, enhancedKey | rightAltPressed | leftCtrlPressed},
         0x38,
         shift::extended | shift::alt | shift::ctrl},
        {"right Shift's own press", {true, 0x10, 0x36, 0}, 0x36, shift::rightShift},
        {"left Ctrl's own press", {true, 0x11, 0x1D, 0}, 0x1D, shift::ctrl},
        {"arrow up", {true, 0x26, 0x48, enhancedKey}, 0x48, shift::extended},
        {"keypad 8", {true, 0x68, 0x48, numLockOn}, 0x48, shift::numLock},
        {"Num Lock (flagged enhanced)",
         {true, 0x90, 0x45, enhancedKey | numLockOn},
         0x45,
         shift::numLock},
        {"Pause", {true, 0x13, 0x45, 0}, 0x45, shift::extended},
        {"Print Screen", {true, 0x2C, 0x37, enhancedKey}, 0x37, shift::extended},
    };
    for (const ConsoleCase& c : cases) {
        const auto press = consoleKeyPress(c.event);
        ASSERT_TRUE(press.has_value()) << c.what;
        EXPECT_EQ(press->scan, c.scan) << c.what;
        EXPECT_EQ(press->shift, c.shift) << c.what;
    }
}

TEST(ConsoleKeys, ReleasesAndUnknownCodesAreNoPress) {
    EXPECT_FALSE(consoleKeyPress({false, 0x1B, 0x01, 0}).has_value());
    EXPECT_FALSE(consoleKeyPress({true, 0, 0, 0}).has_value());        // a character from an IME
    EXPECT_FALSE(consoleKeyPress({true, 0x41, 0x80, 0}).has_value());  // a break code
    EXPECT_FALSE(consoleKeyPress({true, 0x41, 0x1E, enhancedKey}).has_value());  // no E0 1E
}

// Every key of the table comes back as itself from the make code and flag the console would
// give it, so no key is shadowed by another with the same code.
TEST(ConsoleKeys, EveryPcKeyRoundTrips) {
    for (const PcKey& key : pcKeyTable()) {
        ConsoleKeyEvent event{true, 0, key.scan, key.extended ? enhancedKey : 0u};
        if (key.code == "Pause") event = {true, 0x13, 0x45, 0};
        if (key.code == "NumLock") event = {true, 0x90, 0x45, enhancedKey};
        const PcKey* found = pcKeyForConsole(event);
        ASSERT_NE(found, nullptr) << key.code;
        EXPECT_EQ(found->scan, key.scan) << key.code;
        EXPECT_EQ(found->extended, key.extended) << key.code;
    }
}

}  // namespace
}  // namespace title1
