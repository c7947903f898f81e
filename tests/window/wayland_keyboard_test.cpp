/*
 * Feeds a keyboard object the events a Wayland compositor would send (keymap, keys, modifiers,
 * repeat rate, loss of focus) and checks the presses that come out. A key going down gives a press
 * with the modifiers as they stand after it; a key going up gives none. Times are arguments, so
 * repeats are tested without a clock or any waiting.
 */
#include "hosts/window/wayland_keyboard.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <string>

namespace title1 {
namespace {

// Evdev codes as Wayland sends them, without the offset of 8 that XKB keycodes carry.
constexpr std::uint32_t esc = 1;
constexpr std::uint32_t keyA = 30;
constexpr std::uint32_t keyX = 45;
constexpr std::uint32_t leftShift = 42;
constexpr std::uint32_t rightShift = 54;
constexpr std::uint32_t rightAlt = 100;
constexpr std::uint32_t leftCtrl = 29;
constexpr std::uint32_t numLock = 69;
constexpr std::uint32_t capsLock = 58;
constexpr WallNs ms = 1'000'000;

// A US keymap as a compositor sends it: xkbcommon's text of the usual rules.
std::string usKeymap() {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::string text;
    if (keymap != nullptr) {
        char* made = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        // The caller owns the text xkbcommon returns, so it is copied before being freed.
        text = made;
        std::free(made);
    }
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return text;
}

class WaylandKeyboardTest : public testing::Test {
  protected:
    // A fatal failure here makes GoogleTest skip the test's body, so no fixture test runs without
    // its keymap.
    void SetUp() override { ASSERT_TRUE(keys.takeKeymap(usKeymap())); }
    HostModifiers press(std::uint32_t code, WallNs at = 0) {
        const auto made = keys.key(code, true, at);
        EXPECT_TRUE(made.has_value());
        // A missing press has already failed above; plain modifiers let the test go on without
        // reading an empty optional.
        return made ? made->mods : HostModifiers{};
    }
    void release(std::uint32_t code) { EXPECT_FALSE(keys.key(code, false, 0).has_value()); }
    WaylandKeyboard keys;
};

TEST_F(WaylandKeyboardTest, ShiftsApartCtrlAndAltFromTheKeysHeld) {
    press(leftShift);
    HostModifiers mods = press(keyA);
    EXPECT_TRUE(mods.leftShift);
    EXPECT_FALSE(mods.rightShift);
    release(keyA);
    release(leftShift);
    press(rightShift);
    mods = press(keyA);
    EXPECT_FALSE(mods.leftShift);
    EXPECT_TRUE(mods.rightShift);
    release(rightShift);
    press(leftCtrl);
    press(rightAlt);
    mods = press(esc);
    EXPECT_TRUE(mods.ctrl);
    EXPECT_TRUE(mods.alt);
    EXPECT_FALSE(mods.leftShift || mods.rightShift);
}

TEST_F(WaylandKeyboardTest, ALockKeyReportsTheLocksNewStateAndTheCompositorHasTheLastWord) {
    EXPECT_TRUE(press(numLock).numLock);  // the press itself already applied
    release(numLock);
    EXPECT_TRUE(press(esc).numLock);
    release(esc);
    // The second press switches the lock off again: the state turns over on presses, and releases
    // leave it alone.
    EXPECT_FALSE(press(numLock).numLock);
    release(numLock);
    const HostModifiers caps = press(capsLock);
    EXPECT_TRUE(caps.capsLock);
    EXPECT_FALSE(caps.numLock);
    release(capsLock);
    // The compositor says every lock is off (its own state differs): that is the state.
    keys.modifiers(0, 0, 0, 0);
    const HostModifiers mods = press(esc);
    EXPECT_FALSE(mods.capsLock);
    EXPECT_FALSE(mods.numLock);
}

TEST_F(WaylandKeyboardTest, AHeldKeyRepeatsAtTheCompositorsRateUntilReleased) {
    // 25 repeats a second are 40 ms apart, after a first wait of 600 ms: a press at 1000 ms
    // repeats from 1600 ms.
    keys.repeatInfo(25, 600);
    press(keyX, 1000 * ms);
    ASSERT_EQ(keys.nextRepeat(), 1600 * ms);
    std::vector<WaylandKeyboard::Press> repeats;
    keys.repeatsDue(1599 * ms, repeats);
    EXPECT_TRUE(repeats.empty());
    // One late call hands over all repeats due so far, including the one due exactly now.
    keys.repeatsDue(1680 * ms, repeats);
    ASSERT_EQ(repeats.size(), 3u);  // at 1600, 1640 and 1680 ms
    for (const auto& repeat : repeats) {
        EXPECT_EQ(repeat.code, keyX);
        EXPECT_TRUE(repeat.repeat);
    }
    EXPECT_EQ(repeats[2].at, 1680 * ms);
    // A second key takes the repeat over; its release ends it.
    press(keyA, 1700 * ms);
    // 1700 + 600: the new key starts its own wait, and X's next repeat at 1720 ms is dropped.
    EXPECT_EQ(keys.nextRepeat(), 2300 * ms);
    release(keyA);
    // X is still held, yet it does not get the repeat back.
    EXPECT_FALSE(keys.nextRepeat().has_value());
    // Losing the keyboard ends it too, and forgets the keys held.
    press(leftShift);
    press(keyX, 3000 * ms);
    keys.leave();
    EXPECT_FALSE(keys.nextRepeat().has_value());
    EXPECT_FALSE(press(keyA).leftShift);
}

TEST_F(WaylandKeyboardTest, NoRepeatWhenTheCompositorAsksForNone) {
    keys.repeatInfo(0, 600);
    press(keyX);
    EXPECT_FALSE(keys.nextRepeat().has_value());
}

TEST(WaylandKeyboard, WithoutAKeymapKeysStillGoWithTheShiftsHeld) {
    // Built without the fixture, whose SetUp would have loaded a keymap.
    WaylandKeyboard keys;
    EXPECT_FALSE(keys.takeKeymap("not a keymap"));
    keys.key(leftShift, true, 0);
    const auto made = keys.key(esc, true, 0);
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(made->mods.leftShift);
    EXPECT_FALSE(made->mods.numLock);
    EXPECT_FALSE(keys.nextRepeat().has_value());
}

}  // namespace
}  // namespace title1
