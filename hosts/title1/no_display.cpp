// Without a display title1 plays in the terminal (on Windows, the console), when standard input
// and output are one; otherwise it says that there is no display, and how to record the show
// instead.
#include "hosts/title1/no_display.h"

#include <iostream>
#include <string>
#include <string_view>

#include "hosts/exit_status.h"
#include "hosts/window/window_play.h"
#ifdef _WIN32
#include "hosts/console/play_in_console.h"
#else
#include "hosts/terminal/play_in_terminal.h"
#endif

namespace title1 {
namespace {

#ifdef _WIN32
constexpr std::string_view here = "console";
constexpr std::string_view notHere = "a console";
bool canPlayHere() {
    return canPlayInConsole();
}
TerminalPlay play(std::string_view announcement) {
    return playInConsole({}, "title1", announcement);
}
#else
constexpr std::string_view here = "terminal";
constexpr std::string_view notHere = "a terminal that takes escape sequences";
bool canPlayHere() {
    return canPlayInTerminal();
}
TerminalPlay play(std::string_view announcement) {
    return playInTerminal({}, "title1", announcement);
}
#endif

// `announcement`, one line, before the show takes the terminal.
int playHere(const std::string& announcement) {
    const TerminalPlay played = play(announcement);
    if (played.live && played.live->run.error) std::cerr << *played.live->run.error << "\n";
    return played.exitStatus;
}

}  // namespace

int sayNoDisplay() {
    std::cerr << "title1: " << noDisplayMessage << "\n";
    return notStartedExitStatus;
}

int playWithoutDisplay() {
    if (!canPlayHere()) return sayNoDisplay();
    return playHere("title1: no display could be opened; playing in this " + std::string(here));
}

int playWithoutWindowModule(std::string_view reason) {
    if (!canPlayHere()) {
        std::cerr << "title1: " << reason << "\n";
        return notStartedExitStatus;
    }
    return playHere("title1: " + std::string(reason) + "; playing in this " + std::string(here));
}

int playInTerminalOnly() {
    if (!canPlayHere()) {
        std::cerr << "title1: TITLE1_HOST=terminal, but standard input and output are not "
                  << notHere << "\n";
        return notStartedExitStatus;
    }
    return playHere("title1: playing in this " + std::string(here) + ", as TITLE1_HOST asks");
}

}  // namespace title1
