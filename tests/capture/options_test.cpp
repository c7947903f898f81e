// The capture tool's option list, and --key's errors as the tool prints them: one line that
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

// The whole message as title1-capture prints it, from the option parser.
std::string messageFor(std::string_view spec) {
    // Gives the error text parseOptions throws for a lone --key with this spec. The parsed options
    // are discarded. When nothing is thrown the result is "accepted", which lacks the expected
    // prefix, so a wrongly accepted spec fails the caller's checks with a readable message.
    const std::vector<std::string_view> args = {"--key", spec};
    try {
        parseOptions(args);
    } catch (const OptionError& error) { return error.what(); }
    return "accepted";
}

TEST(KeyErrors, OneLineNamingTheArgumentWithTheRightForm) {
    // The hint shows which part of the spec is blamed: "escape@1" fails on the name, "esc+hyper@1"
    // on the modifier, "esc@1e3" on the time. Empty parts count as wrong ones, so "@1" gets the
    // name hint and "esc+@1" the modifier hint, while a spec with no @ gets the whole form. Plain
    // decimals that are too large, like 9999999, get the same hint as malformed times.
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
        // rfind from position 0 can match only at the very start, so this is a prefix test. For
        // "esc@." the message must begin with --key 'esc@.': and a space.
        EXPECT_EQ(message.rfind("--key '" + std::string(c.spec) + "': ", 0), 0u) << message;
        EXPECT_NE(message.find(c.hint), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// Taking a vector by value lets the tests pass braced lists, including {} for no arguments.
CaptureOptions parse(std::vector<std::string_view> args) {
    return parseOptions(args);
}

TEST(ParseOptions, RepeatableOptionsKeepTheirOrder) {
    // The times run backwards within each kind (2.5 then 1, 4.0 then 0.5) and the kinds are
    // interleaved, so sorting by time would fail the index checks below.
    const CaptureOptions options = parse({"--key", "esc@2.5", "--png", "4.0:late.png", "--summary",
                                          "--key", "enter@1", "--png", "0.5:dir/early:odd.png",
                                          "--loops-per-second", "20000", "--trace", "t.jsonl"});
    EXPECT_FALSE(options.help);
    EXPECT_TRUE(options.summary);
    EXPECT_EQ(options.tracePath, "t.jsonl");
    EXPECT_EQ(options.loopsPerSecond, 20000);
    // ASSERT stops the test here on a wrong count, before the indexing below could run past the
    // end.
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
    // Signs, leading blanks and hex prefixes are refused, not skipped. The last value, 20 digits
    // long, exceeds even an unsigned 64-bit integer, so overflow must raise OptionError too.
    for (std::string_view bad : {"+5", " 5", "0x10", "99999999999999999999"}) {
        EXPECT_THROW(parse({"--loops-per-second", bad}), OptionError) << bad;
    }
}

}  // namespace
}  // namespace title1
