// The window module's file on Windows (title1-window.dll), checked before LoadLibrary is given
// it, as module_file.h checks the ELF module on Linux: LoadLibrary maps whatever it is given and
// runs its initialisers, so a file cut short would fault in the middle of the program and a
// module of another build would run code that does not agree with the program's types. A file
// is taken only when it is a PE image that is a DLL for this machine (the program's own COFF
// machine and optional-header kind), every section's data lies inside the file, and its section
// .t1iface names the interface this program was built for. Pure, from the format's documented
// layout, so that it is tested on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace title1 {

// The PE section in which the module names its interface (section names have 8 bytes at most).
constexpr const char* peInterfaceSection = ".t1iface";

// What a PE image says of the machine it is for.
struct PeMachine {
    std::uint16_t machine = 0;       // IMAGE_FILE_MACHINE_AMD64 (8664h), ..._ARM64 (AA64h), ...
    std::uint16_t optionalKind = 0;  // 10Bh PE32, 20Bh PE32+
    bool operator==(const PeMachine&) const = default;
};

// The machine of a PE image, or nothing when `image` is not one.
std::optional<PeMachine> peMachineOf(std::span<const std::byte> image);

// Why `image` is not to be loaded by this program, as the end of the sentence "the window
// module PATH ..."; nothing when it may be.
std::optional<std::string> peModuleProblem(std::span<const std::byte> image,
                                           const PeMachine& machine, std::string_view interface);

}  // namespace title1
