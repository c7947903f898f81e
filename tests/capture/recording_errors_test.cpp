// Every output of title1-capture when writing fails (a full device, a file size limit, a
// folder that cannot take it), when a signal stops the tool, and when the command line is
// wrong: one line naming the file, and never a partial file under the name asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/recording_process.h"

namespace title1::recording_test {
namespace {

struct WriteFailure {
    std::string name;
    std::vector<std::string> args;
    std::optional<rlim_t> fileSizeLimitBytes;
    std::string named;  // the file the message names
    std::string cause;  // and its cause
};

void PrintTo(const WriteFailure& c, std::ostream* os) {
    *os << c.name;
}

class CaptureWriteFailure : public ::testing::TestWithParam<WriteFailure> {};

// A file that was there before keeps its old bytes; nothing else is left behind.
TEST_P(CaptureWriteFailure, OneLineStatus1AndNothingPartial) {
    const WriteFailure& c = GetParam();
    TempDir dir;
    for (const char* name : {"big.gif", "t.jsonl", "s.png"}) {
        std::ofstream(dir.work() / name) << "old";
    }
    const auto before = dir.contents();
    Launch launch;
    launch.args = c.args;
    launch.fileSizeLimitBytes = c.fileSizeLimitBytes;
    const ProcessResult result = runRecording(dir, launch);
    EXPECT_EQ(result.exitStatus, 1);
    expectOneLineNaming(result, c.named);
    EXPECT_NE(result.err.find(c.cause), std::string::npos) << result.err;
    EXPECT_EQ(dir.contents(), before);
    for (const char* name : {"big.gif", "t.jsonl", "s.png"}) {
        EXPECT_EQ(readFile(dir.work() / name), "old") << name;
    }
}

const std::string noSpace = "No space left on device";
const std::string tooLarge = "File too large";

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureWriteFailure,
    ::testing::Values(
        WriteFailure{"GifOnAFullDevice", {"--gif", "/dev/full"}, {}, "/dev/full", noSpace},
        WriteFailure{"TraceOnAFullDevice", {"--trace", "/dev/full"}, {}, "/dev/full", noSpace},
        WriteFailure{"PngOnAFullDevice", {"--png", "4:/dev/full"}, {}, "/dev/full", noSpace},
        // A file size limit stands in for a disk that fills up on the way.
        WriteFailure{"GifPastTheLimit", {"--gif", "big.gif"}, 64 * 1024, "big.gif", tooLarge},
        WriteFailure{"TracePastTheLimit", {"--trace", "t.jsonl"}, 16 * 1024, "t.jsonl", tooLarge},
        WriteFailure{
            "PngPastTheLimit", {"--png", "4.5:s.png", "--scale", "4"}, 4096, "s.png", tooLarge},
        WriteFailure{"FramesPastTheLimit", {"--frames", "frames"}, 1024, "frames/frame-", tooLarge},
        // The trace and the frames are fine but the GIF (at 1600x1200) fails: none is left.
        WriteFailure{"OneFailureLeavesNoOther",
                     {"--trace", "t.jsonl", "--gif", "big.gif", "--frames", "frames", "--aspect"},
                     200 * 1024,
                     "big.gif",
                     tooLarge}),
    [](const auto& info) { return info.param.name; });

// A folder the tool cannot create files in (even as root: /proc takes none).
TEST(CaptureWriteFailure, FolderThatTakesNoFiles) {
    TempDir dir;
    const ProcessResult result = runRecording(dir, {"--gif", "/proc/title1.gif"});
    // Refused with the arguments when the folder shows as unwritable (not to root, unless
    // mounted read-only), else when the file is made.
    EXPECT_EQ(result.exitStatus, ::access("/proc", W_OK | X_OK) == 0 ? 1 : 2);
    expectOneLineNaming(result, "/proc/title1.gif");
    EXPECT_FALSE(fs::exists("/proc/title1.gif"));
}

class CaptureStopped : public ::testing::TestWithParam<int> {};

// Stopped while ffmpeg takes no frames (the tool blocks writing to it): every temporary goes,
// ffmpeg goes, and the signal ends the tool as it would have.
TEST_P(CaptureStopped, BySignalLeavesNothing) {
    const int signal = GetParam();
    TempDir dir;
    const fs::path pidFile = dir.root() / "ffmpeg.pid";
    Launch launch;
    launch.pathFirst = fakeFfmpeg(dir, "echo $$ > '" + pidFile.string() + "'\nexec sleep 600\n");
    launch.args = {"--trace", "t.jsonl",  "--gif",  "a.gif",   "--png",
                   "1:s.png", "--frames", "frames", "--video", "v.mp4"};
    const Running running = startCapture(dir, launch);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (readFile(pidFile).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string ffmpegPid = readFile(pidFile);
    ASSERT_FALSE(ffmpegPid.empty()) << "the fake ffmpeg never started";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const std::string& name : dir.contents()) {
        EXPECT_TRUE(name.starts_with(".")) << name << ": only temporaries so far";
    }
    EXPECT_FALSE(dir.contents().empty());

    ::kill(running.pid, signal);
    const Finished finished = waitCapture(running);
    EXPECT_EQ(finished.signal, signal) << finished.result.err;
    EXPECT_TRUE(dir.contents().empty());
    EXPECT_NE(::kill(std::stoi(ffmpegPid), 0), 0) << "ffmpeg still runs";
}

INSTANTIATE_TEST_SUITE_P(Signals, CaptureStopped, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(strsignal(info.param)); });

