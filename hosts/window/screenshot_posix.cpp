// The screenshot's calls on the system on POSIX: the XDG picture folder, the local time, and
// new names by hard link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "hosts/window/screenshot.h"
#include "hosts/window/screenshot_system.h"

namespace title1 {
namespace {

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

}  // namespace

std::string localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32] = "";
    if (::localtime_r(&now, &local) != nullptr) {
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    }
    return text;
}

// Gives the finished temporary `written` the name `path` unless something is there: a hard
// link, or, on a file system without them, a rename that replaces nothing. Neither opens,
// follows or replaces what is at the name, whatever it is (a file, a link, a FIFO, a device).
// Returns false when the name is taken; true when taken by a rename, which moved the temporary.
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
            joinedPath(folder, "." + program + "-shot." + std::to_string(::getpid()) + "." +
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

}  // namespace title1
