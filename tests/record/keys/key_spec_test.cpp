// --key as people and scripts type it: every plain decimal time, rounded to the nearest
// nanosecond; names and modifiers in any letter case; and for everything else one line that
// names the argument and shows the right form.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/capture/options.h"
#include "record/keys/key_spec.h"

namespace title1 {
namespace {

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
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, nanoseconds(c.ns));
    }
}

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

// The whole message as title1-capture prints it, from the option parser.
std::string messageFor(std::string_view spec) {
    const std::vector<std::string_view> args = {"--key", spec};
    try {
        parseOptions(args);
    } catch (const OptionError& error) { return error.what(); }
    return "accepted";
}

TEST(KeyErrors, OneLineNamingTheArgumentWithTheRightForm) {
    const struct {
        std::string_view spec;
        std::string_view hint;
    } cases[] = {
        {"esc@-1", "expected seconds, like 2.5"},
        {"esc@+1", "expected seconds, like 2.5"},
        {"esc@1e3", "expected seconds, like 2.5"},
        {"esc@.", "expected seconds, like 2.5"},
        {"esc@", "expected seconds, like 2.5"},
        {"esc@1,5", "expected seconds, like 2.5"},
        {"esc@ 1", "expected seconds, like 2.5"},
        {"esc@inf", "expected seconds, like 2.5"},
        {"esc@nan", "expected seconds, like 2.5"},
        {"esc@100000.0000000006", "expected seconds, like 2.5"},
        {"esc@9999999", "expected seconds, like 2.5"},
        {"escape@1", "expected esc, enter, space, kp-enter or a scan code 0-255"},
        {"256@1", "expected esc, enter, space, kp-enter or a scan code 0-255"},
        {"-1@1", "expected esc, enter, space, kp-enter or a scan code 0-255"},
        {"@1", "expected esc, enter, space, kp-enter or a scan code 0-255"},
        {"esc+hyper@1", "expected shift, ctrl, alt, numlock, capslock or scrolllock"},
        {"esc+@1", "expected shift, ctrl, alt, numlock, capslock or scrolllock"},
        {"esc", "expected NAME[+MOD...]@SECONDS, like esc@2.5"},
        {"", "expected NAME[+MOD...]@SECONDS, like esc@2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        const std::string message = messageFor(c.spec);
        EXPECT_EQ(message.rfind("--key '" + std::string(c.spec) + "': ", 0), 0u) << message;
        EXPECT_NE(message.find(c.hint), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace title1
