// The capture tool's command-line pieces: seconds, --key arguments and the option list.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/capture/options.h"
#include "record/keys/key_spec.h"

namespace title1 {
namespace {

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

TEST(ParseSeconds, RejectsAnythingElse) {
    for (std::string_view text : {"", ".", "-1", "+1", "1e3", " 1", "1 ", "1,5", "abc", "100001",
                                  "100000.000000001", "1.2.3"}) {
        EXPECT_FALSE(parseSeconds(text).has_value()) << "'" << text << "'";
    }
}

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
        std::string_view named;
    } cases[] = {
        {"foo@1", "foo"},    {"256@1", "256"},         {"1000@1", "1000"},     {"@1", "key"},
        {"+shift@1", "key"}, {"esc+hyper@1", "hyper"}, {"esc+@1", "modifier"}, {"esc", "SECONDS"},
        {"esc@", "time"},    {"esc@-1", "-1"},         {"esc@1@2", "esc@1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec);
        try {
            parseKeySpec(c.spec);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string_view(error.what()).find(c.named), std::string_view::npos)
                << error.what();
        }
    }
}

CaptureOptions parse(std::vector<std::string_view> args) {
    return parseOptions(args);
}

TEST(ParseOptions, RepeatableOptionsKeepTheirOrder) {
    const CaptureOptions options = parse({"--key", "esc@2.5", "--png", "4.0:late.png", "--summary",
                                          "--key", "enter@1", "--png", "0.5:dir/early:odd.png",
                                          "--loops-per-second", "20000", "--trace", "t.jsonl"});
    EXPECT_FALSE(options.help);
    EXPECT_TRUE(options.summary);
    EXPECT_EQ(options.tracePath, "t.jsonl");
    EXPECT_EQ(options.loopsPerSecond, 20000);
    ASSERT_EQ(options.keys.size(), 2u);
    EXPECT_EQ(options.keys[0].at, milliseconds(2500));
    EXPECT_EQ(options.keys[0].press.scan, 1);
    EXPECT_EQ(options.keys[1].at, seconds(1));
    EXPECT_EQ(options.keys[1].press.scan, 28);
    ASSERT_EQ(options.pngs.size(), 2u);
    EXPECT_EQ(options.pngs[0].at, seconds(4));
    EXPECT_EQ(options.pngs[0].path, "late.png");
    EXPECT_EQ(options.pngs[1].at, milliseconds(500));
    EXPECT_EQ(options.pngs[1].path, "dir/early:odd.png");  // only the first colon separates
}

TEST(ParseOptions, NothingGivenMeansDefaults) {
    const CaptureOptions options = parse({});
    EXPECT_FALSE(options.help || options.summary);
    EXPECT_FALSE(options.tracePath || options.loopsPerSecond);
    EXPECT_TRUE(options.keys.empty() && options.pngs.empty());
}

TEST(ParseOptions, LoopsPerSecondBounds) {
    EXPECT_EQ(parse({"--loops-per-second", "0"}).loopsPerSecond, 0);
    EXPECT_EQ(parse({"--loops-per-second", "1000000"}).loopsPerSecond, 1'000'000);
    for (std::string_view bad : {"+5", " 5", "0x10", "99999999999999999999"}) {
        EXPECT_THROW(parse({"--loops-per-second", bad}), OptionError) << bad;
    }
}

}  // namespace
}  // namespace title1
