// Without a display title1 plays in the terminal, when standard input and output are one;
// otherwise it says that there is no display, and how to record the show instead.
#include "hosts/title1/no_display.h"

#include <iostream>

#include "hosts/terminal/play_in_terminal.h"
#include "hosts/window/window_play.h"

namespace title1 {

int playWithoutDisplay() {
    if (canPlayInTerminal()) {
        const TerminalPlay play = playInTerminal(
            {}, "title1", "title1: no display could be opened; playing in this terminal");
        if (play.live && play.live->run.error) std::cerr << *play.live->run.error << "\n";
        return play.exitStatus;
    }
    std::cerr << "title1: " << noDisplayMessage << "\n";
    return noWindowExitStatus;
}

}  // namespace title1
