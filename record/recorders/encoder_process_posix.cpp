// POSIX: posix_spawnp with a pipe made non-blocking on our side, so that a write can look at
// the stop signal and the idle limit while the encoder is not reading; the child in a process
// group of its own with the default signal actions; reaped with waitpid.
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
#include <cstring>

#include "process/stop_signals.h"
#include "record/output/output_cleanup.h"
#include "record/recorders/encoder_process.h"

extern char** environ;

namespace title1 {
namespace {

// How often a write that the encoder is not taking looks whether the run is being stopped.
constexpr int stopLookMs = 50;

std::int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

std::string describe(int status) {
    return WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                             : "was killed by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace

struct EncoderProcess::Native {
    pid_t pid = -1;
    int input = -1;     // the pipe's writing end
    int messages = -1;  // its standard error, an anonymous file

    // Reaps it and returns its wait status.
    int reap() {
        int status = 0;
        if (pid <= 0) return status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        pid = -1;
        unregisterChildProcess();
        return status;
    }
};

EncoderProcess::EncoderProcess(const std::string& program,
                               const std::vector<std::string>& arguments)
    : native_(std::make_unique<Native>()) {
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), program);
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::FILE* messages = std::tmpfile();
    int pipeEnds[2] = {-1, -1};
    if (messages == nullptr || ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        const int cause = errno;
        if (messages != nullptr) std::fclose(messages);
        throw std::runtime_error(std::strerror(cause));
    }
    native_->messages = ::fcntl(::fileno(messages), F_DUPFD_CLOEXEC, 0);
    std::fclose(messages);
    native_->input = pipeEnds[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, native_->messages, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A process group of its own: Ctrl+C and Ctrl+Z in the terminal are this tool's to answer,
    // and a stop ends the encoder through its owner.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    const int spawned =
        ::posix_spawnp(&native_->pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[0]);
    if (spawned != 0) {
        native_->pid = -1;
        ::close(native_->input);
        ::close(native_->messages);
        if (spawned == ENOENT) throw EncoderMissing(program + " is not found");
        throw std::runtime_error(std::strerror(spawned));
    }
    registerChildProcess(native_->pid);
    ::fcntl(native_->input, F_SETFL, ::fcntl(native_->input, F_GETFL) | O_NONBLOCK);
}

EncoderProcess::~EncoderProcess() {
    if (native_->pid > 0) {
        ::kill(native_->pid, SIGKILL);
        endInput();
        native_->reap();
    }
    endInput();
    if (native_->messages >= 0) ::close(native_->messages);
}

EncoderProcess::Written EncoderProcess::write(const std::uint8_t* data, std::size_t size,
                                              std::int64_t idleMs) {
    auto lastTaken = std::chrono::steady_clock::now();
    while (size > 0) {
        if (stopSignalCaught() != 0) return Written::stopped;
        const ssize_t n = ::write(native_->input, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            if (msSince(lastTaken) >= idleMs) return Written::stalled;
            pollfd out{native_->input, POLLOUT, 0};
            ::poll(&out, 1, stopLookMs);
            continue;
        }
        if (n < 0 && errno == EPIPE) return Written::readerGone;
        if (n <= 0) {
            failure_ = std::strerror(n < 0 ? errno : EIO);
            return Written::failed;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        lastTaken = std::chrono::steady_clock::now();
    }
    return Written::all;
}

void EncoderProcess::endInput() {
    if (native_->input >= 0) ::close(native_->input);
    native_->input = -1;
}

void EncoderProcess::kill() {
    if (native_->pid <= 0) return;
    ::kill(native_->pid, SIGKILL);
    native_->reap();
}

std::optional<EncoderEnd> EncoderProcess::waitForEnd(std::int64_t limitMs) {
    // Looked at often at first, as a healthy encoder ends soon after its input, then every
    // 20 ms.
    const auto start = std::chrono::steady_clock::now();
    for (int pauseMs = 1; native_->pid > 0; pauseMs = std::min(pauseMs * 2, 20)) {
        int status = 0;
        const pid_t ended = ::waitpid(native_->pid, &status, WNOHANG);
        if (ended == native_->pid || (ended < 0 && errno != EINTR)) {
            native_->pid = -1;
            unregisterChildProcess();
            const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            return EncoderEnd{succeeded, describe(status)};
        }
        if (msSince(start) >= limitMs) {
            kill();
            return std::nullopt;
        }
        ::poll(nullptr, 0, pauseMs);
    }
    return EncoderEnd{true, describe(0)};
}

std::string EncoderProcess::messages() const {
    std::string text;
    char chunk[4096];
    ssize_t n = 0;
    for (off_t at = 0; (n = ::pread(native_->messages, chunk, sizeof chunk, at)) > 0; at += n) {
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > 65536) text.erase(0, text.size() - 4096);
    }
    return text;
}

}  // namespace title1
