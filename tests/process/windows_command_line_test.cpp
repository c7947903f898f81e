// A child's command line on Windows and the search for its program on PATH. The quoting table
// holds the documented splitting examples read backwards; on Windows every case also goes
// through the system's own CommandLineToArgvW and must come back unchanged.
#include "process/windows_command_line.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "process/utf16.h"
#endif

namespace title1 {
namespace {

struct QuotingCase {
    std::string argument;
    std::string quoted;
};

const QuotingCase quotingCases[] = {
    {"plain", "plain"},
    {"", "\"\""},
    {"a b c", "\"a b c\""},
    {"tab\there", "\"tab\there\""},
    {"line\nfeed", "\"line\nfeed\""},
    {"ab\"c", "\"ab\\\"c\""},
    {"\"", "\"\\\"\""},
    // Backslashes are literal where no quote follows, inside quotes or out.
    {"a\\\\\\b", "a\\\\\\b"},
    {"\\", "\\"},
    {"C:\\Program Files\\x", "\"C:\\Program Files\\x\""},
    // Before a quote of the argument: doubled, and the quote escaped.
    {"a\\\"b", "\"a\\\\\\\"b\""},
    {"a\\\\\"b c", "\"a\\\\\\\\\\\"b c\""},
    // Before the closing quote: doubled.
    {"C:\\Program Files\\x\\", "\"C:\\Program Files\\x\\\\\""},
    {"two \\\\", "\"two \\\\\\\\\""},
    // What ffmpeg is given: as it is.
    {"scale=1600:1200:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p",
     "scale=1600:1200:flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p"},
    {".\\.ТУРУМУТ.mp4.12.tmp", ".\\.ТУРУМУТ.mp4.12.tmp"},
};

TEST(WindowsCommandLine, QuotesEachArgumentForTheChildsSplitting) {
    for (const QuotingCase& c : quotingCases)
        EXPECT_EQ(quotedArgument(c.argument), c.quoted) << c.argument;
}

TEST(WindowsCommandLine, ProgramInQuotesThenTheArguments) {
    EXPECT_EQ(windowsCommandLine("C:\\Program Files\\ffmpeg\\bin\\ffmpeg.exe", {"-i", "a b", ""}),
              "\"C:\\Program Files\\ffmpeg\\bin\\ffmpeg.exe\" -i \"a b\" \"\"");
}

#ifdef _WIN32
// The system's own splitting gives every argument back, byte for byte.
TEST(WindowsCommandLine, CommandLineToArgvGivesTheArgumentsBack) {
    std::vector<std::string> arguments;
    for (const QuotingCase& c : quotingCases) arguments.push_back(c.argument);
    arguments.insert(arguments.end(), {"\\\\\\\"", "\"\"", "a\"b\"c d", "end\\"});
    const std::string program = "C:\\Program Files\\ffmpeg\\ffmpeg.exe";
    const std::optional<std::u16string> line =
        utf16FromUtf8(windowsCommandLine(program, arguments));
    ASSERT_TRUE(line);
    const std::wstring wideLine(line->begin(), line->end());
    int count = 0;
    wchar_t** split = CommandLineToArgvW(wideLine.c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> back;
    for (int i = 0; i < count; ++i) {
        const std::wstring_view word(split[i]);
        back.push_back(utf8FromUtf16(std::u16string(word.begin(), word.end())).value_or("?"));
    }
    LocalFree(split);
    arguments.insert(arguments.begin(), program);
    EXPECT_EQ(back, arguments);
}
#endif

struct SearchCase {
    std::string name;
    std::string pathValue;
    std::set<std::string> files;  // where a file is
    std::optional<std::string> found;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowsPathSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(WindowsPathSearch, FindsTheFirstInAFullPathFolder) {
    const SearchCase& c = GetParam();
    std::vector<std::string> asked;
    const auto isFile = [&](const std::string& candidate) {
        asked.push_back(candidate);
        return c.files.contains(candidate);
    };
    EXPECT_EQ(findOnWindowsPath("ffmpeg.exe", c.pathValue, isFile), c.found);
    // Nothing outside a full-path folder is even looked at.
    for (const std::string& candidate : asked)
        EXPECT_TRUE(isFullWindowsPath(candidate)) << candidate;
}

const std::set<std::string> everywhere = {"ffmpeg.exe",        ".\\ffmpeg.exe",
                                          "bin\\ffmpeg.exe",   "\\tools\\ffmpeg.exe",
                                          "C:bin\\ffmpeg.exe", "C:\\good\\ffmpeg.exe"};

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsPathSearch,
    ::testing::Values(SearchCase{"InTheSecondFolder",
                                 "C:\\Windows\\system32;D:\\ffmpeg\\bin",
                                 {"D:\\ffmpeg\\bin\\ffmpeg.exe"},
                                 "D:\\ffmpeg\\bin\\ffmpeg.exe"},
                      SearchCase{"TheFirstWins",
                                 "C:\\a;C:\\b",
                                 {"C:\\a\\ffmpeg.exe", "C:\\b\\ffmpeg.exe"},
                                 "C:\\a\\ffmpeg.exe"},
                      // The current folder and folders under it, empty, relative, drive-relative or
                      // rooted on the current drive, are never searched, even where the file is.
                      SearchCase{"NeverTheCurrentFolder", ";.;bin;\\tools;C:bin;C:\\good",
                                 everywhere, "C:\\good\\ffmpeg.exe"},
                      SearchCase{"OnlyRelativeFolders", ".;bin;;", everywhere, std::nullopt},
                      SearchCase{"ASemicolonInQuotes",
                                 "\"C:\\odd;name\";C:\\b",
                                 {"C:\\odd;name\\ffmpeg.exe", "C:\\b\\ffmpeg.exe"},
                                 "C:\\odd;name\\ffmpeg.exe"},
                      SearchCase{"QuotesAroundASpace",
                                 "\"C:\\Program Files\\ffmpeg\\bin\"",
                                 {"C:\\Program Files\\ffmpeg\\bin\\ffmpeg.exe"},
                                 "C:\\Program Files\\ffmpeg\\bin\\ffmpeg.exe"},
                      SearchCase{"ATrailingSeparator",
                                 "C:\\tools\\;D:/other/",
                                 {"D:/other/ffmpeg.exe"},
                                 "D:/other/ffmpeg.exe"},
                      SearchCase{"AShare",
                                 "\\\\server\\share\\bin",
                                 {"\\\\server\\share\\bin\\ffmpeg.exe"},
                                 "\\\\server\\share\\bin\\ffmpeg.exe"},
                      SearchCase{"NowhereOnPath", "C:\\a;C:\\b", {}, std::nullopt},
                      SearchCase{"NoPathAtAll", "", everywhere, std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace title1
