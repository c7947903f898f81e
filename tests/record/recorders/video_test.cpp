// title1-capture --video: the argument vector and the frames ffmpeg gets, seen through a fake
// ffmpeg on PATH; ffmpeg failing or missing; and one real encode checked with ffprobe.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "record/recorders/video_recorder.h"
#include "tests/support/recording_process.h"
#include "tests/support/scan_out_reference.h"

namespace title1::recording_test {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Hashes of every scan-out frame of a run, in order.
class EveryFrame : public FrameSink {
  public:
    bool wantsFrame(std::int64_t, EmuTime) override { return true; }
    void frameCompleted(const Frame& frame) override { hashes.push_back(pictureHash(frame.rgb)); }
    std::vector<std::uint64_t> hashes;
};

struct FakeCase {
    std::string name;
    std::vector<std::string> options;  // beside --video FILE
    std::string file;
    PictureScale scale;
};

void PrintTo(const FakeCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptureVideoThroughFake : public ::testing::TestWithParam<FakeCase> {};

// The fake records its arguments and the bytes it reads, and writes its output file.
TEST_P(CaptureVideoThroughFake, GetsTheArgumentsAndEveryFrame) {
    const FakeCase& c = GetParam();
    TempDir dir;
    const std::string argsFile = (dir.root() / "ffmpeg-args").string();
    const std::string bytesFile = (dir.root() / "ffmpeg-bytes").string();
    Launch launch;
    launch.pathFirst =
        fakeFfmpeg(dir, "printf '%s\\n' \"$@\" > '" + argsFile + "'\n" + "cat > '" + bytesFile +
                            "'\n" + "for last; do :; done\n" + writeMinimalMp4);
    launch.args = {"--video", c.file, "--key", "esc@1.1"};
    launch.args.insert(launch.args.end(), c.options.begin(), c.options.end());
    const ProcessResult result = runRecording(dir, launch);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");

    // Its output went to a temporary beside the file, renamed when ffmpeg succeeded.
    const std::vector<std::string> args = lines(readFile(argsFile));
    ASSERT_FALSE(args.empty());
    EXPECT_TRUE(std::regex_match(
        args.back(), std::regex("\\./\\." + std::regex_replace(c.file, std::regex("[.]"), "\\.") +
                                "\\.[0-9]+\\.tmp")))
        << args.back();
    EXPECT_EQ(args, ffmpegArguments(c.scale, args.back().substr(2)));
    EXPECT_EQ(readFile(dir.work() / c.file), minimalMp4);
    EXPECT_EQ(dir.contents(), std::set<std::string>({c.file}));

    // Every scan-out frame as 320x200 RGB, in order.
    EveryFrame reference;
    RunOptions run = runOptionsFor({"esc@1.1"});
    run.frames = &reference;
    runTitle(run);
    const std::string bytes = readFile(bytesFile);
    constexpr std::size_t frameBytes = screenWidth * screenHeight * 3;
    ASSERT_EQ(bytes.size(), reference.hashes.size() * frameBytes);
    for (std::size_t f = 0; f < reference.hashes.size(); ++f) {
        ScreenRgb rgb{};
        for (std::size_t i = 0; i < rgb.size(); ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(&bytes[f * frameBytes + 3 * i]);
            rgb[i] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
        ASSERT_EQ(pictureHash(rgb), reference.hashes[f]) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureVideoThroughFake,
    ::testing::Values(FakeCase{"DefaultIsTheAspectScale", {}, "v.mp4", aspectScale},
                      FakeCase{"Scale3", {"--scale", "3"}, "v.mp4", {3, 3}},
                      // MP4 whatever the name says; a name like an option is still a file.
                      FakeCase{"OtherExtension", {}, "clip.mkv", aspectScale},
                      FakeCase{"NameLikeAnOption", {}, "-y.mp4", aspectScale}),
    [](const auto& info) { return info.param.name; });

struct FailingCase {
    std::string name;
    std::optional<std::string> fakeBody;  // none: no ffmpeg on PATH at all
    std::vector<std::string> told;        // what the one line must say
    bool shortLimits = false;             // a second for ffmpeg to read and to end
};

void PrintTo(const FailingCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptureVideoFailing : public ::testing::TestWithParam<FailingCase> {};

// One line naming the file and the cause, status 1, no file left: neither the video nor the
// GIF asked for beside it. A broken pipe does not kill the tool.
TEST_P(CaptureVideoFailing, OneLineAndNothingLeft) {
    const FailingCase& c = GetParam();
    TempDir dir;
    Launch launch;
    launch.args = {"--video", "v.mp4", "--gif", "a.gif"};
    if (c.fakeBody) {
        launch.pathFirst = fakeFfmpeg(dir, *c.fakeBody);
    } else {
        fs::create_directory(dir.root() / "empty-bin");
        launch.pathOnly = (dir.root() / "empty-bin").string();
    }
    if (c.shortLimits) launch.environment = {{"TITLE1_TEST_ENCODER_LIMIT_MS", "1000"}};
    const ProcessResult result = runRecording(dir, launch);
    EXPECT_EQ(result.exitStatus, 1);
    expectOneLineNaming(result, "v.mp4");
    for (const std::string& text : c.told) {
        EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
    }
    EXPECT_EQ(result.err.find(".tmp"), std::string::npos) << result.err;
    EXPECT_TRUE(dir.contents().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureVideoFailing,
    ::testing::Values(
        FailingCase{"Missing", std::nullopt, {"ffmpeg", "install"}},
        FailingCase{"FailsAtOnce",
                    "for last; do :; done\necho \"$last: Invalid argument\" >&2\nexit 1\n",
                    {"status 1", "v.mp4: Invalid argument"}},
        FailingCase{"StopsReadingAndFails",
                    "head -c 1000 > /dev/null\necho 'Conversion failed!' >&2\nexit 3\n",
                    {"stopped reading", "status 3", "Conversion failed!"}},
        FailingCase{
            "StopsReadingButSucceeds", "head -c 1000 > /dev/null\nexit 0\n", {"stopped reading"}},
        FailingCase{"ReadsAllButFails", "cat > /dev/null\nexit 1\n", {"status 1"}},
        FailingCase{"Killed", "kill -9 $$\n", {"signal 9"}},
        // Exit status 0 over no video: the file is read back before it gets its name.
        FailingCase{"SucceedsWritingNothing",
                    "cat > /dev/null\nfor last; do :; done\n: > \"$last\"\n",
                    {"reported success but wrote no valid video: the file is empty"}},
        FailingCase{"SucceedsWritingGarbage",
                    "cat > /dev/null\nfor last; do :; done\n"
                    "head -c 5000 /dev/urandom > \"$last\"\n",
                    {"reported success but wrote no valid video"}},
        // A faststart pass cut short: the boxes promise more than the file holds.
        FailingCase{"SucceedsWritingATruncatedMp4",
                    "cat > /dev/null\nfor last; do :; done\n"
                    "printf '\\000\\000\\000\\020ftypisom\\000\\000\\002\\000"
                    "\\000\\000\\020\\000moov' > \"$last\"\n",
                    {"wrote no valid video: the 'moov' box at byte 16 runs past the end"}},
        // An encoder that holds the tool: ended after the (shortened) limits.
        FailingCase{"NeverReads", "exec sleep 1000\n", {"took no frame for 1 s"}, true},
        FailingCase{"NeverEnds",
                    "cat > /dev/null\nexec sleep 1000\n",
                    {"did not end within 1.", "s of the last frame"},
                    true}),
    [](const auto& info) { return info.param.name; });

std::string commandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            out.append(chunk, n);
        ::pclose(pipe);
    }
    return out;
}

// The real encoder: 70.086 Hz exactly, every frame, 1600x1200, tagged BT.709.
TEST(CaptureVideo, RealFfmpegMakesTheExpectedStream) {
    if (!onPath("ffmpeg") || !onPath("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe missing";
    TempDir dir;
    const ProcessResult result =
        runRecording(dir, {"--video", "v.mp4", "--key", "esc@1.1", "--summary"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    std::smatch frames;
    ASSERT_TRUE(std::regex_search(result.out, frames, std::regex(R"("frames":([0-9]+))")));
    const std::string probe = commandOutput(
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
        "stream=codec_name,width,height,r_frame_rate,nb_read_frames,pix_fmt,color_space,"
        "color_primaries,color_transfer -of default=noprint_wrappers=1 '" +
        (dir.work() / "v.mp4").string() + "'");
    for (const std::string& expected :
         {std::string("codec_name=h264"), std::string("width=1600"), std::string("height=1200"),
          std::string("r_frame_rate=125875/1796"), "nb_read_frames=" + frames[1].str(),
          std::string("pix_fmt=yuv420p"), std::string("color_space=bt709"),
          std::string("color_primaries=bt709"), std::string("color_transfer=bt709")}) {
        EXPECT_NE(probe.find(expected + "\n"), std::string::npos) << expected << " in\n" << probe;
    }
    EXPECT_EQ(dir.contents(), std::set<std::string>({"v.mp4"}));
}

}  // namespace
}  // namespace title1::recording_test
