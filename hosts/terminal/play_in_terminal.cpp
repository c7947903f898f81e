#include "hosts/terminal/play_in_terminal.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "hosts/exit_status.h"
#include "hosts/terminal/detect/answers.h"
#include "hosts/terminal/detect/environment.h"
#include "hosts/terminal/draw/picture_layout.h"
#include "hosts/terminal/draw/size_limits.h"
#include "hosts/terminal/screen/terminal_screen.h"
#include "hosts/terminal/tty/job_control.h"
#include "hosts/terminal/tty/probe.h"
#include "hosts/terminal/tty/takeover.h"
#include "hosts/terminal/tty/tty_device.h"
#include "process/stop_signals.h"

namespace title1 {
namespace {

// Sixel colour registers of a terminal that does not say: a VT340's.
constexpr int assumedColourRegisters = 16;

}  // namespace

bool canPlayInTerminal() {
    const char* term = std::getenv("TERM");
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

std::optional<std::string> terminalTooSmall() {
    return tooSmallFor(terminalSizeOf(STDOUT_FILENO), "terminal");
}

std::optional<std::string> terminalChoiceError() {
    return forcedChoiceError(terminalEnvironment());
}

TerminalPlay playInTerminal(const RunOptions& options, std::string_view program,
                            std::string_view announcement) {
    TerminalPlay result;
    const TerminalEnvironment environment = terminalEnvironment();
    if (const auto refused = forcedChoiceError(environment)) {
        std::cerr << program << ": " << *refused << "\n";
        result.exitStatus = notStartedExitStatus;
        return result;
    }
    if (const auto tooSmall = terminalTooSmall()) {
        std::cerr << program << ": " << *tooSmall << "\n";
        result.exitStatus = notStartedExitStatus;
        return result;
    }
    const std::optional<TerminfoEntry> terminfo = loadTerminfo(environment.term, terminfoPlaces());
    const TerminfoEntry* entry = terminfo ? &*terminfo : nullptr;
    std::cerr << announcement << "\n" << std::flush;
    // A program that has not said otherwise only plays: Ctrl+C and SIGTERM end it with status 0.
    installStopSignals(StopPolicy::viewer);

    StopRequest stop = StopRequest::none;
    int writeError = 0;
    LiveRunResult live;
    try {
        const StopAnswerer answerer;  // the show ends at the frame boundary after a stop
        TerminalTakeover terminal(STDIN_FILENO, STDOUT_FILENO, screenModesFor(entry));
        const bool sizeHasPixels = cellPixelsOf(STDOUT_FILENO).has_value();
        TerminalReplies replies = probeTerminal(terminal, !sizeHasPixels, environment, entry);
        // An answer is believed only within reason.
        if (replies.cellPixels) replies.cellPixels = plausibleCell(*replies.cellPixels);
        // A process that shares its job with a wrapper (sh -c, time) asks for no status reports
        // during the show: Ctrl+Z stops the wrapper at once and the shell takes the terminal
        // back, so that an answer owed then would reach the shell. Its pictures are paced by
        // what the terminal takes alone.
        terminal.useStatusReports(replies.statusReports && leadsItsJob());
        ScreenSetup setup;
        setup.colours = colourDepthFor(environment, entry, replies);
        setup.cellPixels = replies.cellPixels;
        if (!setup.cellPixels && replies.windowPixels)
            setup.cellPixels = cellFromWindow(*replies.windowPixels, terminalSizeOf(STDOUT_FILENO));
        setup.graphics =
            graphicsFor(environment, replies, sizeHasPixels || setup.cellPixels.has_value());
        setup.colourRegisters = replies.colourRegisters.value_or(assumedColourRegisters);
        setup.sixelArea = replies.sixelArea;
        SteadyWallClock clock;
        TtyDevice device(terminal, clock);
        TerminalScreen screen(device, setup, clock);
        live = playLive(options, screen, clock);
        const bool clean = screen.finish();
        terminal.giveBack(!clean);
        stop = terminal.stopRequest();
        writeError = screen.writeError();
        result.bytesPerFrame = screen.bytesPerFrame();
        result.bytesWritten = screen.bytesWritten();
        result.picturesDropped = screen.picturesDropped();
        result.colours = colourDepthName(setup.colours);
        result.graphics = graphicsName(screen.graphics());
    } catch (const std::exception& error) {
        // The terminal was given back as the stack unwound.
        std::cerr << program << ": " << error.what() << "\n";
        result.exitStatus = 1;
        return result;
    }
    result.live = live;

    // The terminal is gone, or a signal that ends the process by itself (SIGQUIT, SIGUSR1...):
    // no message to anyone; the process ends by the signal.
    if (stop == StopRequest::hangUp || stop == StopRequest::other) endByStopSignal();
    if (writeError != 0) {
        std::cerr << program << ": cannot write to the terminal: " << std::strerror(writeError)
                  << "\n";
        result.exitStatus = 1;
        return result;
    }
    result.exitStatus = live.run.exitStatus;
    return result;
}

}  // namespace title1