class CaptureFileMode : public ::testing::TestWithParam<mode_t> {};

// Made as any new file: 0666 less the umask, whichever output it is.
TEST_P(CaptureFileMode, IsTheUmasksDefault) {
    const mode_t umask = GetParam();
    TempDir dir;
    Launch launch;
    launch.args = {"--gif",   "a.gif",    "--trace", "t.jsonl", "--png",
                   "1:s.png", "--frames", "frames",  "--key",   "esc@1.1"};
    launch.umask = umask;
    ASSERT_EQ(runRecording(dir, launch).exitStatus, 0);
    for (const char* name : {"a.gif", "t.jsonl", "s.png", "frames/frame-00000.png"}) {
        EXPECT_EQ(fs::status(dir.work() / name).permissions(),
                  static_cast<fs::perms>(0666 & ~umask))
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Umasks, CaptureFileMode, ::testing::Values(022, 077, 0));

// A link stays a link; the file it points at is replaced.
TEST(CaptureOutputFile, FollowsASymbolicLink) {
    TempDir dir;
    fs::create_directory(dir.work() / "real");
    { std::ofstream(dir.work() / "real" / "show.gif") << "old"; }
    fs::create_symlink("real/show.gif", dir.work() / "link.gif");
    ASSERT_EQ(runRecording(dir, {"--gif", "link.gif", "--key", "esc@1.1"}).exitStatus, 0);
    EXPECT_TRUE(fs::is_symlink(dir.work() / "link.gif"));
    EXPECT_TRUE(readFile(dir.work() / "real" / "show.gif").starts_with("GIF89a"));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.work())) {
        names.insert(entry.path().filename().string());
    }
    for (const auto& entry : fs::directory_iterator(dir.work() / "real")) {
        names.insert("real/" + entry.path().filename().string());
    }
    EXPECT_EQ(names, std::set<std::string>({"link.gif", "real", "real/show.gif"}));
}

struct BadRecording {
    std::string name;
    std::vector<std::string> args;
    std::string named;
};

void PrintTo(const BadRecording& c, std::ostream* os) {
    *os << c.name;
}

class CaptureBadRecording : public ::testing::TestWithParam<BadRecording> {};

TEST_P(CaptureBadRecording, Status2AndNothingWritten) {
    const BadRecording& c = GetParam();
    TempDir dir;
    fs::create_directory(dir.work() / "sub");
    { std::ofstream(dir.work() / "file.txt") << "x"; }
    const auto before = dir.contents();
    const ProcessResult result = runRecording(dir, c.args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    expectOneLineNaming(result, c.named);
    EXPECT_EQ(dir.contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureBadRecording,
    ::testing::Values(
        BadRecording{"ScaleZero", {"--gif", "a.gif", "--scale", "0"}, "'0'"},
        BadRecording{"ScaleNine", {"--gif", "a.gif", "--scale", "9"}, "'9'"},
        BadRecording{"ScaleWord", {"--scale", "big"}, "'big'"},
        BadRecording{"ScaleFraction", {"--scale", "1.5"}, "'1.5'"},
        BadRecording{"ScaleEmpty", {"--scale", ""}, "--scale"},
        BadRecording{"ScaleWithoutValue", {"--gif", "a.gif", "--scale"}, "--scale"},
        BadRecording{"ScaleTwice", {"--scale", "2", "--scale", "2"}, "--scale"},
        BadRecording{"ScaleAndAspect", {"--scale", "2", "--aspect"}, "--aspect"},
        BadRecording{"AspectTwice", {"--aspect", "--aspect"}, "--aspect"},
        BadRecording{"GifTwice", {"--gif", "a.gif", "--gif", "b.gif"}, "--gif"},
        BadRecording{"FramesTwice", {"--frames", "a", "--frames", "b"}, "--frames"},
        BadRecording{"VideoTwice", {"--video", "a.mp4", "--video", "b.mp4"}, "--video"},
        BadRecording{"GifEmpty", {"--gif", ""}, "--gif"},
        BadRecording{"GifIsAFolder", {"--gif", "sub"}, "sub"},
        BadRecording{"VideoIsAFolder", {"--video", "sub"}, "sub"},
        BadRecording{"FramesIsAFile", {"--frames", "file.txt"}, "file.txt"},
        BadRecording{"FramesInAMissingFolder", {"--frames", "nowhere/frames"}, "nowhere/frames"},
        BadRecording{"GifInAMissingFolder", {"--gif", "nowhere/a.gif"}, "nowhere/a.gif"},
        BadRecording{"SameFileTwice", {"--trace", "a.out", "--gif", "./a.out"}, "a.out"},
        BadRecording{"SameStillTwice", {"--png", "1:s.png", "--png", "2:s.png"}, "s.png"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace title1::recording_test
