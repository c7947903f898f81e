// title1: plays the title in a window, in real time. The show takes no command line and
// ignores any it is given, apart from a lone --help or --version.
#include <iostream>

#include "hosts/title1/about.h"
#include "hosts/title1/no_display.h"
#include "hosts/window/window_play.h"

int main(int argc, char** argv) {
    if (const auto status = title1::answerAboutRequest(argc, argv)) return *status;
    using title1::WindowRun;
    const WindowRun run = title1::playInWindow({}, "title1");
    switch (run.outcome) {
        case WindowRun::Outcome::noDisplay:
            return title1::playWithoutDisplay();
        case WindowRun::Outcome::failed:
            std::cerr << "title1: " << run.failure << "\n";
            return title1::noWindowExitStatus;
        case WindowRun::Outcome::played:
            break;
    }
    if (run.live.run.error) std::cerr << *run.live.run.error << "\n";
    return run.live.run.exitStatus;
}
