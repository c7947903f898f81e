// moduleFileProblem on Windows: the file is read through its own handle and checked as a PE
// image (pe_image.h) against the program's own file.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "hosts/window/module_file.h"
#include "hosts/window/module_library.h"
#include "hosts/window/pe_image.h"

namespace title1 {
namespace {

constexpr std::uint64_t largestModule = 64u << 20;

// The whole of a regular file, or the reason it cannot be had.
struct FileBytes {
    std::vector<std::byte> bytes;
    std::optional<std::string> problem;
};

FileBytes readWhole(const std::filesystem::path& path, std::uint64_t most) {
    FileBytes result;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        result.problem = "cannot be read (error " + std::to_string(GetLastError()) + ")";
        return result;
    }
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        result.problem = "is not a regular file";
    } else if (static_cast<std::uint64_t>(size.QuadPart) > most) {
        result.problem = "is far larger than any window module";
    } else {
        result.bytes.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t got = 0;
        while (got < result.bytes.size()) {
            DWORD count = 0;
            if (!ReadFile(file, result.bytes.data() + got,
                          static_cast<DWORD>(result.bytes.size() - got), &count, nullptr) ||
                count == 0) {
                break;
            }
            got += count;
        }
        result.bytes.resize(got);
    }
    CloseHandle(file);
    return result;
}

// The machine this program runs on, as its own file says.
std::optional<PeMachine> programMachine() {
    const std::optional<std::filesystem::path> program = programFile();
    if (!program) return std::nullopt;
    // The headers are in the first pages.
    constexpr std::uint64_t headerBytes = 4096;
    FileBytes own = readWhole(*program, largestModule);
    if (own.problem) return std::nullopt;
    if (own.bytes.size() > headerBytes) own.bytes.resize(headerBytes);
    return peMachineOf(own.bytes);
}

}  // namespace

std::optional<std::string> moduleFileProblem(const std::filesystem::path& path,
                                             std::string_view interface) {
    static const std::optional<PeMachine> machine = programMachine();
    if (!machine) return "cannot be checked (the program's own file cannot be read)";
    FileBytes module = readWhole(path, largestModule);
    if (module.problem) return module.problem;
    return peModuleProblem(module.bytes, *machine, interface);
}

}  // namespace title1
