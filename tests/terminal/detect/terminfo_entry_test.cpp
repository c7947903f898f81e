// The terminfo reader against the system's own tools: the entries installed here, read as
// infocmp reads them; entries compiled by tic in both number formats, with user-defined
// capabilities; the search path; and damaged files, which must be refused without a fault.
#include "hosts/terminal/detect/terminfo_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "tests/terminal/detect/compiled_terminfo.h"

namespace title1 {
namespace {

// Gives back what the command prints on its standard output. The exit status from pclose is
// dropped, so a command that fails without printing looks the same as one that could not be
// started: an empty string, which infocmp() turns into an empty map.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
    return output;
}

// infocmp's escapes back into bytes: \E, ^X, \n and the like, \ooo.
std::string unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The control character is the letter's low five bits: ^G is 0x47 & 0x1F = 7. A caret or
        // backslash that ends the text has nothing to escape and is copied as it stands by the
        // last branch.
        if (c == '^' && i + 1 < text.size()) {
            bytes += static_cast<char>(text[++i] & 0x1F);
        } else if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            if (e == 'E' || e == 'e')
                bytes += '\x1b';
            else if (e == 'n')
                bytes += '\n';
            else if (e == 'r')
                bytes += '\r';
            else if (e == 't')
                bytes += '\t';
            else if (e == 'b')
                bytes += '\b';
            else if (e == 'f')
                bytes += '\f';
            else if (e == 's')
                bytes += ' ';
            else if (e >= '0' && e <= '7') {
                // Up to three octal digits make one byte, so \0331 is ESC followed by the digit 1.
                // The loop takes at most two more digits after the first, and \007 gives 7.
                int value = e - '0';
                for (int k = 0;
                     k < 2 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7'; ++k)
                    value = value * 8 + (text[++i] - '0');
                bytes += static_cast<char>(value == 0 ? 0x80 : value);  // \0 stands for NUL
            } else {
                bytes += e;  // \\, \,, \^, \:
            }
        } else {
            bytes += c;
        }
    }
    return bytes;
}

// What infocmp says of an entry: capability name to its value ("" for a boolean).
std::map<std::string, std::string> infocmp(const std::string& term) {
    // Asks for one capability per line (-1) with the user-defined ones included (-x), then cuts
    // each line at its mark. String values are unescaped into bytes; numbers stay as text, since
    // infocmp may print them in decimal or hexadecimal. An unknown terminal gives an empty map.
    std::map<std::string, std::string> capabilities;
    const std::string text = run("infocmp -1 -x " + term + " 2>/dev/null");
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        from = end + 1;
        // Capability lines start with a tab. The comment and the line of names do not, and are
        // skipped.
        if (line.empty() || line[0] != '\t') continue;
        line = line.substr(1, line.size() - 2);  // the tab and the comma
        // The first mark ends the name, so a later = or # belongs to the value. In colors#0x100
        // the name is colors and the value 0x100.
        const std::size_t mark = line.find_first_of("=#");
        if (mark == std::string::npos)
            capabilities[line] = "";
        else
            capabilities[line.substr(0, mark)] =
                line[mark] == '=' ? unescape(line.substr(mark + 1)) : line.substr(mark + 1);
    }
    return capabilities;
}

// A file that cannot be opened gives an empty vector, so the caller has to check the size before
// relying on the bytes.
std::vector<std::uint8_t> bytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Names no place of its own, which leaves the search with the system's folders.
TerminfoPlaces systemOnly() {
    return {};
}

TEST(TerminfoEntry, ReadsTheInstalledEntriesAsInfocmpDoes) {
    for (const char* term : {"vt100", "linux", "screen", "screen-256color", "xterm",
                             "xterm-256color", "tmux-256color", "rxvt-unicode-256color"}) {
        const auto expected = infocmp(term);
        // Checked before anything is compared: against an empty map, every capability would be
        // expected to be absent.
        ASSERT_FALSE(expected.empty()) << "infocmp knows no " << term;
        const auto entry = loadTerminfo(term, systemOnly());
        ASSERT_TRUE(entry.has_value()) << term;
        for (const char* flag : {"am", "xenl", "bce"})
            EXPECT_EQ(entry->flag(flag), expected.contains(flag)) << term << " " << flag;
        if (expected.contains("colors")) {
            // Base 0 lets stoi read both forms infocmp may print: 256 and 0x100 give the same
            // number.
            EXPECT_EQ(entry->number("colors"), std::stoi(expected.at("colors"), nullptr, 0))
                << term;
        } else {
            EXPECT_FALSE(entry->number("colors").has_value()) << term;
        }
        // Presence has to agree in both directions: a string infocmp does not list must come back
        // as no value, not as an empty string.
        for (const char* name : {"smcup", "rmcup", "civis", "cnorm", "smam", "rmam"}) {
            if (expected.contains(name)) {
                EXPECT_EQ(entry->string(name), expected.at(name)) << term << " " << name;
            } else {
                EXPECT_FALSE(entry->string(name).has_value()) << term << " " << name;
            }
        }
        for (const auto& [name, value] : expected) {
            // flag() has to be true for a user-defined capability of another type as well: Ms is a
            // string, as the description in the next test shows, yet its presence counts as a set
            // flag.
            if (name == "AX" || name == "XT" || name == "Ms" || name == "E3") {
                EXPECT_TRUE(entry->flag(name)) << term << " user-defined " << name;
            }
        }
    }
}

