// title1-capture's command line as a user meets it: bad arguments and --help.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/capture_process.h"

namespace title1::hosts_test {
namespace {

// Starts title1-capture as a separate process in a fresh temporary folder and judges it by its
// exit status, its two output streams and the names of the files it leaves. A table of bad command
// lines feeds one parameterized test, and the tests after it cover --help. The last test runs a
// copy of the tool from a folder of its own. It changes environment variables of the test process
// and has to put them back, since later tests in the same process would see the change.
struct BadArguments {
    std::string name;
    std::vector<std::string> args;
    std::string named;  // what the message must contain to name the argument
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it a failing case would be described by the raw bytes of its strings.
void PrintTo(const BadArguments& c, std::ostream* os) {
    *os << c.name;
}

class CaptureBadArguments : public ::testing::TestWithParam<BadArguments> {};

// One line on stderr naming the argument, status 2, nothing on stdout and no file written,
// even for outputs named before the bad argument.
TEST_P(CaptureBadArguments, RefusedWithOneLineAndNothingWritten) {
    const BadArguments& c = GetParam();
    TempDir dir;
    // TraceIsFolder names this folder as its trace file. It is made before the snapshot below, so
    // it counts as already there.
    fs::create_directory(dir.work() / "sub");
    const auto before = dir.contents();

    const ProcessResult result = runCapture(dir, c.args);

    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("title1-capture: ")) << result.err;
    // Stops here on empty text because the next check would pass on it: find gives npos, and
    // size() - 1 wraps round to the same value.
    ASSERT_FALSE(result.err.empty());
    // The first newline must be the last character, which means one line, and a finished one. For
    // "ab\n" both sides are 2.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    EXPECT_EQ(dir.contents(), before);
}

// Each row holds a test name, the arguments and the text the message must contain. The lambda
// turns the name into part of the test's name, so it must be unique and made of letters and
// digits. Where the value is missing or empty, the row expects the option's name instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureBadArguments,
    ::testing::Values(
        BadArguments{"UnknownOption", {"--bogus"}, "--bogus"},
        BadArguments{"BareWord", {"t.jsonl"}, "t.jsonl"},
        BadArguments{"TraceWithoutValue", {"--trace"}, "--trace"},
        BadArguments{"TraceEmpty", {"--trace", ""}, "--trace"},
        BadArguments{"TraceTwice", {"--trace", "a.jsonl", "--trace", "b.jsonl"}, "--trace"},
        BadArguments{"KeyWithoutValue", {"--key"}, "--key"},
        BadArguments{"KeyBadName", {"--key", "foo@1"}, "foo@1"},
        BadArguments{"KeyScanCodeTooBig", {"--key", "256@1"}, "256@1"},
        BadArguments{"KeyBadModifier", {"--key", "esc+hyper@1"}, "esc+hyper@1"},
        BadArguments{"KeyMissingTime", {"--key", "esc"}, "'esc'"},
        BadArguments{"KeyNegativeTime", {"--key", "esc@-1"}, "esc@-1"},
        BadArguments{"KeyTwoDots", {"--key", "esc@1.2.3"}, "esc@1.2.3"},
        BadArguments{"KeyWordTime", {"--key", "esc@abc"}, "esc@abc"},
        BadArguments{"LoopsNegative", {"--loops-per-second", "-1"}, "-1"},
        BadArguments{"LoopsTooMany", {"--loops-per-second", "1000001"}, "1000001"},
        BadArguments{"LoopsTrailingJunk", {"--loops-per-second", "12x"}, "12x"},
        BadArguments{"LoopsEmpty", {"--loops-per-second", ""}, "--loops-per-second"},
        BadArguments{"LoopsFraction", {"--loops-per-second", "1.5"}, "1.5"},
        BadArguments{"LoopsTwice",
                     {"--loops-per-second", "1", "--loops-per-second", "2"},
                     "--loops-per-second"},
        BadArguments{"PngWithoutColon", {"--png", "x.png"}, "x.png"},
        BadArguments{"PngEmptyFile", {"--png", "1:"}, "--png"},
        BadArguments{"PngBadTime", {"--png", "abc:x.png"}, "abc:x.png"},
        BadArguments{"PngNegativeTime", {"--png", "-1:x.png"}, "-1:x.png"},
        BadArguments{"PngMissingFolder", {"--png", "1:nowhere/x.png"}, "nowhere/x.png"},
        BadArguments{"TraceIsFolder", {"--trace", "sub"}, "sub"},
        BadArguments{"TraceMissingFolder", {"--trace", "nowhere/t.jsonl"}, "nowhere/t.jsonl"},
        BadArguments{"GoodTraceThenUnknown", {"--trace", "t.jsonl", "--bogus"}, "--bogus"},
        BadArguments{
            "GoodTraceThenBadKey", {"--trace", "t.jsonl", "--summary", "--key", "esc"}, "esc"},
        BadArguments{"GoodOutputsThenPngNowhere",
                     {"--trace", "t.jsonl", "--png", "1:a.png", "--png", "2:nowhere/b.png"},
                     "nowhere/b.png"},
        BadArguments{"HelpThenUnknown", {"--help", "--bogus"}, "--bogus"}),
    [](const auto& info) { return info.param.name; });

TEST(CaptureHelp, PrintsUsageNamingEveryOption) {
    TempDir dir;
    const ProcessResult result = runCapture(dir, {"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with("usage: title1-capture")) << result.out;
    for (const char* option :
         {"--trace", "--key", "--loops-per-second", "--png", "--summary", "--help"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(dir.contents().empty());
}

// --help wins over outputs it would otherwise have written, and does not play the title.
TEST(CaptureHelp, WritesNoOutputs) {
    TempDir dir;
    // The outputs come before --help, so a tool that opened files as it met them would leave some
    // behind.
    const ProcessResult result =
        runCapture(dir, {"--trace", "t.jsonl", "--summary", "--png", "1:a.png", "--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(result.out.starts_with("usage: ")) << result.out;
    EXPECT_TRUE(dir.contents().empty());
}

// A copy of the tool without the window module beside it (a machine without the desktop
// libraries) records as ever, and --window says in one line that the module is missing where a
// display is named, and that there is no display where none is.
TEST(CaptureWithoutWindowModule, RecordsAndRefusesOnlyTheWindow) {
    TempDir dir;
    // Under root(), not work(), so the copy is not among the files contents() reports at the end.
    const fs::path alone = dir.root() / "alone" / "title1-capture";
    fs::create_directories(alone.parent_path());
    fs::copy_file(TITLE1_CAPTURE, alone);

    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    // An empty optional means the variable was unset, which differs from set to an empty string;
    // the restore below needs to tell them apart.
    std::vector<Saved> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        // Copies the text at once, since the pointer from getenv may not outlive the unsetenv that
        // follows.
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        ::unsetenv(name);
    }
    const ProcessResult none = runProgram(alone, dir, {"--window", "--gif", "g.gif"});
    ::setenv("DISPLAY", ":9999", 1);
    const ProcessResult named = runProgram(alone, dir, {"--window", "--gif", "g.gif"});
    // Restored before the checks, so a failed expectation cannot leave the changed environment to
    // later tests.
    for (const Saved& variable : saved) {
        if (variable.value)
            ::setenv(variable.name, variable.value->c_str(), 1);
        else
            ::unsetenv(variable.name);
    }
    // std::pair deduces const char* for both literals despite their different lengths, so the two
    // pairs have one type and can share a braced list.
    for (const auto& [window, says] : {std::pair{&none, "no display could be opened"},
                                       std::pair{&named, "window module is not installed"}}) {
        EXPECT_EQ(window->exitStatus, 2);
        EXPECT_EQ(window->err.find('\n'), window->err.size() - 1) << window->err;
        EXPECT_NE(window->err.find(says), std::string::npos) << window->err;
    }
    EXPECT_TRUE(dir.contents().empty());

    // The same lone copy must succeed once --window is dropped. The esc key at 2 seconds cuts the
    // recording short.
    const ProcessResult gif = runProgram(alone, dir, {"--gif", "g.gif", "--key", "esc@2"});
    EXPECT_EQ(gif.exitStatus, 0) << gif.err;
    EXPECT_EQ(readFile(dir.work() / "g.gif").substr(0, 6), "GIF89a");
}

}  // namespace
}  // namespace title1::hosts_test
