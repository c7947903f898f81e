// title1: plays the title in a window, in real time. The show takes no command line and
// ignores any it is given, apart from a lone --help or --version.
#include <iostream>

#include "hosts/title1/about.h"
#include "hosts/title1/no_display.h"
#include "hosts/window/window_play.h"

int main(int argc, char** argv) {
    if (const auto status = title1::answerAboutRequest(argc, argv)) return *status;
    using title1::PlayWindow;
    PlayWindow window("title1");
    switch (window.status()) {
        case PlayWindow::Status::noDisplay:
            return title1::playWithoutDisplay();
        case PlayWindow::Status::failed:
            std::cerr << "title1: " << window.failure() << "\n";
            return title1::noWindowExitStatus;
        case PlayWindow::Status::open:
            break;
    }
    const title1::RunResult run = window.play({}).run;
    if (run.error) std::cerr << *run.error << "\n";
    return run.exitStatus;
}
