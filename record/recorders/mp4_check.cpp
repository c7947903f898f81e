/*
 * Walks a file's top-level boxes from header to header and checks that they fill it exactly, begin
 * with 'ftyp' and include 'moov' and 'mdat'. The contents are skipped by size, so damage inside a
 * box is not noticed. The result is the first problem met, in words, or nothing.
 */
#include "record/recorders/mp4_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>

#include "record/output/native_files.h"

namespace title1 {
namespace {

// The first byte weighs most: 00 00 01 20 gives 288. A count above 8 would shift the leading bytes
// out.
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
    // Cleared so that cannotRead does not report a reason left by an earlier call.
    errno = 0;
    std::ifstream file(native::pathOf(path), std::ios::binary);
    const auto cannotRead = [] {
        return std::string("cannot read it back: ") +
               (errno != 0 ? std::strerror(errno) : "read error");
    };
    if (!file.seekg(0, std::ios::end)) return cannotRead();
    const std::streamoff size = file.tellg();
    if (size < 0) return cannotRead();
    const auto fileBytes = static_cast<std::uint64_t>(size);
    if (fileBytes == 0) return "the file is empty";

    std::set<std::string> seen;
    for (std::uint64_t at = 0; at < fileBytes;) {
        const std::string where = " at byte " + std::to_string(at);
        unsigned char header[16];
        const std::uint64_t left = fileBytes - at;
        // Capped at what is left, because reading past the end would fail the stream and report a
        // short tail as a read error.
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof header));
        file.seekg(static_cast<std::streamoff>(at));
        if (!file.read(reinterpret_cast<char*>(header), static_cast<std::streamsize>(wanted)))
            return cannotRead();
        if (left < 8 || !isBoxType(header + 4)) return "not an MP4 box" + where;
        const std::string type(reinterpret_cast<const char*>(header + 4), 4);
        if (at == 0 && type != "ftyp") return "no 'ftyp' box first";
        std::uint64_t boxBytes = bigEndian(header, 4);
        std::uint64_t headerBytes = 8;
        // A size of 1 says that the real one follows the type in 8 bytes; 0 says that the box runs
        // to the end of the file.
        if (boxBytes == 1) {
            if (left < 16) return "the " + quoted(type) + " box" + where + " is cut short";
            boxBytes = bigEndian(header + 8, 8);
            headerBytes = 16;
        } else if (boxBytes == 0) {
            boxBytes = left;
        }
        // This also keeps the loop moving, since each pass then advances by at least 8 bytes.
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
