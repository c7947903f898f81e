#include "record/output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "record/output/output_cleanup.h"

namespace title1 {
namespace {

constexpr std::size_t bufferBytes = 1 << 16;

bool isSpecialFile(const std::string& path) {
    struct stat file {};
    return ::stat(path.c_str(), &file) == 0 && !S_ISREG(file.st_mode) && !S_ISDIR(file.st_mode);
}

std::string temporaryName(const std::string& target, int attempt) {
    const std::filesystem::path file(target);
    // Built by appending: GCC 12 at -O3 misreports `"literal" + std::string` as an
    // overlapping copy (-Wrestrict).
    std::string name = ".";
    name += file.filename().string();
    name += '.';
    name += std::to_string(::getpid());
    if (attempt > 0) {
        name += '.';
        name += std::to_string(attempt);
    }
    name += ".tmp";
    return (file.parent_path() / name).string();
}

}  // namespace

std::string followLinks(const std::string& path) {
    std::string name = path;
    for (int links = 0; links < maxSymbolicLinks; ++links) {
        struct stat link {};
        if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) break;
        char target[PATH_MAX];
        const ssize_t size = ::readlink(name.c_str(), target, sizeof target - 1);
        if (size <= 0) break;
        const std::filesystem::path points(std::string(target, static_cast<std::size_t>(size)));
        name = points.is_absolute() ? points.string()
                                    : (std::filesystem::path(name).parent_path() / points).string();
    }
    return name;
}

std::string cannotWrite(const std::string& path, const std::string& cause) {
    return "cannot write " + path + ": " + cause;
}

OutputFile::OutputFile(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {
    if (kind_ == Kind::replaceByRename && isSpecialFile(path_)) kind_ = Kind::inPlace;
    constexpr int createFlags = O_WRONLY | O_CREAT | O_CLOEXEC;
    switch (kind_) {
        case Kind::inPlace:
            writePath_ = path_;
            fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            break;
        case Kind::fresh:
            writePath_ = path_;
            fd_ = ::open(path_.c_str(), createFlags | O_TRUNC, 0666);
            break;
        case Kind::replaceByRename:
            target_ = followLinks(path_);
            for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
                writePath_ = temporaryName(target_, attempt);
                fd_ = ::open(writePath_.c_str(), createFlags | O_EXCL, 0666);
                if (fd_ < 0 && errno != EEXIST) break;
            }
            if (fd_ < 0) break;
            try {
                cleanupSlot_ = registerTemporaryFile(writePath_.c_str());
            } catch (const std::runtime_error& error) {
                ::close(fd_);
                ::unlink(writePath_.c_str());
                throw std::runtime_error(cannotWrite(path_, error.what()));
            }
            break;
    }
    if (fd_ < 0) throw std::runtime_error(cannotWrite(path_, std::strerror(errno)));
    buffer_.reserve(bufferBytes);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) removeTemporary();
}

void OutputFile::removeTemporary() {
    if (kind_ == Kind::replaceByRename) ::unlink(writePath_.c_str());
    unregisterTemporary(cleanupSlot_);
    cleanupSlot_ = -1;
}

void OutputFile::write(const void* data, std::size_t size) {
    if (failed() || fd_ < 0) return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (buffer_.size() + size > bufferBytes) flush();
    if (size >= bufferBytes) {
        buffer_.assign(bytes, bytes + size);
        flush();
    } else {
        buffer_.insert(buffer_.end(), bytes, bytes + size);
    }
}

void OutputFile::flush() {
    std::size_t done = 0;
    while (done < buffer_.size() && !failed()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            fail(std::strerror(errno));
        }
    }
    buffer_.clear();
}

void OutputFile::fail(const std::string& cause) {
    if (error_.empty()) error_ = cause;
}

void OutputFile::close() {
    if (fd_ >= 0) {
        flush();
        if (::close(fd_) != 0) fail(std::strerror(errno));
        fd_ = -1;
    }
    if (failed()) throw std::runtime_error(cannotWrite(path_, error_));
}

void OutputFile::commit() {
    close();
    if (committed_) return;
    if (kind_ == Kind::replaceByRename && ::rename(writePath_.c_str(), target_.c_str()) != 0) {
        throw std::runtime_error(cannotWrite(path_, std::strerror(errno)));
    }
    committed_ = true;
    unregisterTemporary(cleanupSlot_);
    cleanupSlot_ = -1;
}

}  // namespace title1
