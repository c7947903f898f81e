// The terminfo entry read from its compiled file, with POSIX calls: opened without blocking, and
// read only when it is a regular file of a plausible size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "hosts/terminal/detect/terminfo_entry.h"

namespace title1 {
namespace {

// The bytes of an entry's file, when it is a regular file of at most largestTerminfoEntry bytes: a
// FIFO, a device (a link to /dev/tty) or anything else would block the read, or never end.
std::optional<std::vector<std::uint8_t>> readEntryFile(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) > largestTerminfoEntry)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(largestTerminfoEntry + 1);
    std::size_t size = 0;
    while (size < bytes.size()) {
        const ssize_t count = read(fd, bytes.data() + size, bytes.size() - size);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        size += static_cast<std::size_t>(count);
    }
    if (size > largestTerminfoEntry) return std::nullopt;  // grown since: not an entry
    bytes.resize(size);
    return bytes;
}

}  // namespace

std::optional<TerminfoEntry> loadTerminfo(std::string_view term, const TerminfoPlaces& places) {
    if (term.empty() || term.size() > 255 || term.front() == '.' ||
        term.find('/') != std::string_view::npos || term.find('\0') != std::string_view::npos)
        return std::nullopt;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term.front()));
    for (const std::string& folder : terminfoFolders(places)) {
        for (const std::string& sub : {std::string(1, term.front()), std::string(hex)}) {
            std::string path = folder;
            path.append("/").append(sub).append("/").append(term);
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) continue;
            // The first file found is the entry, readable or not, as for terminfo libraries.
            const std::optional<std::vector<std::uint8_t>> bytes = readEntryFile(fd);
            close(fd);
            if (!bytes) return std::nullopt;
            return parseTerminfo(*bytes);
        }
    }
    return std::nullopt;
}

}  // namespace title1
