// title1 on Windows without a window plays in the console, when standard input and output are
// one; otherwise it says that there is no display, and how to record the show instead.
#include <iostream>
#include <string>
#include <string_view>

#include "hosts/console/play_in_console.h"
#include "hosts/exit_status.h"
#include "hosts/title1/no_display.h"
#include "hosts/window/window_play.h"

namespace title1 {
namespace {

int playHere(std::string_view announcement) {
    const TerminalPlay play = playInConsole({}, "title1", announcement);
    if (play.live && play.live->run.error) std::cerr << *play.live->run.error << "\n";
    return play.exitStatus;
}

}  // namespace

int sayNoDisplay() {
    std::cerr << "title1: " << noDisplayMessage << "\n";
    return notStartedExitStatus;
}

int playWithoutDisplay() {
    if (!canPlayInConsole()) return sayNoDisplay();
    return playHere("title1: no window could be opened; playing in this console");
}

int playWithoutWindowModule(std::string_view reason) {
    if (!canPlayInConsole()) {
        std::cerr << "title1: " << reason << "\n";
        return notStartedExitStatus;
    }
    return playHere("title1: " + std::string(reason) + "; playing in this console");
}

int playInTerminalOnly() {
    if (!canPlayInConsole()) {
        std::cerr << "title1: TITLE1_HOST=terminal, but standard input and output are not a "
                     "console\n";
        return notStartedExitStatus;
    }
    return playHere("title1: playing in this console, as TITLE1_HOST asks");
}

}  // namespace title1
