// Offsets are those of the PE/COFF format: the DOS header's e_lfanew at 3Ch, the "PE\0\0"
// signature, the 20-byte COFF file header, the optional header, then 40-byte section headers.
#include "hosts/window/pe_image.h"

#include <cstring>

namespace title1 {
namespace {

constexpr std::size_t newHeaderOffsetAt = 0x3C;
constexpr std::size_t fileHeaderSize = 20;
constexpr std::size_t sectionHeaderSize = 40;
constexpr std::uint16_t dllFlag = 0x2000;         // IMAGE_FILE_DLL
constexpr std::uint16_t executableFlag = 0x0002;  // IMAGE_FILE_EXECUTABLE_IMAGE

const std::string cutShort = "is cut short (its sections end past the file's end)";
const std::string notLibrary = "is not a shared library (not a Windows DLL)";

// Comparing with the room left avoids a sum that could wrap; an offset equal to the total passes
// only with size 0.
bool inside(std::uint64_t offset, std::uint64_t size, std::size_t total) {
    return offset <= total && size <= total - offset;
}

// Put together byte by byte, low byte first, so that neither the host's byte order nor alignment
// matters. The caller must have checked that both bytes are in the image.
std::uint16_t u16(std::span<const std::byte> image, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned>(image[at]) |
                                      static_cast<unsigned>(image[at + 1]) << 8);
}

std::uint32_t u32(std::span<const std::byte> image, std::size_t at) {
    return static_cast<std::uint32_t>(u16(image, at)) |
           static_cast<std::uint32_t>(u16(image, at + 2)) << 16;
}

// Where the COFF file header starts, when the DOS header and the signature are there.
std::optional<std::size_t> fileHeaderAt(std::span<const std::byte> image) {
    if (image.size() < newHeaderOffsetAt + 4 || image[0] != std::byte{'M'} ||
        image[1] != std::byte{'Z'}) {
        return std::nullopt;
    }
    const std::uint32_t signatureAt = u32(image, newHeaderOffsetAt);
    // 26 bytes: the signature, the file header and the first 2 bytes of the optional header, which
    // hold its kind. Callers can thus read all of these without another check.
    if (!inside(signatureAt, 4 + fileHeaderSize + 2, image.size()) ||
        std::memcmp(image.data() + signatureAt, "PE\0\0", 4) != 0) {
        return std::nullopt;
    }
    return signatureAt + 4;
}

}  // namespace

std::optional<PeMachine> peMachineOf(std::span<const std::byte> image) {
    const auto header = fileHeaderAt(image);
    if (!header) return std::nullopt;
    return PeMachine{u16(image, *header), u16(image, *header + fileHeaderSize)};
}

std::optional<std::string> peModuleProblem(std::span<const std::byte> image,
                                           const PeMachine& machine, std::string_view interface) {
    const auto header = fileHeaderAt(image);
    if (!header) return notLibrary;
    const PeMachine found{u16(image, *header), u16(image, *header + fileHeaderSize)};
    if (found != machine) return "is built for another kind of machine";
    const std::uint16_t flags = u16(image, *header + 18);
    if ((flags & dllFlag) == 0 || (flags & executableFlag) == 0) return notLibrary;
    const std::uint16_t sections = u16(image, *header + 2);
    // The optional header's size, at offset 16, varies, so the section table is found from it: a
    // file header at 132 with an optional header of 240 bytes puts the table at 132 + 20 + 240 =
    // 392.
    const std::uint64_t sectionsAt = *header + fileHeaderSize + u16(image, *header + 16);
    if (!inside(sectionsAt, std::uint64_t{sections} * sectionHeaderSize, image.size())) {
        return cutShort;
    }
    bool named = false;
    // The loop goes on after the interface section is found, so that the sections behind it are
    // checked for their extent too.
    for (std::uint64_t i = 0; i < sections; ++i) {
        const std::size_t at = sectionsAt + i * sectionHeaderSize;
        const std::uint32_t usedSize = u32(image, at + 8);
        const std::uint32_t rawSize = u32(image, at + 16);
        const std::uint32_t rawAt = u32(image, at + 20);
        // A section without raw data, such as one of zeros only, has nothing in the file, so its
        // offset is not looked at.
        if (rawSize != 0 && !inside(rawAt, rawSize, image.size())) return cutShort;
        // The ninth byte ends a name that fills all 8, as .t1iface does; the format stores no zero
        // after such a name.
        char name[9] = {};
        std::memcpy(name, image.data() + at, 8);
        // The reads below stay in the image: usedSize is above the name's length and at most
        // rawSize, so rawSize is not 0 and its range has passed the check above.
        if (std::string_view(name) != peInterfaceSection) continue;
        // The name and its terminating zero, padded (to the array's alignment, then the raw
        // data to the file's).
        named = usedSize > interface.size() && usedSize <= rawSize &&
                std::memcmp(image.data() + rawAt, interface.data(), interface.size()) == 0 &&
                image[rawAt + interface.size()] == std::byte{0};
    }
    if (!named) return "belongs to another build of title1";
    return std::nullopt;
}

}  // namespace title1
