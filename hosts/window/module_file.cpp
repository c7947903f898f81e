/*
 * Decides from a module file's bytes whether it may be loaded, and gives the first reason found
 * against it. moduleFileProblem reads the file into memory and hands the bytes, with the result of
 * thisMachine, to moduleImageProblem, which does no file access of its own. That goes from the
 * identification bytes to the full header, then to the loadable segments, and last to the
 * interface section. The order matters, since each step reads through offsets whose bounds or
 * layout an earlier one has checked.
 */
#include "hosts/window/module_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <vector>

namespace title1 {
namespace {

// Only this machine's class is read: a module of the other one is refused before its headers.
constexpr bool wide = sizeof(void*) == 8;
using Header = std::conditional_t<wide, Elf64_Ehdr, Elf32_Ehdr>;
using SegmentHeader = std::conditional_t<wide, Elf64_Phdr, Elf32_Phdr>;
using SectionHeader = std::conditional_t<wide, Elf64_Shdr, Elf32_Shdr>;

// 67,108,864 bytes; it bounds the buffer that moduleFileProblem allocates from the size the file
// claims.
constexpr std::size_t largestModule = 64u << 20;

const std::string cutShort = "is cut short (its loadable segments end past the file's end)";
const std::string otherBuild = "belongs to another build of title1";

// Whether [offset, offset + size) lies inside an image of `total` bytes, without overflow.
bool inside(std::uint64_t offset, std::uint64_t size, std::size_t total) {
    // The size is compared with the room left, not added to the offset: 90 and 20 in 100 bytes
    // fail as 20 > 10, and a huge size cannot wrap round to pass.
    return offset <= total && size <= total - offset;
}

// Copies the value out, as a file offset need not be aligned for T. It checks no bounds: the
// caller must have done so with inside.
template <typename T>
T readAt(std::span<const std::byte> image, std::uint64_t offset) {
    T value;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

std::optional<std::string> segmentsProblem(std::span<const std::byte> image, const Header& header) {
    // The entry size must match before the table is stepped through in units of SegmentHeader.
    if (header.e_phentsize != sizeof(SegmentHeader) ||
        !inside(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(SegmentHeader),
                image.size())) {
        return cutShort;
    }
    bool loads = false;
    for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
        const auto segment =
            readAt<SegmentHeader>(image, header.e_phoff + i * sizeof(SegmentHeader));
        if (segment.p_type != PT_LOAD) continue;
        loads = true;
        // p_filesz, not p_memsz: the zero-filled rest of a segment takes no room in the file.
        if (!inside(segment.p_offset, segment.p_filesz, image.size())) return cutShort;
    }
    if (!loads) return "is not a shared library (nothing in it to load)";
    return std::nullopt;
}

// The contents of the section named `name`, if the file has one.
std::optional<std::span<const std::byte>> section(std::span<const std::byte> image,
                                                  const Header& header, std::string_view name) {
    // A file without sections fails here too, as an e_shstrndx of 0 is not below an e_shnum of 0.
    if (header.e_shentsize != sizeof(SectionHeader) || header.e_shstrndx >= header.e_shnum ||
        !inside(header.e_shoff, std::uint64_t{header.e_shnum} * sizeof(SectionHeader),
                image.size())) {
        return std::nullopt;
    }
    auto headerOf = [&](std::uint64_t index) {
        return readAt<SectionHeader>(image, header.e_shoff + index * sizeof(SectionHeader));
    };
    const SectionHeader names = headerOf(header.e_shstrndx);
    if (!inside(names.sh_offset, names.sh_size, image.size())) return std::nullopt;
    const auto* nameText = reinterpret_cast<const char*>(image.data() + names.sh_offset);
    for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
        const SectionHeader candidate = headerOf(i);
        // A name offset past the name table cannot be read, and a SHT_NOBITS section has no bytes
        // in the file.
        if (candidate.sh_name >= names.sh_size || candidate.sh_type == SHT_NOBITS) continue;
        // The length stops at the table's end, since the last name may lack its terminating zero.
        const std::string_view candidateName(
            nameText + candidate.sh_name,
            strnlen(nameText + candidate.sh_name, names.sh_size - candidate.sh_name));
        if (candidateName != name) continue;
        if (!inside(candidate.sh_offset, candidate.sh_size, image.size())) return std::nullopt;
        return image.subspan(candidate.sh_offset, candidate.sh_size);
    }
    return std::nullopt;
}

}  // namespace

ElfMachine thisMachine() {
    // Read once and kept for later calls. If the program's file cannot be opened or its header
    // read whole, the fields stay 0, which is neither ELFCLASS32 nor ELFCLASS64.
    static const ElfMachine machine = [] {
        ElfMachine found;
        const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return found;
        Header header{};
        if (::read(fd, &header, sizeof header) == static_cast<ssize_t>(sizeof header)) {
            found = {header.e_ident[EI_CLASS], header.e_ident[EI_DATA], header.e_machine};
        }
        ::close(fd);
        return found;
    }();
    return machine;
}

std::optional<std::string> moduleImageProblem(std::span<const std::byte> image,
                                              const ElfMachine& machine,
                                              std::string_view interface) {
    if (image.size() < EI_NIDENT || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
        return "is not a shared library (not an ELF file)";
    }
    // The identification bytes lie at the same place in both classes, so they are compared before
    // anything is read through Header, whose layout fits this class only.
    const auto elfClass = static_cast<unsigned char>(image[EI_CLASS]);
    const auto byteOrder = static_cast<unsigned char>(image[EI_DATA]);
    if (elfClass != machine.elfClass || byteOrder != machine.byteOrder) {
        return "is built for another kind of machine";
    }
    if (image.size() < sizeof(Header)) return cutShort;
    const auto header = readAt<Header>(image, 0);
    if (header.e_machine != machine.machine) return "is built for another kind of machine";
    if (header.e_type != ET_DYN) return "is not a shared library";
    if (auto problem = segmentsProblem(image, header)) return problem;
    // Comparing the size as well keeps out a longer name that begins with this one: a three-letter
    // interface needs a section of exactly 4 bytes.
    const auto named = section(image, header, moduleInterfaceSection);
    // The section holds the name and its terminating zero.
    if (!named || named->size() != interface.size() + 1 ||
        std::memcmp(named->data(), interface.data(), interface.size()) != 0) {
        return otherBuild;
    }
    return std::nullopt;
}

std::optional<std::string> moduleFileProblem(const std::filesystem::path& path,
                                             std::string_view interface) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; both kinds are then refused by S_ISREG.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
    struct stat status {};
    std::optional<std::string> problem;
    std::vector<std::byte> image;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = "is not a regular file";
    } else if (static_cast<std::uint64_t>(status.st_size) > largestModule) {
        problem = "is far larger than any window module";
    } else {
        image.resize(static_cast<std::size_t>(status.st_size));
        std::size_t got = 0;
        while (got < image.size()) {
            const ssize_t count = ::read(fd, image.data() + got, image.size() - got);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            got += static_cast<std::size_t>(count);
        }
        // The file may have shrunk since fstat, or a read may have failed; the image is judged by
        // the bytes that came, not by the zeros after them.
        image.resize(got);
    }
    ::close(fd);
    if (problem) return problem;
    return moduleImageProblem(image, thisMachine(), interface);
}

}  // namespace title1
