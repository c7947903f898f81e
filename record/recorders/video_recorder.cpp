#include "record/recorders/video_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "process/stop_signals.h"
#include "record/output/output_cleanup.h"
#include "record/recorders/mp4_check.h"

extern char** environ;

namespace title1 {
namespace {

constexpr const char* ffmpegProgram = "ffmpeg";

// How often a write that ffmpeg is not taking looks whether the run is being stopped.
constexpr int stopLookMs = 50;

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

std::int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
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

// Writes to the pipe, which never blocks, waiting for ffmpeg to take the bytes, but not past a
// stop signal, nor past idleMs without a byte taken: an encoder that has stopped reading must
// hold up neither a stop nor the run. False with errno set on failure: EINTR for a stop,
// ETIMEDOUT when ffmpeg took nothing for idleMs.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size, std::int64_t idleMs) {
    auto lastTaken = std::chrono::steady_clock::now();
    while (size > 0) {
        if (stopSignalCaught() != 0) {
            errno = EINTR;
            return false;
        }
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            if (msSince(lastTaken) >= idleMs) {
                errno = ETIMEDOUT;
                return false;
            }
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, stopLookMs);
            continue;
        }
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        lastTaken = std::chrono::steady_clock::now();
    }
    return true;
}

// A path ffmpeg takes as a file whatever it looks like: not an option ("-x"), not a protocol
// ("http:x").
std::string plainFilePath(const std::string& path) {
    return path.starts_with("/") ? path : "./" + path;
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
    std::vector<std::string> arguments = ffmpegArguments(scale, file_.writePath());
    arguments.insert(arguments.begin(), ffmpegProgram);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::FILE* messages = std::tmpfile();
    int pipeEnds[2] = {-1, -1};
    if (messages == nullptr || ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        const int cause = errno;
        if (messages != nullptr) std::fclose(messages);
        throw std::runtime_error(cannotWrite(path, std::strerror(cause)));
    }
    messages_ = ::fcntl(::fileno(messages), F_DUPFD_CLOEXEC, 0);
    std::fclose(messages);
    input_ = pipeEnds[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, messages_, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A process group of its own: Ctrl+C and Ctrl+Z in the terminal are this tool's to answer,
    // and a stop ends ffmpeg through its owner.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const int spawned =
        ::posix_spawnp(&pid_, ffmpegProgram, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[0]);
    if (spawned != 0) {
        pid_ = -1;
        ::close(input_);
        ::close(messages_);
        if (spawned == ENOENT) {
            throw std::runtime_error(cannotWrite(
                path, "the ffmpeg program is not installed (Debian: apt-get install ffmpeg)"));
        }
        throw std::runtime_error(
            cannotWrite(path, std::string("cannot start ffmpeg: ") + std::strerror(spawned)));
    }
    registerChildProcess(pid_);
    ::fcntl(input_, F_SETFL, ::fcntl(input_, F_GETFL) | O_NONBLOCK);
    packed_.resize(static_cast<std::size_t>(screenWidth) * screenHeight * 3);
}

VideoRecorder::~VideoRecorder() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        endInput();
        waitForFfmpeg();
    }
    endInput();
    if (messages_ >= 0) ::close(messages_);
}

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
    if (writeAll(input_, packed_.data(), packed_.size(), idleLimitMs_)) {
        ++written_;
    } else if (errno == ETIMEDOUT) {
        // It may never read again: it is not waited for.
        error_ = "ffmpeg took no frame for " + secondsText(idleLimitMs_) + " and was ended";
        ::kill(pid_, SIGKILL);
        endedStalled_ = true;
    } else {
        error_ = errno == EPIPE ? "ffmpeg stopped reading the frames"
                 : errno == EINTR
                     ? "stopped by a signal"
                     : std::string("cannot hand ffmpeg the frames: ") + std::strerror(errno);
    }
}

void VideoRecorder::endInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

int VideoRecorder::waitForFfmpeg() {
    int status = 0;
    if (pid_ <= 0) return status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    unregisterChildProcess();
    return status;
}

std::optional<int> VideoRecorder::waitForFfmpeg(std::int64_t limitMs) {
    // Looked at often at first, as a healthy ffmpeg ends soon after its input, then every 20 ms.
    const auto start = std::chrono::steady_clock::now();
    for (int pauseMs = 1; pid_ > 0; pauseMs = std::min(pauseMs * 2, 20)) {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_ || (ended < 0 && errno != EINTR)) {
            pid_ = -1;
            unregisterChildProcess();
            return status;
        }
        if (msSince(start) >= limitMs) {
            ::kill(pid_, SIGKILL);
            waitForFfmpeg();
            return std::nullopt;
        }
        ::poll(nullptr, 0, pauseMs);
    }
    return 0;
}

std::string VideoRecorder::ffmpegMessage() const {
    // The last line it wrote, with our temporary name put back to the one asked for.
    std::string text;
    char chunk[4096];
    ssize_t n = 0;
    for (off_t at = 0; (n = ::pread(messages_, chunk, sizeof chunk, at)) > 0; at += n) {
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > 65536) text.erase(0, text.size() - 4096);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    std::string line = text.substr(text.find_last_of("\r\n") + 1);
    replaceAll(line, plainFilePath(file_.writePath()), file_.path());
    replaceAll(line, file_.writePath(), file_.path());
    return line;
}

void VideoRecorder::finish() {
    endInput();
    // A second for every minute of video beside the base: the faststart pass rewrites the file.
    const std::int64_t videoMs =
        std::int64_t{written_} * dotsPerLine * linesPerFrame * 1000 / dotClockHz;
    const std::int64_t limit = exitLimitMs_ + videoMs * exitLimitMsPerVideoMinute / 60'000;
    const std::optional<int> ended = waitForFfmpeg(limit);
    std::string failure = error_;
    if (!ended) {
        const std::string how =
            "ffmpeg did not end within " + secondsText(limit) + " of the last frame and was ended";
        failure = failure.empty() ? how : failure + "; " + how;
    } else if (!WIFEXITED(*ended) || WEXITSTATUS(*ended) != 0) {
        const int status = *ended;
        const std::string how =
            WIFEXITED(status) ? "ffmpeg exited with status " + std::to_string(WEXITSTATUS(status))
                              : "ffmpeg was killed by signal " + std::to_string(WTERMSIG(status));
        // Our own kill of a stalled encoder is already told.
        if (!endedStalled_) {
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
    if (!failure.empty()) throw std::runtime_error(cannotWrite(file_.path(), failure));
}

void VideoRecorder::commit() {
    file_.commit();
}

}  // namespace title1