// The number of colours, 0x1000000, is far above 32767, the most a signed 16-bit number holds, so
// tic has to choose the format with 32-bit numbers.
TEST(CompiledEntries, DirectColourInTheThirtyTwoBitFormat) {
    const auto bytes = testing::compileTerminfo(
        "direct-test",
        "direct-test|a terminal with 24-bit colour,\n"
        "\tbce, RGB, Tc, colors#0x1000000, U8#1,\n"
        "\tsmcup=\\E[?1049h, Ms=\\E]52;%p1%s;%p2%s\\007, Smulx=\\E[4:%p1%dm,\n");
    // The two bytes of the magic number are read next, so an empty result from a failed tic has to
    // stop the test here.
    ASSERT_GE(bytes.size(), 2u) << "tic failed";
    // The magic number is stored low byte first: 0x1E, 0x02 gives 0x021E, which is 01036 in octal.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 01036) << "tic wrote the legacy format";
    const auto entry = parseTerminfo(bytes);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->names(), "direct-test|a terminal with 24-bit colour");
    EXPECT_TRUE(entry->flag("bce"));
    EXPECT_TRUE(entry->flag("RGB"));
    EXPECT_TRUE(entry->flag("Tc"));
    EXPECT_FALSE(entry->flag("xenl"));
    EXPECT_EQ(entry->number("colors"), 0x1000000);
    EXPECT_EQ(entry->number("U8"), 1);
    EXPECT_EQ(entry->string("smcup"), "\x1b[?1049h");
    EXPECT_EQ(entry->string("Smulx"), "\x1b[4:%p1%dm");
    // tic turns \007 into the one byte 0x07, but the parameter codes such as %p1%s stay in the
    // string unexpanded.
    EXPECT_EQ(entry->string("Ms"), "\x1b]52;%p1%s;%p2%s\x07");
    EXPECT_FALSE(entry->string("rmcup").has_value());
}

TEST(CompiledEntries, TheLegacyFormatWithUserDefinedCapabilities) {
    const auto bytes = testing::compileTerminfo(
        "legacy-test",
        "legacy-test|sixteen colours,\n\tcolors#16, Tc, XM=\\E[?1000h,\n\tcivis=\\E[?25l,\n");
    ASSERT_GE(bytes.size(), 2u) << "tic failed";
    // Sixteen colours fit in 16 bits, so tic keeps to the legacy format: bytes 0x1A, 0x01 make
    // 0x011A, or 0432 in octal.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 0432);
    const auto entry = parseTerminfo(bytes);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->number("colors"), 16);
    EXPECT_TRUE(entry->flag("Tc"));
    EXPECT_FALSE(entry->flag("RGB"));
    // XM is user-defined and civis is standard. The two are stored in different sections of the
    // file, and both have to be found by name.
    EXPECT_EQ(entry->string("XM"), "\x1b[?1000h");
    EXPECT_EQ(entry->string("civis"), "\x1b[?25l");
}

// Gives each test an empty terminfo folder of its own. The process id keeps test programs running
// at the same time apart, and TearDown removes the folder before the next test in this process
// makes it again.
class TerminfoSearch : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("terminfo-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Compiles a description with tic into the folder.
    void compile(const std::string& description) {
        const auto source = folder_ / "source.ti";
        std::ofstream(source) << description;
        ASSERT_EQ(
            std::system(
                ("tic -x -o " + folder_.string() + " " + source.string() + " 2>/dev/null").c_str()),
            0)
            << "tic failed";
    }
    std::filesystem::path folder_;
};

TEST_F(TerminfoSearch, FoundWhereTerminfoLibrariesLookAndOnlyThere) {
    compile("search-test|found,\n\tcolors#88,\n");
    const std::string folder = folder_.string();
    // The search has to get past a folder that does not exist and past an empty element before it
    // reaches the one that holds the entry.
    const std::string dirs = "/nonexistent::" + folder;
    struct Case {
        TerminfoPlaces places;
        bool found;
    };
    for (const Case c :
         {Case{{folder.c_str(), nullptr, nullptr}, true},
          Case{{nullptr, dirs.c_str(), nullptr}, true}, Case{{nullptr, nullptr, nullptr}, false},
          Case{{"/nonexistent", nullptr, nullptr}, false}}) {
        const auto entry = loadTerminfo("search-test", c.places);
        EXPECT_EQ(entry.has_value(), c.found);
        if (entry) { EXPECT_EQ(entry->number("colors"), 88); }
    }
    // A hexadecimal subfolder, as on some systems: "73" for 's'.
    std::filesystem::create_directories(folder_ / "73");
    // Moves the entry out of s, so that only a lookup in the hexadecimal subfolder can still find
    // it.
    std::filesystem::rename(folder_ / "s" / "search-test", folder_ / "73" / "search-test");
    EXPECT_TRUE(loadTerminfo("search-test", {folder.c_str(), nullptr, nullptr}).has_value());
    // $HOME/.terminfo comes before the system's folders; an empty element of TERMINFO_DIRS is
    // the system's own.
    const auto folders = terminfoFolders({nullptr, "/a::/b", "/home/x"});
    // The system's share folder appears twice, once for the empty element and once among the
    // defaults at the end: duplicates are kept.
    const std::vector<std::string> expected{
        "/home/x/.terminfo",  "/a", "/usr/share/terminfo", "/b", "/etc/terminfo", "/lib/terminfo",
        "/usr/share/terminfo"};
    EXPECT_EQ(folders, expected);
}

