// Two outputs of title1-capture that are one file, however they are spelt (links either way, a
// hard link, "./" and "../", a linked folder, dangling links, a name the numbered frames take):
// refused before anything is written. And a dangling link as an output is followed to the name
// at the end of its chain, as a link to an existing file is.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/recording_process.h"

namespace title1::recording_test {
namespace {

struct SameFile {
    std::string name;
    std::function<void(const fs::path& work)> arrange;  // links and files made beforehand
    std::vector<std::string> args;
    std::string named;  // the output the message names
};

void PrintTo(const SameFile& c, std::ostream* os) {
    *os << c.name;
}

class CaptureSameFile : public ::testing::TestWithParam<SameFile> {};

TEST_P(CaptureSameFile, RefusedWithStatus2BeforeAnythingIsWritten) {
    const SameFile& c = GetParam();
    TempDir dir;
    fs::create_directory(dir.work() / "sub");
    fs::create_directory(dir.work() / "f");
    c.arrange(dir.work());
    const auto before = dir.contents();
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--key", "esc@1.1"});
    const ProcessResult result = runRecording(dir, args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    expectOneLineNaming(result, c.named);
    EXPECT_EQ(dir.contents(), before);
    if (fs::exists(dir.work() / "a.gif")) { EXPECT_EQ(readFile(dir.work() / "a.gif"), "old"); }
}

void nothing(const fs::path&) {}
void oldGif(const fs::path& work) {
    std::ofstream(work / "a.gif") << "old";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureSameFile,
    ::testing::Values(
        SameFile{"LinkToTheOther",
                 [](const fs::path& w) { fs::create_symlink("a.gif", w / "l.gif"); },
                 {"--gif", "a.gif", "--png", "1:l.gif"},
                 "same file as --png 'l.gif'"},
        SameFile{"LinkTheOtherWay",
                 [](const fs::path& w) {
                     oldGif(w);
                     fs::create_symlink("a.gif", w / "l.gif");
                 },
                 {"--gif", "l.gif", "--png", "1:a.gif"},
                 "same file as --png 'a.gif'"},
        SameFile{"HardLink",
                 [](const fs::path& w) {
                     oldGif(w);
                     fs::create_hard_link(w / "a.gif", w / "h.out");
                 },
                 {"--trace", "h.out", "--gif", "a.gif"},
                 "same file as --trace 'h.out'"},
        SameFile{"DotSlash", nothing, {"--trace", "./a.gif", "--gif", "a.gif"}, "'./a.gif'"},
        SameFile{"DotDot", nothing, {"--trace", "../work/sub/../a.gif", "--gif", "a.gif"}, "a.gif"},
        SameFile{"LinkedFolder",
                 [](const fs::path& w) { fs::create_directory_symlink("sub", w / "d"); },
                 {"--trace", "d/a.gif", "--gif", "sub/a.gif"},
                 "same file as --trace 'd/a.gif'"},
        // "..", after a link, is the parent of where the link points.
        SameFile{"DotDotAfterALink",
                 [](const fs::path& w) {
                     fs::create_directories(w / "sub" / "deep");
                     fs::create_directory_symlink("sub/deep", w / "d");
                 },
                 {"--trace", "d/../a.gif", "--gif", "sub/a.gif"},
                 "same file as --trace 'd/../a.gif'"},
        SameFile{"TwoDanglingLinksToOneName",
                 [](const fs::path& w) {
                     fs::create_symlink("sub/x", w / "l1");
                     fs::create_symlink("./sub/../sub/x", w / "l2");
                 },
                 {"--trace", "l1", "--gif", "l2"},
                 "same file as --trace 'l1'"},
        SameFile{"FramesFolderAndAFrameInIt",
                 nothing,
                 {"--frames", "f", "--gif", "f/frame-00003.png"},
                 "inside --frames 'f'"},
        SameFile{"AFrameWithMoreDigits",
                 nothing,
                 {"--frames", "f/", "--trace", "./f/frame-123456.png"},
                 "inside --frames 'f/'"},
        SameFile{"LinkToAFrame",
                 [](const fs::path& w) { fs::create_symlink("f/frame-00000.png", w / "l.png"); },
                 {"--frames", "f", "--png", "1:l.png"},
                 "inside --frames 'f'"},
        SameFile{"LoopOfLinks",
                 // Beside the work folder, which the test lists.
                 [](const fs::path& w) {
                     fs::create_symlink("l2", w / ".." / "l1");
                     fs::create_symlink("l1", w / ".." / "l2");
                 },
                 {"--gif", "../l1"},
                 "a loop of them"},
        SameFile{"FramesFolderToBeMadeAndAFile",
                 nothing,
                 {"--frames", "new", "--trace", "./new"},
                 "same file as --frames 'new'"}),
    [](const auto& info) { return info.param.name; });

// A chain of links ending at a name yet to be made: that file is made, the links kept, and
// nothing else left; a name in the frames folder that no frame takes is no conflict.
TEST(CaptureSameFile, DanglingLinkIsFollowedToTheEndOfItsChain) {
    TempDir dir;
    fs::create_directory(dir.work() / "real");
    fs::create_directory(dir.work() / "f");
    fs::create_symlink("real/next.gif", dir.work() / "link.gif");
    fs::create_symlink("show.gif", dir.work() / "real" / "next.gif");
    const ProcessResult result = runRecording(dir, {"--gif", "link.gif", "--frames", "f", "--trace",
                                                    "f/trace.jsonl", "--key", "esc@1.1"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir.work() / "link.gif"));
    EXPECT_TRUE(fs::is_symlink(dir.work() / "real" / "next.gif"));
    EXPECT_TRUE(readFile(dir.work() / "real" / "show.gif").starts_with("GIF89a"));
    EXPECT_TRUE(fs::is_regular_file(dir.work() / "f" / "trace.jsonl"));
    for (const std::string& name : dir.contents()) {
        EXPECT_TRUE(name == "link.gif" || name.starts_with("real") || name.starts_with("f"))
            << name;
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace title1::recording_test
