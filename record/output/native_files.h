// The few calls on files that differ between POSIX and Windows, behind one interface, so that
// the outputs keep one logic: names are UTF-8 everywhere in the program and become the system's
// own form only here (UTF-16 on Windows), files are written as bytes (never in text mode), and a
// rename replaces. native_files_posix.cpp and native_files_windows.cpp implement it; CMake takes
// the one for the build's system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace title1::native {

// UTF-8 names to and from std::filesystem, whose narrow form on Windows is not UTF-8.
std::filesystem::path pathOf(const std::string& utf8);
std::string textOf(const std::filesystem::path& path);

enum class OpenFor {
    existing,   // a device or pipe written in place: no creation
    fresh,      // created or truncated
    exclusive,  // created, failing with EEXIST when something has the name
};
// A descriptor for writing bytes, or -1 with errno set. Not inherited by children.
int openForWriting(const std::string& path, OpenFor how);
// One write: the count written, or -1 with errno set.
long writeSome(int fd, const void* data, std::size_t size);
// 0, or -1 with errno set.
int closeFile(int fd);

// Moves a file over `to`, replacing what is there, durably where the system can say so.
// False with errno set.
bool replaceFile(const std::string& from, const std::string& to);
// Moves a folder to a name that is free. False with errno set.
bool moveFolder(const std::string& from, const std::string& to);
bool makeFolder(const std::string& path);
// Safe in a stop action (async-signal-safe on POSIX); errors are ignored.
void removeFile(const char* path);
void removeFolder(const char* path);

// Something other than a regular file or a folder (/dev/null, NUL, a pipe): written in place.
bool isDevice(const std::string& path);
// Where a symbolic link points, as written in it; nothing when `path` is not one.
std::optional<std::string> readSymbolicLink(const std::string& path);

// What a file is, whatever its name: the device and inode, or the volume and file index.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> fileIdentity(const std::string& path);

// Whether two names in one folder name one file: the same bytes on POSIX, the same letters in
// any case on Windows.
bool sameName(const std::string& a, const std::string& b);

// Whether a file can be opened for writing / a file made in a folder, as far as the system
// tells before trying (on Windows only a read-only attribute says no: the open decides).
bool isWritable(const std::string& path);
bool isWritableFolder(const std::string& path);

int processId();

// The stop action's first step: no output file is opened, written or renamed after it, and
// those open are closed, so that the temporaries can be removed while the program's own thread
// is still running (Windows runs a console stop on a thread of its own). On POSIX, where the
// stop interrupts that thread, nothing to do.
void freezeForStop();

}  // namespace title1::native