// 64 KiB is more than any real entry holds: a larger file is refused, and no more is read.
TEST_F(TerminfoSearch, AFileLargerThanAnyEntryIsRefused) {
    compile("large-test|padded,\n\tcolors#88,\n");
    const std::string folder = folder_.string();
    const auto path = folder_ / "l" / "large-test";
    // The limit itself is accepted and one byte more is refused; 1 << 24 is 16 MiB. The sizes
    // rise, so each resize only adds zeros and leaves the compiled entry at the front intact.
    for (const std::uintmax_t size : {65536u, 65537u, 1u << 24}) {
        std::filesystem::resize_file(path, size);  // zeros after the entry: no more capabilities
        const auto entry = loadTerminfo("large-test", {folder.c_str(), nullptr, nullptr});
        EXPECT_EQ(entry.has_value(), size == 65536u) << size;
    }
}

// What would block an ordinary open or read, or never end: a FIFO nobody writes, a link to the
// terminal, a device; none is an entry, and none holds the program up.
TEST_F(TerminfoSearch, OnlyARegularFileIsAnEntry) {
    const std::string folder = folder_.string();
    // Each object lies in the subfolder named by its first letter, where the lookup goes.
    // Elsewhere it would just not be found, and its kind would never be tested.
    std::filesystem::create_directories(folder_ / "f");
    ASSERT_EQ(mkfifo((folder_ / "f" / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directories(folder_ / "t");
    std::filesystem::create_symlink("/dev/tty", folder_ / "t" / "tty");
    std::filesystem::create_directories(folder_ / "z");
    std::filesystem::create_symlink("/dev/zero", folder_ / "z" / "zero");
    std::filesystem::create_directories(folder_ / "d" / "dir");
    for (const char* term : {"fifo", "tty", "zero", "dir"})
        EXPECT_FALSE(loadTerminfo(term, {folder.c_str(), nullptr, nullptr}).has_value()) << term;
    // A regular file larger than any entry is refused too.
    std::filesystem::create_directories(folder_ / "b");
    std::ofstream(folder_ / "b" / "big") << std::string(1 << 17, 'x');
    EXPECT_FALSE(loadTerminfo("big", {folder.c_str(), nullptr, nullptr}).has_value());
}

TEST(TerminfoEntry, NamesThatCouldLeaveTheFoldersFindNothing) {
    // The folder given is a real one, so it is the name that must be turned down: one with a
    // slash, one with a leading dot, or an empty one. An absolute name joined as a filesystem path
    // would replace the folder altogether.
    for (const char* term : {"../x/xterm", "x/../xterm", ".hidden", "", "/lib/terminfo/x/xterm"})
        EXPECT_FALSE(loadTerminfo(term, {"/lib/terminfo", nullptr, nullptr}).has_value()) << term;
}

// A damaged or hostile file is refused, or read as far as it holds together, never past its end.
TEST(TerminfoEntry, DamagedFilesAreRefusedWithoutAFault) {
    const auto bytes = bytesOf("/lib/terminfo/x/xterm-256color");
    // A missing file reads as no bytes at all. Without this check the loop over the prefixes would
    // not run once, and the random damage would divide by zero.
    ASSERT_GT(bytes.size(), 100u);
    ASSERT_TRUE(parseTerminfo(bytes).has_value());
    // Cuts the entry at every length. A prefix may still be read as an entry, but only if it is
    // longer than the header, which is six 16-bit numbers, 12 bytes.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const auto entry = parseTerminfo(std::span(bytes.data(), size));
        if (entry) { EXPECT_GT(size, 12u) << "a header alone is no entry"; }
    }
    // The fixed seed repeats the same damage on every run, so a failure can be reproduced.
    std::mt19937 random(16);
    for (int round = 0; round < 2000; ++round) {
        // A fresh copy each round keeps the damage to at most four bytes. The result is not looked
        // at, since changed bytes may still form an entry; the parser only has to return.
        std::vector<std::uint8_t> damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        (void)parseTerminfo(damaged);
    }
    // In turn: a legacy magic number with no header behind it, a full header whose third field
    // (0xFFFF) claims far more than the file holds, and a header with no valid magic number.
    for (const std::vector<std::uint8_t>& header :
         {std::vector<std::uint8_t>{0x1a, 0x01},
          std::vector<std::uint8_t>{0x1a, 0x01, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0},
          std::vector<std::uint8_t>{0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}})
        EXPECT_FALSE(parseTerminfo(header).has_value());
}

}  // namespace
}  // namespace title1
