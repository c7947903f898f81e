/*
 * Checks how evdev key codes from a Wayland compositor become keys of the PC keyboard, and which
 * of them the window keeps for itself. Known pairs are tested first, then a sweep over the codes
 * shows that each key in the PC table can be reached.
 */
#include "hosts/window/wayland_keys.h"

#include <gtest/gtest.h>

#include <set>

namespace title1 {
namespace {

TEST(WaylandKeys, EvdevCodesToPcKeys) {
    struct Case {
        std::uint32_t evdev;
        std::uint8_t scan;
        // Tells apart keys that share a scan code: 28 and 96 both give 1Ch, but only the keypad's
        // Enter is extended.
        bool extended;
    };
    const Case cases[] = {
        {1, 0x01, false},   // Esc
        {28, 0x1C, false},  // Enter
        {96, 0x1C, true},   // keypad Enter
        {29, 0x1D, false},  // left Ctrl
        {97, 0x1D, true},   // right Ctrl
        {42, 0x2A, false},  // left Shift
        {54, 0x36, false},  // right Shift
        {55, 0x37, false},  // keypad *
        {99, 0x37, true},   // Print Screen
        {53, 0x35, false},  // /
        {98, 0x35, true},   // keypad /
        {69, 0x45, false},  // Num Lock
        {119, 0x45, true},  // Pause
        {71, 0x47, false},  // keypad 7
        {102, 0x47, true},  // Home
        {103, 0x48, true},  // Up
        {108, 0x50, true},  // Down
        {111, 0x53, true},  // Delete
        {86, 0x56, false},  // the 102nd key
        {87, 0x57, false},  // F11
        {88, 0x58, false},  // F12
        {125, 0x5B, true},  // left Windows key
        {127, 0x5D, true},  // Menu
    };
    for (const Case& c : cases) {
        const PcKey* key = pcKeyForEvdev(c.evdev);
        ASSERT_NE(key, nullptr) << c.evdev;
        EXPECT_EQ(key->scan, c.scan) << c.evdev;
        EXPECT_EQ(key->extended, c.extended) << c.evdev;
    }
    // Gaps between the known codes as well as values far beyond them must give null, up to the
    // largest 32-bit number.
    for (std::uint32_t none : {0u, 84u, 85u, 89u, 101u, 113u, 128u, 240u, 0xFFFFFFFFu}) {
        EXPECT_EQ(pcKeyForEvdev(none), nullptr) << none;
    }
}

TEST(WaylandKeys, EveryPcKeyHasAnEvdevCode) {
    std::set<const PcKey*> reached;
    for (std::uint32_t code = 0; code < 256; ++code) {
        if (const PcKey* key = pcKeyForEvdev(code)) reached.insert(key);
    }
    // Keys are compared by scan code and extended flag, so the test does not depend on both
    // functions returning the same objects.
    std::set<std::pair<std::uint8_t, bool>> made;
    for (const PcKey* key : reached) made.insert({key->scan, key->extended});
    for (const PcKey& key : pcKeyTable()) {
        EXPECT_TRUE(made.contains({key.scan, key.extended})) << key.code;
    }
}

TEST(WaylandKeys, TheWindowsOwnKeys) {
    EXPECT_EQ(windowKeyForEvdev(87, false), WindowKey::fullscreenToggle);  // F11
    EXPECT_EQ(windowKeyForEvdev(28, true), WindowKey::fullscreenToggle);   // Alt+Enter
    EXPECT_EQ(windowKeyForEvdev(96, true), WindowKey::fullscreenToggle);   // Alt+keypad Enter
    EXPECT_EQ(windowKeyForEvdev(28, false), WindowKey::toVirtualPc);
    EXPECT_EQ(windowKeyForEvdev(88, false), WindowKey::screenshot);  // F12
    EXPECT_EQ(windowKeyForEvdev(88, true), WindowKey::screenshot);
    // Alt alone does not claim a key for the window: Alt+Esc still goes to the virtual PC.
    EXPECT_EQ(windowKeyForEvdev(1, true), WindowKey::toVirtualPc);
    // Code 240 has no PC key either, so it goes nowhere.
    EXPECT_EQ(windowKeyForEvdev(240, false), WindowKey::none);
}

}  // namespace
}  // namespace title1
