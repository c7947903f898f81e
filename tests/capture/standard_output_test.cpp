// Standard output as an output of both programs: help, version, a headless --summary and a
// window's --stats into a full device, a closed descriptor and a pipe whose reader has gone
// (SIGPIPE ignored, as a shell's `trap '' PIPE` leaves it): one line on stderr, status 1.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/capture_process.h"

namespace title1::hosts_test {
namespace {

enum class Out { full, closed, readerGone };

struct StandardOutputCase {
    std::string name;
    std::string program;
    std::vector<std::string> args;
    Out out;
};

void PrintTo(const StandardOutputCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs the program in dir.work() with its standard output as the case says; stderr to a file.
ProcessResult runWithOutput(const TempDir& dir, const StandardOutputCase& c) {
    const std::string errPath = (dir.root() / "stderr").string();
    const std::string work = dir.work().string();
    std::vector<char*> argv{const_cast<char*>(c.program.c_str())};
    for (const std::string& arg : c.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || ::dup2(err, 2) < 0 || ::chdir(work.c_str()) != 0) ::_exit(127);
        int ends[2];
        switch (c.out) {
            case Out::full:
                if (::dup2(::open("/dev/full", O_WRONLY), 1) < 0) ::_exit(127);
                break;
            case Out::closed:
                ::close(1);
                break;
            case Out::readerGone:
                if (::pipe(ends) != 0 || ::dup2(ends[1], 1) < 0) ::_exit(127);
                ::close(ends[0]);
                ::signal(SIGPIPE, SIG_IGN);
                break;
        }
        // The window on SDL's offscreen driver: no display needed.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The GL stack under a window leaks at exit, which is not ours to find (sanitizer build).
        if (std::find(c.args.begin(), c.args.end(), "--window") != c.args.end()) {
            ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        }
        ::execv(c.program.c_str(), argv.data());
        ::_exit(127);
    }
    ProcessResult result;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "could not run " << c.program;
        return result;
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    result.err = readFile(errPath);
    return result;
}

class StandardOutputFailure : public ::testing::TestWithParam<StandardOutputCase> {};

TEST_P(StandardOutputFailure, OneLineAndStatus1) {
    const StandardOutputCase& c = GetParam();
    TempDir dir;
    const ProcessResult result = runWithOutput(dir, c);
    const std::string name = c.program.substr(c.program.rfind('/') + 1);
    const std::string cause = c.out == Out::full     ? "No space left on device"
                              : c.out == Out::closed ? "Bad file descriptor"
                                                     : "Broken pipe";
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.err, name + ": cannot write standard output: " + cause + "\n");
    EXPECT_TRUE(dir.contents().empty());
}

std::vector<StandardOutputCase> cases() {
    const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
        {"CaptureHelp", {TITLE1_CAPTURE, "--help"}},
        {"CaptureVersion", {TITLE1_CAPTURE, "--version"}},
        {"CaptureSummary", {TITLE1_CAPTURE, "--summary", "--key", "esc@1.1"}},
        {"CaptureWindowStats", {TITLE1_CAPTURE, "--window", "--stats", "--key", "esc@1.1"}},
        {"ShowHelp", {TITLE1_SHOW, "--help"}},
        {"ShowVersion", {TITLE1_SHOW, "--version"}},
    };
    std::vector<StandardOutputCase> all;
    for (const auto& [name, command] : commands) {
        const std::vector<std::string> args(command.begin() + 1, command.end());
        all.push_back({name + "ToAFullDevice", command[0], args, Out::full});
        all.push_back({name + "ToAClosedDescriptor", command[0], args, Out::closed});
        all.push_back({name + "ToAGoneReader", command[0], args, Out::readerGone});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardOutputFailure, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace title1::hosts_test
