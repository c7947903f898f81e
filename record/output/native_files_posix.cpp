/*
 * Wraps POSIX system calls for opening, writing, renaming, removing and querying files, with names
 * passed through as plain bytes. The calls keep no state between them. Failures come back as -1,
 * false or nullopt, and openForWriting leaves its cause in errno for the caller to read.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "record/output/native_files.h"

namespace title1::native {

std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(utf8);
}

std::string textOf(const std::filesystem::path& path) {
    return path.string();
}

int openForWriting(const std::string& path, OpenFor how) {
    switch (how) {
        case OpenFor::existing:
            // No O_CREAT: a name that has vanished gives ENOENT instead of becoming a regular
            // file.
            return ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        case OpenFor::fresh:
            return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        case OpenFor::exclusive:
            // O_EXCL makes a name already taken fail with EEXIST, which OutputFile answers by
            // trying another.
            return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    errno = EINVAL;
    return -1;
}

long writeSome(int fd, const void* data, std::size_t size) {
    return static_cast<long>(::write(fd, data, size));
}

int closeFile(int fd) {
    return ::close(fd);
}

bool replaceFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool moveFolder(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool makeFolder(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0;
}

// Takes a bare pointer and allocates nothing, because the stop action calls it from a signal
// handler.
void removeFile(const char* path) {
    ::unlink(path);
}

void removeFolder(const char* path) {
    ::rmdir(path);
}

bool isDevice(const std::string& path) {
    struct stat file {};
    // stat follows links, so a link to /dev/null counts as a device; a missing name does not.
    return ::stat(path.c_str(), &file) == 0 && !S_ISREG(file.st_mode) && !S_ISDIR(file.st_mode);
}

std::optional<std::string> readSymbolicLink(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
    char target[PATH_MAX];
    const ssize_t size = ::readlink(path.c_str(), target, sizeof target - 1);
    if (size <= 0) return std::nullopt;
    // readlink adds no terminating zero, so the length must come from its result.
    return std::string(target, static_cast<std::size_t>(size));
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(file.st_dev),
                        static_cast<std::uint64_t>(file.st_ino)};
}

bool sameName(const std::string& a, const std::string& b) {
    return a == b;
}

bool isWritable(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

bool isWritableFolder(const std::string& path) {
    // Making an entry in a folder needs search permission as well as write.
    return ::access(path.c_str(), W_OK | X_OK) == 0;
}

int processId() {
    return static_cast<int>(::getpid());
}

void freezeForStop() {}

}  // namespace title1::native
