// Without a display title1 plays in the terminal, when standard input and output are one;
// otherwise it says that there is no display, and how to record the show instead.
#include "hosts/title1/no_display.h"

#include <iostream>
#include <string>
#include <string_view>

#include "hosts/exit_status.h"
#include "hosts/terminal/play_in_terminal.h"
#include "hosts/window/window_play.h"

namespace title1 {
namespace {

int playHere(std::string_view announcement) {
    const TerminalPlay play = playInTerminal({}, "title1", announcement);
    if (play.live && play.live->run.error) std::cerr << *play.live->run.error << "\n";
    return play.exitStatus;
}

}  // namespace

int sayNoDisplay() {
    std::cerr << "title1: " << noDisplayMessage << "\n";
    return notStartedExitStatus;
}

int playWithoutDisplay() {
    if (!canPlayInTerminal()) return sayNoDisplay();
    return playHere("title1: no display could be opened; playing in this terminal");
}

int playWithoutWindowModule(std::string_view reason) {
    if (!canPlayInTerminal()) {
        std::cerr << "title1: " << reason << "\n";
        return notStartedExitStatus;
    }
    return playHere("title1: " + std::string(reason) + "; playing in this terminal");
}

int playInTerminalOnly() {
    if (!canPlayInTerminal()) {
        std::cerr << "title1: TITLE1_HOST=terminal, but standard input and output are not a "
                     "terminal that takes escape sequences\n";
        return notStartedExitStatus;
    }
    return playHere("title1: playing in this terminal, as TITLE1_HOST asks");
}

}  // namespace title1
