/*
 * Checks the key table against a separately written list of make codes, then the lookups into it
 * and the key presses made from it. An entry is turned into the text of its bytes and compared
 * with the list, in both directions, so neither side can have a key that the other lacks. The
 * later tests find entries by usage number or code name and pass them with modifier states to
 * toKeyPress. The tests share only constant data and can run in any order.
 */
#include "hosts/live/pc_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace title1 {
namespace {

// The set-1 make codes of the PC keyboard, written out as the keyboard sends them, key by key
// under the name of its KeyboardEvent.code.
const std::map<std::string, std::string>& set1Codes() {
    // Built on the first call and kept, so the returned reference stays valid. A std::map silently
    // keeps one entry when a name is listed twice, so a repeated name here would not be noticed.
    static const std::map<std::string, std::string> codes{
        {"Escape", "01"},
        {"Digit1", "02"},
        {"Digit2", "03"},
        {"Digit3", "04"},
        {"Digit4", "05"},
        {"Digit5", "06"},
        {"Digit6", "07"},
        {"Digit7", "08"},
        {"Digit8", "09"},
        {"Digit9", "0A"},
        {"Digit0", "0B"},
        {"Minus", "0C"},
        {"Equal", "0D"},
        {"Backspace", "0E"},
        {"Tab", "0F"},
        {"KeyQ", "10"},
        {"KeyW", "11"},
        {"KeyE", "12"},
        {"KeyR", "13"},
        {"KeyT", "14"},
        {"KeyY", "15"},
        {"KeyU", "16"},
        {"KeyI", "17"},
        {"KeyO", "18"},
        {"KeyP", "19"},
        {"BracketLeft", "1A"},
        {"BracketRight", "1B"},
        {"Enter", "1C"},
        {"ControlLeft", "1D"},
        {"KeyA", "1E"},
        {"KeyS", "1F"},
        {"KeyD", "20"},
        {"KeyF", "21"},
        {"KeyG", "22"},
        {"KeyH", "23"},
        {"KeyJ", "24"},
        {"KeyK", "25"},
        {"KeyL", "26"},
        {"Semicolon", "27"},
        {"Quote", "28"},
        {"Backquote", "29"},
        {"ShiftLeft", "2A"},
        {"Backslash", "2B"},
        {"KeyZ", "2C"},
        {"KeyX", "2D"},
        {"KeyC", "2E"},
        {"KeyV", "2F"},
        {"KeyB", "30"},
        {"KeyN", "31"},
        {"KeyM", "32"},
        {"Comma", "33"},
        {"Period", "34"},
        {"Slash", "35"},
        {"ShiftRight", "36"},
        {"NumpadMultiply", "37"},
        {"AltLeft", "38"},
        {"Space", "39"},
        {"CapsLock", "3A"},
        {"F1", "3B"},
        {"F2", "3C"},
        {"F3", "3D"},
        {"F4", "3E"},
        {"F5", "3F"},
        {"F6", "40"},
        {"F7", "41"},
        {"F8", "42"},
        {"F9", "43"},
        {"F10", "44"},
        {"NumLock", "45"},
        {"ScrollLock", "46"},
        {"Numpad7", "47"},
        {"Numpad8", "48"},
        {"Numpad9", "49"},
        {"NumpadSubtract", "4A"},
        {"Numpad4", "4B"},
        {"Numpad5", "4C"},
        {"Numpad6", "4D"},
        {"NumpadAdd", "4E"},
        {"Numpad1", "4F"},
        {"Numpad2", "50"},
        {"Numpad3", "51"},
        {"Numpad0", "52"},
        {"NumpadDecimal", "53"},
        {"IntlBackslash", "56"},
        {"F11", "57"},
        {"F12", "58"},
        {"NumpadEnter", "E0 1C"},
        {"ControlRight", "E0 1D"},
        {"NumpadDivide", "E0 35"},
        {"PrintScreen", "E0 37"},
        {"AltRight", "E0 38"},
        {"Home", "E0 47"},
        {"ArrowUp", "E0 48"},
        {"PageUp", "E0 49"},
        {"ArrowLeft", "E0 4B"},
        {"ArrowRight", "E0 4D"},
        {"End", "E0 4F"},
        {"ArrowDown", "E0 50"},
        {"PageDown", "E0 51"},
        {"Insert", "E0 52"},
        {"Delete", "E0 53"},
        {"MetaLeft", "E0 5B"},
        {"MetaRight", "E0 5C"},
        {"ContextMenu", "E0 5D"},
        {"Pause", "E1 1D 45"},
    };
    return codes;
}

// What a key's entry makes of the press: its bytes as the keyboard would send them.
std::string sentBytes(const PcKey& key) {
    // The longest text is the eight characters of "E1 1D 45" plus the closing zero, so 16 is
    // enough.
    char text[16];
    // The entry holds one scan code and an extended flag, which cannot express this key's two
    // leading bytes, so they are written out here and only the last byte is checked against the
    // table.
    if (key.code == "Pause") {
        std::snprintf(text, sizeof text, "E1 1D %02X", key.scan);
    } else {
        // The flag alone separates keys that share a scan code: 0x1C gives "1C" for Enter and "E0
        // 1C" for NumpadEnter. Two digits are always printed, so 0x01 gives "01" as in the list.
        std::snprintf(text, sizeof text, key.extended ? "E0 %02X" : "%02X", key.scan);
    }
    return text;
}

TEST(PcKeys, EveryKeyOfTheKeyboardHasItsMakeCode) {
    std::set<std::string> seen;
    for (const PcKey& key : pcKeyTable()) {
        const std::string code(key.code);
        // Has to stop the test on an unknown name, because at() on the next line would throw for
        // it.
        ASSERT_TRUE(set1Codes().contains(code)) << code;
        EXPECT_EQ(sentBytes(key), set1Codes().at(code)) << code;
        seen.insert(code);
    }
    // The loop above finds wrong or extra entries; this one finds keys of the list that the table
    // lacks.
    for (const auto& [code, bytes] : set1Codes()) EXPECT_TRUE(seen.contains(code)) << code;
}

// The usage number identifies an entry uniquely, but the code name does not, so only the lookup by
// usage must lead back to every entry.
TEST(PcKeys, LookupsFindEachEntry) {
    std::set<int> usages;
    for (const PcKey& key : pcKeyTable()) {
        EXPECT_TRUE(usages.insert(key.usage).second) << "usage " << int{key.usage} << " twice";
        // Compares addresses, not contents: the lookup must return the table's own entry, and a
        // copy with equal values would fail.
        EXPECT_EQ(pcKeyForUsage(key.usage), &key);
        const PcKey* byCode = pcKeyForCode(key.code);
        ASSERT_NE(byCode, nullptr) << key.code;
        // Only the ISO key left of Enter shares its code name, and its make code, with another.
        if (byCode != &key) {
            // A lookup by code name reaches the other entry of the pair. That is harmless to the
            // press as long as both have the same scan code, which the next check holds them to.
            EXPECT_EQ(key.usage, 0x32);
            EXPECT_EQ(byCode->scan, key.scan);
        }
    }
}

// A few identities fixed by the HID usage tables; SDL's scancodes and the web host rely on them.
TEST(PcKeys, UsagesOfTheKeysTheTitleWatches) {
    struct Case {
        int usage;
        std::string_view code;
    };
    // Enter and NumpadEnter have the same scan code but different usages, 0x28 and 0x58, so a
    // mix-up between them would show here.
    for (const Case& c : {Case{0x29, "Escape"}, Case{0x28, "Enter"}, Case{0x2C, "Space"},
                          Case{0x58, "NumpadEnter"}, Case{0x53, "NumLock"}, Case{0x04, "KeyA"},
                          Case{0xE4, "ControlRight"}, Case{0x44, "F11"}}) {
        const PcKey* key = pcKeyForUsage(c.usage);
        ASSERT_NE(key, nullptr) << c.code;
        EXPECT_EQ(key->code, c.code);
    }
}

TEST(PcKeys, UnknownKeysHaveNoEntry) {
    // Includes numbers outside one byte: 0x1E4 has the low byte 0xE4, ControlRight's usage, so a
    // lookup that cut the number to eight bits would wrongly find a key.
    for (int usage : {-1, 0, 1, 2, 3, 0x66, 0x67, 0xDF, 0xE8, 0xFF, 0x100, 0x1E4}) {
        EXPECT_EQ(pcKeyForUsage(usage), nullptr) << usage;
    }
    // Names must match exactly: "escape" differs from a real name only in case, and "KeyA " only
    // in its trailing space.
    for (std::string_view code : {"", "escape", "Fn", "NumpadEqual", "Lang1", "KeyA "}) {
        EXPECT_EQ(pcKeyForCode(code), nullptr) << code;
    }
}

// Each modifier sets its own bit of the shift byte, on every key; the extended flag comes from
// the key alone.
TEST(PcKeys, ShiftByteHasOneBitPerModifier) {
    struct Case {
        HostModifiers mods;
        std::uint8_t bits;
    };
    // The last row sets all six modifiers by position: 0x01, 0x02, 0x04, 0x08, 0x20 and 0x40 add
    // up to 0x6F. Bit 0x10 stays clear, and 0x80 is left to the extended flag.
    const Case cases[] = {
        {{}, 0x00},
        {{.leftShift = true}, shift::leftShift},
        {{.rightShift = true}, shift::rightShift},
        {{.ctrl = true}, shift::ctrl},
        {{.alt = true}, shift::alt},
        {{.numLock = true}, shift::numLock},
        {{.capsLock = true}, shift::capsLock},
        {{true, true, true, true, true, true}, 0x6F},
    };
    for (const PcKey& key : pcKeyTable()) {
        for (const Case& c : cases) {
            const KeyPress press = toKeyPress(key, c.mods);
            EXPECT_EQ(press.scan, key.scan) << key.code;
            // The whole byte is compared, so a stray bit fails too. An extended key with all six
            // modifiers gives 0x6F | 0x80 = 0xEF.
            EXPECT_EQ(press.shift, c.bits | (key.extended ? shift::extended : 0)) << key.code;
        }
    }
}

// Presses as the window host saw them under X11, modifier state already updated by the key.
TEST(PcKeys, ObservedPresses) {
    struct Case {
        std::string_view code;
        HostModifiers mods;
        KeyPress expected;
    };
    // The bytes are plain numbers rather than the shift constants, so a changed constant fails
    // here. NumpadEnter with Left Shift and Num Lock is 0x80 | 0x02 | 0x20 = 0xA2. A modifier's
    // own press already carries its bit, as ShiftLeft does with 0x02.
    const Case cases[] = {
        {"Escape", {}, {0x01, 0x00}},
        {"NumpadEnter", {}, {0x1C, 0x80}},
        {"ShiftLeft", {.leftShift = true}, {0x2A, 0x02}},
        {"Space", {.leftShift = true}, {0x39, 0x02}},
        {"NumLock", {.numLock = true}, {0x45, 0x20}},
        {"NumpadEnter", {.leftShift = true, .numLock = true}, {0x1C, 0xA2}},
        {"KeyA", {.leftShift = true, .capsLock = true}, {0x1E, 0x42}},
        {"ControlRight", {.ctrl = true}, {0x1D, 0x84}},
        {"AltLeft", {.alt = true}, {0x38, 0x08}},
        {"ArrowUp", {}, {0x48, 0x80}},
    };
    for (const Case& c : cases) {
        const KeyPress press = toKeyPress(*pcKeyForCode(c.code), c.mods);
        EXPECT_EQ(press.scan, c.expected.scan) << c.code;
        EXPECT_EQ(press.shift, c.expected.shift) << c.code;
    }
}

}  // namespace
}  // namespace title1
