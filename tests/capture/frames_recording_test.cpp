// title1-capture --frames: every scan-out frame as a numbered PNG of one kind, showing what
// --png shows, that ffmpeg reads as it is; and every recording the same, byte for byte, from
// one run of a command to the next.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "platform/timing.h"
#include "tests/support/gif_reader.h"
#include "tests/support/png_reader.h"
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

std::string frameName(std::int64_t f) {
    char name[48];
    std::snprintf(name, sizeof name, "frames/frame-%05lld.png", static_cast<long long>(f));
    return name;
}

// Every frame 8-bit RGB, whatever the palette did during its scan, so that tools read the
// sequence as one; each shows what a still of it shows (an indexed one for a frame of one
// palette, frame 150; an RGB one, the same bytes, for a frame whose palette changed, frame 2).
TEST(CaptureFrames, EveryFrameNumberedOfOneKindShowingWhatItsStillShows) {
    TempDir dir;
    const ProcessResult result =
        runRecording(dir, {"--frames", "frames", "--png", frameSeconds(150) + ":steady.png",
                           "--png", frameSeconds(2) + ":fading.png", "--summary"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::int64_t frames = summaryFrames(result.out);
    ASSERT_GT(frames, 150);

    std::set<std::string> expected = {"frames", "steady.png", "fading.png"};
    for (std::int64_t f = 0; f < frames; ++f) {
        expected.insert(frameName(f));
        const Image image = readPng(dir.work() / frameName(f));
        ASSERT_TRUE(image.ok);
        EXPECT_EQ(std::vector<int>(
                      {int(image.width), int(image.height), image.bitDepth, image.colorType}),
                  std::vector<int>({320, 200, 8, PNG_COLOR_TYPE_RGB}))
            << frameName(f);
    }
    EXPECT_EQ(dir.contents(), expected);  // nothing else: no temporary left

    const Image steady = readPng(dir.work() / "steady.png");
    const Image frame = readPng(dir.work() / frameName(150));
    ASSERT_EQ(steady.colorType, PNG_COLOR_TYPE_PALETTE);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(frame.shown(x, y), steady.shown(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(readFile(dir.work() / "fading.png"), readFile(dir.work() / frameName(2)));
}

// What the sequence is for: ffmpeg's two-pass palette (palettegen, then paletteuse with that
// palette) and libx264 take every frame as it is, at the scan-out's rate. A run skipped early
// still has frames of both palette cases (the first ones are scanned while the palette fades).
TEST(CaptureFrames, FfmpegReadsTheSequenceAsItIs) {
    TempDir dir;
    const ProcessResult result = runRecording(dir, {"--frames", "frames", "--key", "esc@0.3"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.work() / "frames"))
        files += entry.is_regular_file();
    ASSERT_GT(files, 10);

    const std::string in = "-framerate 25175000/359200 -i frames/frame-%05d.png";
    for (const std::string& command : std::vector<std::string>{
             "ffmpeg -v error -nostdin " + in + " -vf palettegen -update 1 palette.png",
             "ffmpeg -v error -nostdin " + in + " -i palette.png -lavfi paletteuse show.gif",
             "ffmpeg -v error -nostdin " + in + " -c:v libx264 -pix_fmt yuv420p show.mp4",
             "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
             "stream=nb_read_frames -of default=nw=1:nk=1 show.mp4 > mp4-frames"}) {
        std::string err;
        ASSERT_EQ(shellIn(dir, command, &err), 0)
            << command << ": " << err << "(ffmpeg and ffprobe come with scripts/setup.sh)";
    }
    EXPECT_EQ(readFile(dir.work() / "mp4-frames"), std::to_string(files) + "\n");
    const DecodedGif gif = decodeGif((dir.work() / "show.gif").string());
    ASSERT_TRUE(gif.ok);
    EXPECT_EQ(static_cast<int>(gif.frames.size()), files);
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
    const Image image = readPng(dir.work() / "out" / "frame-00000.png");
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 400u);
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
