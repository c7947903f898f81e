// The window module's file, checked before dlopen is given it: dlopen maps whatever it is given
// and runs its initialisers, so a file cut short (a copy or a download broken off) would fault
// in the middle of the program, and a module of another build would run code that does not
// agree with the program's types. A file is taken only when it is an ELF shared object of this
// machine's class, byte order and machine, every loadable segment lies inside the file, and it
// names the interface this program was built for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace title1 {

// The ELF section in which the module names its interface (window_interface.h).
constexpr const char* moduleInterfaceSection = ".title1.interface";

// What an ELF file says of the machine it is for.
struct ElfMachine {
    unsigned char elfClass = 0;   // ELFCLASS32 or ELFCLASS64
    unsigned char byteOrder = 0;  // ELFDATA2LSB or ELFDATA2MSB
    std::uint16_t machine = 0;    // EM_X86_64, EM_AARCH64, ...
    bool operator==(const ElfMachine&) const = default;
};

// The machine this program runs on, as its own file says.
ElfMachine thisMachine();

// Why `image`, a module file's bytes, is not to be loaded by this program, as the end of the
// sentence "the window module PATH ..."; nothing when it may be.
std::optional<std::string> moduleImageProblem(std::span<const std::byte> image,
                                              const ElfMachine& machine,
                                              std::string_view interface);

// The same for the file at `path`, which is read whole (a few MiB at most are taken).
std::optional<std::string> moduleFileProblem(const std::filesystem::path& path,
                                             std::string_view interface);

}  // namespace title1
