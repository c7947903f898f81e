#include "hosts/window/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "record/encode/png_writer.h"
#include "record/output/output_file.h"

namespace title1 {
namespace {

constexpr std::string_view picturesKey = "XDG_PICTURES_DIR";
constexpr int maxNameAttempts = 1000;
constexpr std::size_t userDirsMostBytes = 64 * 1024;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

bool isFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The value of a line `XDG_PICTURES_DIR="..."`: the text between the quotes with its backslash
// escapes undone, or nullopt for a line that is not that assignment in that form.
std::optional<std::string> quotedValue(std::string_view line) {
    line = trimmed(line);
    if (!line.starts_with(picturesKey)) return std::nullopt;
    line = trimmed(line.substr(picturesKey.size()));
    if (!line.starts_with('=')) return std::nullopt;
    line = trimmed(line.substr(1));
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') return std::nullopt;
    line = line.substr(1, line.size() - 2);
    std::string value;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (line[i] == '"') {
            return std::nullopt;  // more than one quoted word
        } else {
            value += line[i];
        }
    }
    return value;
}

// The text of a user-dirs.dirs, empty unless it is a regular file of at most 64 KiB. Opened
// without waiting (the open of a FIFO would wait for a writer) and checked once open, so that
// what is read is what was checked. A link to such a file is followed: dotfile managers make
// the file one.
std::string userDirsText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size <= static_cast<off_t>(userDirsMostBytes)) {
        // One byte more than the most, to tell a file that grew since.
        text.resize(userDirsMostBytes + 1);
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t count = ::read(fd, text.data() + got, text.size() - got);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            got += static_cast<std::size_t>(count);
        }
        text.resize(got > userDirsMostBytes ? 0 : got);
    }
    ::close(fd);
    return text;
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    }
    return text;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

// Gives the finished temporary `written` the name `path` unless something is there: a hard
// link, or, on a file system without them, a rename that replaces nothing. Neither opens,
// follows or replaces what is at the name, whatever it is (a file, a link, a FIFO, a device).
// Returns false when the name is taken; true when taken by a rename, which moved the temporary.
enum class Named { no, linked, renamed };
Named nameAsNew(const std::string& written, const std::string& path) {
    if (::link(written.c_str(), path.c_str()) == 0) return Named::linked;
    if (errno == EEXIST) return Named::no;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
        throw std::runtime_error(cannotWrite(path, std::strerror(errno)));
    }
    if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        return Named::renamed;
    }
    if (errno == EEXIST) return Named::no;
    throw std::runtime_error(cannotWrite(path, std::strerror(errno)));
}

// A new temporary for a shot, made in `folder` itself under a name nothing has.
std::unique_ptr<OutputFile> newTemporary(const std::string& folder, const std::string& program,
                                         const std::string& shot) {
    static std::atomic<int> made{0};
    for (int attempt = 0;; ++attempt) {
        const std::string path =
            joined(folder, "." + program + "-shot." + std::to_string(::getpid()) + "." +
                               std::to_string(made++) + ".tmp");
        try {
            return std::make_unique<OutputFile>(path, OutputFile::Kind::exclusive);
        } catch (const std::runtime_error& error) {
            // Something at the name (one left by an earlier process of this number): the next.
            struct stat there {};
            if (::lstat(path.c_str(), &there) == 0 && attempt < maxNameAttempts) continue;
            // Named after the shot, not the temporary.
            const std::string prefix = cannotWrite(path, "");
            const std::string message = error.what();
            throw std::runtime_error(cannotWrite(
                shot, message.starts_with(prefix) ? message.substr(prefix.size()) : message));
        }
    }
}

}  // namespace

std::optional<std::string> picturesDirFromUserDirs(std::string_view text, std::string_view home) {
    std::optional<std::string> found;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (trimmed(line).starts_with('#')) continue;
        if (auto value = quotedValue(line)) found = std::move(value);  // the last one counts
    }
    if (!found) return std::nullopt;
    std::string path;
    constexpr std::string_view homeVariable = "$HOME";
    if (found->starts_with(homeVariable) &&
        (found->size() == homeVariable.size() || (*found)[homeVariable.size()] == '/')) {
        if (home.empty()) return std::nullopt;
        path = std::string(home) + found->substr(homeVariable.size());
    } else if (found->starts_with('/')) {
        path = *found;
    } else {
        return std::nullopt;
    }
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    std::string homePath(home);
    while (homePath.size() > 1 && homePath.ends_with('/')) homePath.pop_back();
    if (path == homePath) return std::nullopt;
    return path;
}

std::string pictureFolder() {
    if (auto folder = environment("XDG_PICTURES_DIR"); folder && isFolder(*folder)) {
        return *folder;
    }
    const std::string home = environment("HOME").value_or("");
    std::string config;
    if (auto configHome = environment("XDG_CONFIG_HOME");
        configHome && configHome->front() == '/') {
        config = *configHome;
    } else if (!home.empty()) {
        config = home + "/.config";
    }
    if (!config.empty()) {
        const auto folder = picturesDirFromUserDirs(userDirsText(config + "/user-dirs.dirs"), home);
        if (folder && isFolder(*folder)) return *folder;
    }
    return ".";
}

std::string saveScreenshot(const Frame& frame, const std::string& folder,
                           const std::string& program) {
    const std::string stem = joined(folder, program + "-" + timeStamp());
    const std::unique_ptr<OutputFile> file = newTemporary(folder, program, stem + ".png");
    writePng(*file, frame);
    file->close();
    for (int attempt = 1; attempt <= maxNameAttempts; ++attempt) {
        std::string path =
            attempt == 1 ? stem + ".png" : stem + "-" + std::to_string(attempt) + ".png";
        // A link leaves the temporary to be removed as `file` goes; a rename took it.
        const Named named = nameAsNew(file->writePath(), path);
        if (named == Named::renamed) file->commit();
        if (named != Named::no) return path;
    }
    throw std::runtime_error(cannotWrite(stem + ".png", "every name for it is taken"));
}

struct Screenshots::Writing {
    std::mutex lock;
    std::condition_variable done;
    int count = 0;
};

Screenshots::Screenshots(std::string program, Writer writer, std::chrono::milliseconds longestWait)
    : program_(std::move(program)),
      writer_(writer ? std::move(writer)
                     : Writer([](const Frame& frame, const std::string& program) {
                           return saveScreenshot(frame, pictureFolder(), program);
                       })),
      longestWait_(longestWait),
      writing_(std::make_shared<Writing>()) {}

Screenshots::~Screenshots() {
    // A shot takes milliseconds; one that takes longer is held up by its file system, which
    // must not hold the program up at its end.
    std::unique_lock lock(writing_->lock);
    if (writing_->done.wait_for(lock, longestWait_, [&] { return writing_->count == 0; })) return;
    const std::string line = program_ + ": a screenshot is still being written and is given up\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

void Screenshots::save(const Frame& frame) {
    auto copy = std::make_shared<const Frame>(frame);
    {
        const std::lock_guard lock(writing_->lock);
        ++writing_->count;
    }
    // Detached, so that the program's end never waits on a shot for longer than longestWait;
    // the state it shares outlives the Screenshots.
    std::thread([copy, writing = writing_, writer = writer_, program = program_] {
        std::string line;
        try {
            line = program + ": saved the screen as " + writer(*copy, program) + "\n";
        } catch (const std::exception& error) {
            line = program + ": cannot save the screen: " + error.what() + "\n";
        }
        // One write, so that lines from shots and the program never mix.
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        const std::lock_guard lock(writing->lock);
        --writing->count;
        writing->done.notify_all();
    }).detach();
}

}  // namespace title1
