/*
 * Gathers what the process's environment says about the terminal into plain structures for the
 * capability decisions. The UTF-8 check briefly switches the character locale and then restores
 * it. That locale belongs to the whole process, so no other thread should be using it meanwhile.
 */
#include "hosts/terminal/detect/environment.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

namespace title1 {
namespace {

// Unset gives nullopt, but set and empty gives an empty string, so callers can tell the two apart.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// strcasecmp needs a terminating zero, which a string_view may lack, hence the copies.
bool namesUtf8(std::string_view codeset) {
    return strcasecmp(std::string(codeset).c_str(), "UTF-8") == 0 ||
           strcasecmp(std::string(codeset).c_str(), "utf8") == 0;
}

// The codeset a locale name such as "en_GB.UTF-8@euro" asks for.
std::string_view codesetInName(std::string_view name) {
    // "en_GB.UTF-8@euro" leaves "UTF-8"; a name without a dot gives an empty view, which namesUtf8
    // rejects.
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view rest = name.substr(dot + 1);
    return rest.substr(0, rest.find('@'));
}

}  // namespace

bool localeSpeaksUtf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    const std::string previous = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset != nullptr && namesUtf8(codeset);
    } else {
        // Not installed here (a name sent over SSH, say): the terminal still speaks what the
        // name says.
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(name);
            // An empty variable counts as unset. The first one with a value decides, even if it
            // names no codeset.
            if (value == nullptr || *value == '\0') continue;
            utf8 = namesUtf8(codesetInName(value));
            break;
        }
    }
    std::setlocale(LC_CTYPE, previous.c_str());
    return utf8;
}

TerminalEnvironment terminalEnvironment() {
    TerminalEnvironment environment;
    environment.term = variable("TERM").value_or("");
    environment.colorterm = variable("COLORTERM");
    environment.forcedColours = variable("TITLE1_COLOURS");
    environment.forcedGraphics = variable("TITLE1_GRAPHICS");
    environment.insideScreen = std::getenv("STY") != nullptr;
    environment.utf8 = localeSpeaksUtf8();
    return environment;
}

TerminfoPlaces terminfoPlaces() {
    return {std::getenv("TERMINFO"), std::getenv("TERMINFO_DIRS"), std::getenv("HOME")};
}

}  // namespace title1
