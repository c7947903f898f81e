// title1: plays the title in a window, in real time, or in the terminal where no display opens.
// The show takes no command line and ignores any it is given, apart from a lone --help or
// --version; TITLE1_HOST chooses the host.
#include <cstdlib>
#include <iostream>

#include "hosts/title1/about.h"
#include "hosts/title1/host_choice.h"
#include "hosts/title1/no_display.h"
#include "hosts/window/window_play.h"
#include "process/standard_output.h"

namespace {

int playInWindow(title1::HostChoice choice) {
    using title1::PlayWindow;
    PlayWindow window("title1");
    switch (window.status()) {
        case PlayWindow::Status::noDisplay:
            return choice == title1::HostChoice::window ? title1::sayNoDisplay()
                                                        : title1::playWithoutDisplay();
        case PlayWindow::Status::unavailable:
            if (choice != title1::HostChoice::window) {
                return title1::playWithoutWindowModule(window.failure());
            }
            [[fallthrough]];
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

}  // namespace

int main(int argc, char** argv) {
    title1::reserveStandardDescriptors();
    if (const auto status = title1::answerAboutRequest(argc, argv)) return *status;
    const char* value = std::getenv(title1::hostChoiceVariable.data());
    const auto choice = title1::hostChoiceFrom(value);
    if (!choice) {
        std::cerr << "title1: " << title1::hostChoiceVariable << "='" << value
                  << "' is not a host; use window or terminal, or leave it unset\n";
        return title1::noWindowExitStatus;
    }
    if (*choice == title1::HostChoice::terminal) return title1::playInTerminalOnly();
    return playInWindow(*choice);
}
