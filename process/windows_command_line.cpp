#include "process/windows_command_line.h"

namespace title1 {
namespace {

bool needsQuotes(std::string_view argument) {
    return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string quotedArgument(std::string_view argument) {
    if (!needsQuotes(argument)) return std::string(argument);
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them: then each stands doubled, and
        // the quote itself is escaped.
        const std::size_t times = c == '"' ? 2 * backslashes + 1 : backslashes;
        out.append(times, '\\');
        out += c;
        backslashes = 0;
    }
    // Before the closing quote, doubled so that none escapes it.
    out.append(2 * backslashes, '\\');
    out += '"';
    return out;
}

std::string windowsCommandLine(std::string_view program,
                               const std::vector<std::string>& arguments) {
    // Built by appending: GCC 12 at -O3 misreports `"literal" + std::string` as an overlapping
    // copy (-Wrestrict).
    std::string line = "\"";
    line += program;
    line += '"';
    for (const std::string& argument : arguments) {
        line += ' ';
        line += quotedArgument(argument);
    }
    return line;
}

bool isFullWindowsPath(std::string_view path) {
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == ':' && isSeparator(path[2]))
        return true;
    return path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) &&
           !isSeparator(path[2]);
}

std::optional<std::string> findOnWindowsPath(
    std::string_view name, std::string_view pathValue,
    const std::function<bool(const std::string&)>& isFile) {
    // Quotes keep a ';' inside a folder's name from splitting it; they are not part of it.
    std::vector<std::string> folders(1);
    bool quoted = false;
    for (const char c : pathValue) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            folders.emplace_back();
        } else {
            folders.back() += c;
        }
    }
    for (const std::string& folder : folders) {
        if (!isFullWindowsPath(folder)) continue;
        const std::string candidate =
            folder + (isSeparator(folder.back()) ? "" : "\\") + std::string(name);
        if (isFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace title1
