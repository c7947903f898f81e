// title1: plays the title in a window, in real time, or in the terminal where no display opens.
// The show takes no command line and ignores any it is given, apart from a lone --help or
// --version; TITLE1_HOST chooses the host.
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "hosts/exit_status.h"
#include "hosts/title1/about.h"
#include "hosts/title1/host_choice.h"
#include "hosts/title1/no_display.h"
#include "hosts/window/window_play.h"
#include "process/standard_output.h"
#include "process/stop_signals.h"

namespace {

int playInWindow(title1::HostChoice choice) {
    using title1::PlayWindow;
    PlayWindow window("title1");
    switch (window.status()) {
        case PlayWindow::Status::noDisplay:
            return choice == title1::HostChoice::window ? title1::sayNoDisplay()
                                                        : title1::playWithoutDisplay();
        case PlayWindow::Status::unavailable:
        case PlayWindow::Status::failed:
            // No module, or a display with no way to draw in it: the terminal, if it may.
            if (choice != title1::HostChoice::window) {
                return title1::playWithoutWindowModule(window.failure());
            }
            std::cerr << "title1: " << window.failure() << "\n";
            return title1::notStartedExitStatus;
        case PlayWindow::Status::open:
            break;
    }
    const title1::RunResult run = window.play({}).run;
    if (run.error) std::cerr << *run.error << "\n";
    // The display, not the viewer, ended the show: never a success.
    if (const auto& lost = window.displayLost()) {
        std::cerr << "title1: " << *lost << "\n";
        return 1;
    }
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
        return title1::notStartedExitStatus;
    }
    if (*choice == title1::HostChoice::terminal) return title1::playInTerminalOnly();
    // The process's stops have one owner, in the window too: SIGINT and SIGTERM end the show at
    // its next frame boundary, and end the program at once where nothing answers (a window
    // system that does not answer while the window opens), with status 0 either way.
    title1::installStopSignals(title1::StopPolicy::viewer);
    const int status = playInWindow(*choice);
#ifdef SIGHUP
    if (title1::stopSignalCaught() == SIGHUP) title1::endByStopSignal();
#endif
    return status;
}
