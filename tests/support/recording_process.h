// Test support for the recorders: title1-capture started in a temporary folder with what a
// recording test needs around it (a PATH with a fake ffmpeg first, a file size limit, a
// umask), waited for or stopped by a signal; and small fakes of ffmpeg as shell scripts.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/capture_process.h"

namespace title1::recording_test {

using hosts_test::ProcessResult;
using hosts_test::readFile;
using hosts_test::TempDir;
namespace fs = std::filesystem;

struct Launch {
    std::vector<std::string> args;
    std::optional<std::string> pathFirst;  // a folder put before PATH (a fake ffmpeg)
    std::optional<std::string> pathOnly;   // PATH replaced (no ffmpeg at all)
    std::optional<rlim_t> fileSizeLimitBytes;
    std::optional<mode_t> umask;
    std::vector<std::pair<std::string, std::string>> environment;  // set beside the inherited
};

struct Running {
    pid_t pid = -1;
    fs::path outPath, errPath;
};

// Starts title1-capture in dir.work(), its stdout and stderr going to files beside it.
inline Running startCapture(const TempDir& dir, const Launch& launch) {
    const std::string program = TITLE1_CAPTURE;
    Running running{-1, dir.root() / "stdout", dir.root() / "stderr"};
    std::vector<std::string> args = launch.args;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string pathValue;
    if (launch.pathOnly) {
        pathValue = *launch.pathOnly;
    } else {
        const char* inherited = std::getenv("PATH");
        pathValue = inherited != nullptr ? inherited : "/usr/bin:/bin";
        if (launch.pathFirst) pathValue = *launch.pathFirst + ":" + pathValue;
    }
    const std::string work = dir.work().string();
    running.pid = ::fork();
    if (running.pid == 0) {
        const int out = ::open(running.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(running.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(work.c_str()) != 0 || ::setenv("PATH", pathValue.c_str(), 1) != 0) {
            ::_exit(127);
        }
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(signal, SIG_DFL);
        if (launch.fileSizeLimitBytes) {
            const rlimit limit{*launch.fileSizeLimitBytes, *launch.fileSizeLimitBytes};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
        }
        if (launch.umask) ::umask(*launch.umask);
        for (const auto& [name, value] : launch.environment) {
            if (::setenv(name.c_str(), value.c_str(), 1) != 0) ::_exit(127);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (running.pid < 0) ADD_FAILURE() << "could not start " << program;
    return running;
}

struct Finished {
    ProcessResult result;
    int signal = 0;  // the signal that ended it, if one did
};

inline Finished waitCapture(const Running& running) {
    Finished finished;
    int status = 0;
    if (running.pid < 0 || ::waitpid(running.pid, &status, 0) != running.pid) {
        ADD_FAILURE() << "could not wait for title1-capture";
        return finished;
    }
    if (WIFEXITED(status)) finished.result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
    finished.result.out = readFile(running.outPath);
    finished.result.err = readFile(running.errPath);
    return finished;
}

inline ProcessResult runRecording(const TempDir& dir, const Launch& launch) {
    return waitCapture(startCapture(dir, launch)).result;
}

inline ProcessResult runRecording(const TempDir& dir, std::vector<std::string> args) {
    Launch launch;
    launch.args = std::move(args);
    return runRecording(dir, launch);
}

// A one-line error from the tool that names the file.
inline void expectOneLineNaming(const ProcessResult& result, const std::string& named) {
    EXPECT_TRUE(result.err.starts_with("title1-capture: ")) << result.err;
    ASSERT_FALSE(result.err.empty());
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
}

// An executable "ffmpeg" shell script in its own folder under dir.root(), for Launch::pathFirst.
inline std::string fakeFfmpeg(const TempDir& dir, const std::string& body) {
    const fs::path folder = dir.root() / "fake-bin";
    fs::create_directories(folder);
    const fs::path script = folder / "ffmpeg";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\n" << body;
    }
    fs::permissions(script, fs::perms::owner_all);
    return folder.string();
}

// The smallest file that passes for a finished MP4 at its top level ('ftyp', 'moov', 'mdat'),
// and a shell command that writes it to the file named by $last.
inline const std::string minimalMp4(
    "\0\0\0\x10"
    "ftypisom\0\0\2\0"
    "\0\0\0\x08"
    "moov"
    "\0\0\0\x08"
    "mdat",
    32);
inline const std::string writeMinimalMp4 =
    "printf '\\000\\000\\000\\020ftypisom\\000\\000\\002\\000\\000\\000\\000\\010moov"
    "\\000\\000\\000\\010mdat' > \"$last\"\n";

// A shell command run in dir.work(), its standard error kept in dir.root()/"shell-stderr".
// Returns the exit status, with the error output appended to *err when given.
inline int shellIn(const TempDir& dir, const std::string& command, std::string* err = nullptr) {
    const fs::path errPath = dir.root() / "shell-stderr";
    const std::string line =
        "cd '" + dir.work().string() + "' && " + command + " 2> '" + errPath.string() + "'";
    const int status = std::system(line.c_str());
    if (err != nullptr) *err += readFile(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Whether a program is on PATH.
inline bool onPath(const std::string& program) {
    const char* value = std::getenv("PATH");
    std::string paths = value != nullptr ? value : "";
    for (std::size_t start = 0; start <= paths.size();) {
        const std::size_t end = std::min(paths.find(':', start), paths.size());
        const fs::path candidate = fs::path(paths.substr(start, end - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace title1::recording_test
