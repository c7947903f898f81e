// The few capabilities the terminal host reads from the terminal's compiled terminfo entry, read
// straight from the file in the format of term(5): the legacy format (magic 0432, 16-bit
// numbers) and the extended one (magic 01036, 32-bit numbers), each with the optional section
// of user-defined capabilities (RGB, Tc) after the standard ones. Read by this code rather than
// through a terminfo library, so that the programs need no library beyond the C++ runtime for
// it and the parser can be tested on any bytes.
//
// The entry for TERM is looked up where terminfo libraries look: $TERMINFO, ~/.terminfo, each
// folder of $TERMINFO_DIRS (an empty element meaning the system's), then /etc/terminfo,
// /lib/terminfo and /usr/share/terminfo, in a subfolder named by the first letter or by its
// code in hexadecimal.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace title1 {

class TerminfoEntry {
  public:
    // Booleans: "am", "xenl", "bce", or any user-defined name ("RGB", "Tc"); a user-defined
    // capability given as a number or a string counts as set too.
    bool flag(std::string_view name) const;
    // Numbers: "colors", or a user-defined one; nothing when absent or cancelled.
    std::optional<std::int32_t> number(std::string_view name) const;
    // Strings: "smcup", "rmcup", "civis", "cnorm", "smam", "rmam", or a user-defined one, as
    // written in the entry (padding included); nothing when absent or cancelled.
    std::optional<std::string> string(std::string_view name) const;

    // The entry's names, the first line of its description ("xterm-256color|xterm with ...").
    const std::string& names() const { return names_; }

  private:
    friend std::optional<TerminfoEntry> parseTerminfo(std::span<const std::uint8_t> bytes);
    struct Extended {
        std::string name;
        enum class Kind { flag, number, string } kind;
        std::int32_t number = -1;
        std::optional<std::string> text;
    };
    const Extended* extended(std::string_view name) const;

    std::string names_;
    std::vector<bool> flags_;
    std::vector<std::int32_t> numbers_;
    std::vector<std::optional<std::string>> strings_;
    std::vector<Extended> extended_;
};

// Far more than any real entry (the extended format's own limit is 32 KiB): what is read of a
// file, and what is parsed, at most.
constexpr std::size_t largestTerminfoEntry = 1 << 16;

// The entry in a compiled terminfo file, or nothing when the bytes are not one or are more
// than 64 KiB.
std::optional<TerminfoEntry> parseTerminfo(std::span<const std::uint8_t> bytes);

// Where to look, from the environment (unset variables as null).
struct TerminfoPlaces {
    const char* terminfo = nullptr;      // $TERMINFO
    const char* terminfoDirs = nullptr;  // $TERMINFO_DIRS
    const char* home = nullptr;          // $HOME
};

// The folders searched, in order.
std::vector<std::string> terminfoFolders(const TerminfoPlaces& places);

// The entry for a terminal name, or nothing when none is found or it cannot be read (POSIX
// only: terminfo_file.cpp); at most
// 64 KiB and a byte of the file are read. A name
// that could lead outside the folders (with a '/', or starting with '.') finds nothing.
std::optional<TerminfoEntry> loadTerminfo(std::string_view term, const TerminfoPlaces& places);

}  // namespace title1
