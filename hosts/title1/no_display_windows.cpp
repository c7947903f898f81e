// title1 on Windows without a window: the console host is to play the show here (a Windows
// console, with its real scan codes); until it is built in, the program says that there is no
// display, with status 2, as on Linux outside a terminal.
#include <iostream>
#include <string>
#include <string_view>

#include "hosts/exit_status.h"
#include "hosts/title1/no_display.h"
#include "hosts/window/window_play.h"

namespace title1 {

int sayNoDisplay() {
    std::cerr << "title1: " << noDisplayMessage << "\n";
    return notStartedExitStatus;
}

// The place where the console host takes over when no window opens.
int playWithoutDisplay() {
    return sayNoDisplay();
}

int playWithoutWindowModule(std::string_view reason) {
    std::cerr << "title1: " << reason << "\n";
    return notStartedExitStatus;
}

int playInTerminalOnly() {
    std::cerr << "title1: TITLE1_HOST=terminal, but this build has no console host\n";
    return notStartedExitStatus;
}

}  // namespace title1
