#include "record/recorders/video_recorder.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "process/stop_signals.h"
#include "record/recorders/encoder_process.h"
#include "record/recorders/mp4_check.h"

namespace title1 {
namespace {

#ifdef _WIN32
constexpr const char* ffmpegProgram = "ffmpeg.exe";
constexpr const char* ffmpegMissing =
    "the ffmpeg program is not installed (ffmpeg.exe in a folder named on PATH)";
#else
constexpr const char* ffmpegProgram = "ffmpeg";
constexpr const char* ffmpegMissing =
    "the ffmpeg program is not installed (Debian: apt-get install ffmpeg)";
#endif

// How long ffmpeg may go without taking a byte of the frames, and how long it may take to end
// after the last frame: a base plus a second for every minute of video. Tests shorten both
// bases through testLimitVariable; nothing else should set it.
constexpr std::int64_t idleLimitMs = 30'000;
constexpr std::int64_t exitLimitMs = 60'000;
constexpr std::int64_t exitLimitMsPerVideoMinute = 1'000;
constexpr const char* testLimitVariable = "TITLE1_TEST_ENCODER_LIMIT_MS";

std::int64_t limitMs(std::int64_t standardMs) {
    const char* value = std::getenv(testLimitVariable);
    if (value == nullptr) return standardMs;
    char* end = nullptr;
    const long long ms = std::strtoll(value, &end, 10);
    return end != value && *end == '\0' && ms > 0 ? ms : standardMs;
}

// "30 s", "0.25 s".
std::string secondsText(std::int64_t ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

// A path ffmpeg takes as a file whatever it looks like: not an option ("-x"), not a protocol
// ("http:x"). On Windows a name from a root or a drive ("\\x", "C:x") is a file to ffmpeg too.
std::string plainFilePath(const std::string& path) {
#ifdef _WIN32
    const bool fromRoot =
        path.starts_with("\\") || path.starts_with("/") ||
        (path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')));
    return fromRoot ? path : ".\\" + path;
#else
    return path.starts_with("/") ? path : "./" + path;
#endif
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::vector<std::string> ffmpegArguments(PictureScale scale, const std::string& outputPath) {
    const std::string size = std::to_string(scale.width()) + ":" + std::to_string(scale.height());
    return {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
            // The input: raw frames as the screen showed them, at the scan-out's rate.
            "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size",
            std::to_string(screenWidth) + "x" + std::to_string(screenHeight), "-framerate",
            std::to_string(dotClockHz) + "/" + std::to_string(dotsPerLine * linesPerFrame), "-i",
            "pipe:0",
            // Upscaled before the 4:2:0 chroma halving, converted and tagged as BT.709.
            "-vf",
            "scale=" + size + ":flags=neighbor:out_color_matrix=bt709:out_range=tv,format=yuv420p",
            "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
            "-color_range", "tv", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18",
            "-movflags", "+faststart", "-f", "mp4", plainFilePath(outputPath)};
}

VideoRecorder::VideoRecorder(const std::string& path, PictureScale scale)
    : file_(path), idleLimitMs_(limitMs(idleLimitMs)), exitLimitMs_(limitMs(exitLimitMs)) {
    // ffmpeg opens the file itself; ours only holds the name.
    file_.close();
    try {
        encoder_ = std::make_unique<EncoderProcess>(ffmpegProgram,
                                                    ffmpegArguments(scale, file_.writePath()));
    } catch (const EncoderMissing&) {
        throw std::runtime_error(cannotWrite(path, ffmpegMissing));
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(
            cannotWrite(path, std::string("cannot start ffmpeg: ") + error.what()));
    }
    packed_.resize(static_cast<std::size_t>(screenWidth) * screenHeight * 3);
}

VideoRecorder::~VideoRecorder() = default;

bool VideoRecorder::wantsFrame(std::int64_t, EmuTime) {
    return error_.empty();
}

void VideoRecorder::frameCompleted(const Frame& frame) {
    if (!error_.empty()) return;
    std::uint8_t* out = packed_.data();
    for (const std::uint32_t rgb : frame.rgb) {
        *out++ = static_cast<std::uint8_t>(rgb >> 16);
        *out++ = static_cast<std::uint8_t>(rgb >> 8);
        *out++ = static_cast<std::uint8_t>(rgb);
    }
    const EncoderProcess::Written written =
        encoder_->write(packed_.data(), packed_.size(), idleLimitMs_);
    // A stop that ended ffmpeg is no failure of ffmpeg's.
    if (written != EncoderProcess::Written::all) waitIfStopping();
    switch (written) {
        case EncoderProcess::Written::all:
            ++written_;
            break;
        case EncoderProcess::Written::stalled:
            // It may never read again: it is not waited for.
            error_ = "ffmpeg took no frame for " + secondsText(idleLimitMs_) + " and was ended";
            encoder_->kill();
            endedStalled_ = true;
            break;
        case EncoderProcess::Written::readerGone:
            error_ = "ffmpeg stopped reading the frames";
            break;
        case EncoderProcess::Written::stopped:
            error_ = "stopped by a signal";
            break;
        case EncoderProcess::Written::failed:
            error_ = "cannot hand ffmpeg the frames: " + encoder_->failure();
            break;
    }
}

std::string VideoRecorder::ffmpegMessage() const {
    // The last line it wrote, with our temporary name put back to the one asked for.
    std::string text = encoder_->messages();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    std::string line = text.substr(text.find_last_of("\r\n") + 1);
    replaceAll(line, plainFilePath(file_.writePath()), file_.path());
    replaceAll(line, file_.writePath(), file_.path());
    return line;
}

void VideoRecorder::finish() {
    encoder_->endInput();
    // A second for every minute of video beside the base: the faststart pass rewrites the file.
    const std::int64_t videoMs =
        std::int64_t{written_} * dotsPerLine * linesPerFrame * 1000 / dotClockHz;
    const std::int64_t limit = exitLimitMs_ + videoMs * exitLimitMsPerVideoMinute / 60'000;
    const std::optional<EncoderEnd> ended = encoder_->waitForEnd(limit);
    std::string failure = error_;
    if (!ended) {
        const std::string how =
            "ffmpeg did not end within " + secondsText(limit) + " of the last frame and was ended";
        failure = failure.empty() ? how : failure + "; " + how;
    } else if (!ended->succeeded) {
        // Our own kill of a stalled encoder is already told.
        if (!endedStalled_) {
            const std::string how = "ffmpeg " + ended->how;
            failure = failure.empty() ? how : failure + "; " + how;
            const std::string message = ffmpegMessage();
            if (!message.empty()) failure += ": " + message;
        }
    } else if (failure.empty() && file_.kind() != OutputFile::Kind::inPlace) {
        // Exit status 0 is not proof: ffmpeg has been seen to end with 0 over a file it could
        // not finish on a full disk.
        if (const std::optional<std::string> problem = mp4Problem(file_.writePath())) {
            failure = "ffmpeg reported success but wrote no valid video: " + *problem;
        }
    }
    if (!failure.empty()) {
        waitIfStopping();
        throw std::runtime_error(cannotWrite(file_.path(), failure));
    }
}

void VideoRecorder::commit() {
    file_.commit();
}

}  // namespace title1
