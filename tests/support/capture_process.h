// Test support: a fresh temporary folder per test, and title1-capture run as a process in it.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace title1::hosts_test {

namespace fs = std::filesystem;

// <TempDir>/title1-hosts-<pid>-<n>/, holding "work" (the tool's current folder) and the captured
// standard output and error beside it; removed with everything in it.
class TempDir {
  public:
    TempDir() {
        static std::atomic<int> counter{0};
        root_ = fs::path(::testing::TempDir()) /
                ("title1-hosts-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(work());
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& root() const { return root_; }
    fs::path work() const { return root_ / "work"; }

    // Every path under work(), relative to it.
    std::set<std::string> contents() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(work())) {
            names.insert(fs::relative(entry.path(), work()).string());
        }
        return names;
    }

  private:
    fs::path root_;
};

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProcessResult {
    int exitStatus = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs a program with these arguments in dir.work().
inline ProcessResult runProgram(const std::string& program, const TempDir& dir,
                                const std::vector<std::string>& args) {
    const std::string work = dir.work().string();
    const std::string outPath = (dir.root() / "stdout").string();
    const std::string errPath = (dir.root() / "stderr").string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(work.c_str()) != 0) {
            ::_exit(127);
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ProcessResult result;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "could not run " << program;
        return result;
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// Runs title1-capture with these arguments in dir.work().
inline ProcessResult runCapture(const TempDir& dir, const std::vector<std::string>& args) {
    return runProgram(TITLE1_CAPTURE, dir, args);
}

}  // namespace title1::hosts_test
