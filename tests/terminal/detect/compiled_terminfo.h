// Test support: a terminfo entry compiled from a description by the system's tic, in the
// format tic chooses for it, and read back.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "hosts/terminal/detect/terminfo_entry.h"

namespace title1::testing {

// The compiled bytes of the description's entry, whose first name is `name`; empty when tic
// fails.
inline std::vector<std::uint8_t> compileTerminfo(const std::string& name,
                                                 const std::string& description) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("terminfo-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "source.ti") << description;
    std::vector<std::uint8_t> bytes;
    const std::string command =
        "tic -x -o " + folder.string() + " " + (folder / "source.ti").string() + " 2>/dev/null";
    if (std::system(command.c_str()) == 0) {
        std::ifstream file(folder / name.substr(0, 1) / name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), {});
    }
    std::filesystem::remove_all(folder);
    return bytes;
}

}  // namespace title1::testing
