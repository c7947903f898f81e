// --key specs as people and scripts type them: every plain decimal time, exact or rounded to the
// nearest nanosecond, and the rest refused; names, codes and modifiers in any letter case.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "record/keys/key_spec.h"

namespace title1 {
namespace {

// The tenth decimal decides the rounding, and a half goes up. In 0.9999999996 the first nine
// decimals are all nines, so the 6 after them carries into a whole second. The limit of 100000
// seconds holds for the rounded value, which is why 99999.9999999999 is accepted.
TEST(KeyTimes, EveryPlainDecimalRoundedToTheNearestNanosecond) {
    const struct {
        std::string_view text;
        std::int64_t ns;
    } cases[] = {
        {"2.5", 2'500'000'000},
        {".5", 500'000'000},
        {"5.", 5'000'000'000},
        {"0.", 0},
        {".0", 0},
        {"2.6560010000000003", 2'656'001'000},  // a float printer's tail, rounded away
        {"0.1000000004", 100'000'000},          // below the half: down
        {"0.1000000005", 100'000'001},          // the half: up
        {"0.9999999996", 1'000'000'000},        // carries into the seconds
        {"1.0000000001", 1'000'000'000},
        {"99999.9999999999", 100'000'000'000'000},  // rounds up to the limit, still allowed
        {"0000002.5", 2'500'000'000},               // leading zeros are not digits of value
        {"100000", 100'000'000'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseSeconds(c.text);
        // Stops the whole test at the first refused text, since reading an empty optional below
        // would be undefined.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, nanoseconds(c.ns));
    }
}

// The keypad's Enter shares its scan code with the main one and differs only in the extended bit
// of the shift byte. A code with a leading zero is still decimal: 057 is 57, the space bar, not
// octal 47.
TEST(KeyNames, AnyLetterCase) {
    const struct {
        std::string_view spec;
        std::uint8_t scan;
        std::uint8_t shift;
    } cases[] = {
        {"ESC@1", scan::esc, 0},
        {"Enter+Shift@1", scan::enter, shift::leftShift},
        {"SPACE+CTRL+Alt@1", scan::space, shift::ctrl | shift::alt},
        {"KP-Enter@1", scan::enter, shift::extended},
        {"esc+NumLock+CapsLock+ScrollLock@1", scan::esc,
         shift::numLock | shift::capsLock | shift::scrollLock},
        {"057@1", scan::space, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        const ScriptedKey key = parseKeySpec(c.spec);
        EXPECT_EQ(key.press.scan, c.scan);
        EXPECT_EQ(key.press.shift, c.shift);
        EXPECT_EQ(key.at, seconds(1));
    }
}

// With nine decimals or fewer nothing is rounded, so each expected time is exact, the limit itself
// included.
TEST(ParseSeconds, ExactToTheNanosecond) {
    const struct {
        std::string_view text;
        EmuTime expected;
    } cases[] = {
        {"0", 0},
        {"2", seconds(2)},
        {"3.25", milliseconds(3250)},
        {"0.000000001", nanoseconds(1)},
        {"1.5", nanoseconds(1'500'000'000)},
        {"12.345678901", nanoseconds(12'345'678'901)},
        {"007", seconds(7)},
        {"100000", seconds(100'000)},
        {"100000.000000000", seconds(100'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseSeconds(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.expected);
    }
}

// Signs, exponents, blanks on either side and a decimal comma are all refused, not skipped or
// trimmed. The limit is tight: 100000.000000001, one nanosecond over, already fails.
TEST(ParseSeconds, RejectsAnythingElse) {
    for (std::string_view text : {"", ".", "-1", "+1", "1e3", " 1", "1 ", "1,5", "abc", "100001",
                                  "100000.000000001", "1.2.3"}) {
        EXPECT_FALSE(parseSeconds(text).has_value()) << "'" << text << "'";
    }
}

// Scan codes and lock bits are written as plain numbers here, so a changed constant shows up as a
// failure. Codes run from 0 to 255, both ends allowed. Modifiers are combined as bits, so a
// repeated shift changes nothing; the three locks make 0x70, and shift, ctrl and alt bring it to
// 0x7e.
TEST(ParseKeySpec, NamesCodesAndModifiers) {
    const struct {
        std::string_view spec;
        std::uint8_t scan;
        std::uint8_t shift;
        EmuTime at;
    } cases[] = {
        {"esc@0", 1, 0, 0},
        {"enter@1.5", 28, 0, nanoseconds(1'500'000'000)},
        {"space+shift@2", 57, shift::leftShift, seconds(2)},
        {"kp-enter@3", 28, shift::extended, seconds(3)},
        {"kp-enter+ctrl@3", 28, shift::extended | shift::ctrl, seconds(3)},
        {"42+ctrl+alt@0.000000001", 42, shift::ctrl | shift::alt, nanoseconds(1)},
        {"0@1", 0, 0, seconds(1)},
        {"255@1", 255, 0, seconds(1)},
        {"esc+numlock@1", 1, 0x20, seconds(1)},
        {"esc+capslock@1", 1, 0x40, seconds(1)},
        {"esc+scrolllock@1", 1, 0x10, seconds(1)},
        {"esc+shift+ctrl+alt+numlock+capslock+scrolllock@1", 1, 0x7e, seconds(1)},
        {"esc+shift+shift@1", 1, shift::leftShift, seconds(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        const ScriptedKey key = parseKeySpec(c.spec);
        EXPECT_EQ(key.press.scan, c.scan);
        EXPECT_EQ(key.press.shift, c.shift);
        EXPECT_EQ(key.at, c.at);
    }
}

TEST(ParseKeySpec, RejectsWithMessageNamingThePart) {
    const struct {
        std::string_view spec;
        // A piece of text the message must contain; the rest of its wording is free to change.
        std::string_view named;
    } cases[] = {
        {"foo@1", "foo"},    {"256@1", "256"},         {"1000@1", "1000"},     {"@1", "key"},
        {"+shift@1", "key"}, {"esc+hyper@1", "hyper"}, {"esc+@1", "modifier"}, {"esc", "SECONDS"},
        {"esc@", "time"},    {"esc@-1", "-1"},         {"esc@1@2", "esc@1"},
    };
    // A spec with two @ signs is split at the last one, so the message for esc@1@2 names esc@1 as
    // the key.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        try {
            parseKeySpec(c.spec);
            // Reached only if nothing was thrown. It records the failure and lets the loop go on
            // to the next spec, whereas an exception of another type would leave the loop and fail
            // the test.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string_view(error.what()).find(c.named), std::string_view::npos)
                << error.what();
        }
    }
}

}  // namespace
}  // namespace title1
