// title1-capture --frames: every scan-out frame as a numbered PNG made as --png makes it; and
// every recording the same, byte for byte, from one run of a command to the next.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "platform/timing.h"
#include "tests/support/recording_process.h"

namespace title1::recording_test {
namespace {

std::int64_t summaryFrames(const std::string& summary) {
    std::smatch match;
    if (!std::regex_search(summary, match, std::regex(R"("frames":([0-9]+))"))) return -1;
    return std::stoll(match[1]);
}

// The instant frame f completes, in the seconds --png takes, rounded down to the nanosecond:
// the first frame completed at or after it is f.
std::string frameSeconds(std::int64_t f) {
    const std::int64_t ns = toWholeNs(frameCompleteInstant(f));
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(ns / 1'000'000'000),
                  static_cast<long long>(ns % 1'000'000'000));
    return text;
}

struct PngHeader {
    std::uint32_t width = 0, height = 0;
    int colourType = -1;  // 3 indexed, 2 RGB
};

PngHeader pngHeader(const std::string& bytes) {
    PngHeader header;
    if (bytes.size() < 26 || bytes.compare(12, 4, "IHDR") != 0) return header;
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    header.width = be32(16);
    header.height = be32(20);
    header.colourType = static_cast<unsigned char>(bytes[25]);
    return header;
}

TEST(CaptureFrames, EveryFrameNumberedAndMadeAsTheStill) {
    TempDir dir;
    const std::int64_t chosen = 150;
    const ProcessResult result = runRecording(
        dir, {"--frames", "frames", "--png", frameSeconds(chosen) + ":still.png", "--summary"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::int64_t frames = summaryFrames(result.out);
    ASSERT_GT(frames, chosen);

    std::set<std::string> expected = {"frames", "still.png"};
    std::set<int> colourTypes;
    for (std::int64_t f = 0; f < frames; ++f) {
        char name[48];
        std::snprintf(name, sizeof name, "frames/frame-%05lld.png", static_cast<long long>(f));
        expected.insert(name);
        const PngHeader header = pngHeader(readFile(dir.work() / name));
        EXPECT_EQ(header.width, 320u) << name;
        EXPECT_EQ(header.height, 200u) << name;
        colourTypes.insert(header.colourType);
    }
    EXPECT_EQ(dir.contents(), expected);  // nothing else: no temporary left
    // Indexed where one palette held for the whole scan, RGB where it changed during it.
    EXPECT_EQ(colourTypes, std::set<int>({2, 3}));
    EXPECT_EQ(readFile(dir.work() / "frames/frame-00150.png"), readFile(dir.work() / "still.png"));
}

// Into a folder that exists, the frames join what it holds.
TEST(CaptureFrames, IntoAnExistingFolderKeepsItsFiles) {
    TempDir dir;
    fs::create_directory(dir.work() / "out");
    { std::ofstream(dir.work() / "out" / "notes.txt") << "mine"; }
    const ProcessResult result =
        runRecording(dir, {"--frames", "out", "--scale", "2", "--key", "esc@1.1"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readFile(dir.work() / "out" / "notes.txt"), "mine");
    const PngHeader header = pngHeader(readFile(dir.work() / "out" / "frame-00000.png"));
    EXPECT_EQ(header.width, 640u);
    EXPECT_EQ(header.height, 400u);
    for (const std::string& name : dir.contents()) {
        EXPECT_TRUE(name == "out" || name == "out/notes.txt" ||
                    std::regex_match(name, std::regex("out/frame-[0-9]{5}\\.png")))
            << name;
    }
}

// A folder named with a trailing slash is made as the folder itself.
TEST(CaptureFrames, FolderNamedWithATrailingSlash) {
    TempDir dir;
    const ProcessResult result = runRecording(dir, {"--frames", "new/", "--key", "esc@1.1"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(fs::is_regular_file(dir.work() / "new" / "frame-00000.png"));
    for (const auto& entry : fs::directory_iterator(dir.work())) {
        EXPECT_EQ(entry.path().filename(), "new");
    }
}

// Same command, same bytes: GIF, frames and trace.
TEST(CaptureRecordings, TwoRunsAreByteIdentical) {
    TempDir first, second;
    const std::vector<std::string> args = {"--gif",  "show.gif", "--frames",
                                           "frames", "--trace",  "t.jsonl"};
    ASSERT_EQ(runRecording(first, args).exitStatus, 0);
    ASSERT_EQ(runRecording(second, args).exitStatus, 0);
    const auto names = first.contents();
    ASSERT_EQ(names, second.contents());
    ASSERT_GT(names.size(), 400u);
    for (const std::string& name : names) {
        if (fs::is_directory(first.work() / name)) continue;
        ASSERT_EQ(readFile(first.work() / name), readFile(second.work() / name)) << name;
    }
}

}  // namespace
}  // namespace title1::recording_test
