#include "record/recorders/mp4_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>

namespace title1 {
namespace {

class FileCloser {
  public:
    explicit FileCloser(int fd) : fd_(fd) {}
    ~FileCloser() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

  private:
    int fd_;
};

std::uint64_t bigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

bool isBoxType(const unsigned char* type) {
    return std::all_of(type, type + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

std::string quoted(const std::string& type) {
    return "'" + type + "'";
}

}  // namespace

std::optional<std::string> mp4Problem(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string("cannot read it back: ") + std::strerror(errno);
    const FileCloser closer(fd);
    struct stat file {};
    if (::fstat(fd, &file) != 0) return std::string("cannot read it back: ") + std::strerror(errno);
    const auto fileBytes = static_cast<std::uint64_t>(file.st_size);
    if (fileBytes == 0) return "the file is empty";

    std::set<std::string> seen;
    for (std::uint64_t at = 0; at < fileBytes;) {
        const std::string where = " at byte " + std::to_string(at);
        unsigned char header[16];
        const std::uint64_t left = fileBytes - at;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof header));
        if (::pread(fd, header, wanted, static_cast<off_t>(at)) != static_cast<ssize_t>(wanted)) {
            return std::string("cannot read it back: ") + std::strerror(errno);
        }
        if (left < 8 || !isBoxType(header + 4)) return "not an MP4 box" + where;
        const std::string type(reinterpret_cast<const char*>(header + 4), 4);
        if (at == 0 && type != "ftyp") return "no 'ftyp' box first";
        std::uint64_t boxBytes = bigEndian(header, 4);
        std::uint64_t headerBytes = 8;
        if (boxBytes == 1) {
            if (left < 16) return "the " + quoted(type) + " box" + where + " is cut short";
            boxBytes = bigEndian(header + 8, 8);
            headerBytes = 16;
        } else if (boxBytes == 0) {
            boxBytes = left;
        }
        if (boxBytes < headerBytes) return "the " + quoted(type) + " box" + where + " is malformed";
        if (boxBytes > left) {
            return "the " + quoted(type) + " box" + where + " runs past the end of the file (" +
                   std::to_string(boxBytes) + " bytes, " + std::to_string(left) + " there)";
        }
        seen.insert(type);
        at += boxBytes;
    }
    for (const char* needed : {"moov", "mdat"}) {
        if (!seen.contains(needed)) return "no " + quoted(needed) + " box";
    }
    return std::nullopt;
}

}  // namespace title1
