#include "hosts/terminal/play_in_terminal.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "hosts/terminal/picture_layout.h"
#include "hosts/terminal/terminal_screen.h"
#include "hosts/terminal/terminal_takeover.h"

namespace title1 {
namespace {

constexpr int tooSmallStatus = 2;

}  // namespace

bool canPlayInTerminal() {
    const char* term = std::getenv("TERM");
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
}

TerminalPlay playInTerminal(const RunOptions& options, std::string_view program,
                            std::string_view announcement) {
    TerminalPlay result;
    const TerminalSize size = terminalSizeOf(STDOUT_FILENO);
    if (!layoutFor(size)) {
        std::cerr << program << ": the terminal is too small: " << size.columns << "x" << size.rows
                  << " found, at least " << minimumTerminalSize.columns << "x"
                  << minimumTerminalSize.rows << " needed\n";
        result.exitStatus = tooSmallStatus;
        return result;
    }
    std::cerr << announcement << "\n" << std::flush;

    StopRequest stop = StopRequest::none;
    int writeError = 0;
    LiveRunResult live;
    try {
        TerminalTakeover terminal(STDIN_FILENO, STDOUT_FILENO);
        SteadyWallClock clock;
        TerminalScreen screen(terminal, colourDepthFor(std::getenv("COLORTERM")), clock);
        live = playLive(options, screen, clock);
        terminal.giveBack();
        stop = terminal.stopRequest();
        writeError = screen.writeError();
        result.bytesPerFrame = screen.bytesPerFrame();
    } catch (const std::exception& error) {
        // The terminal was given back as the stack unwound.
        std::cerr << program << ": " << error.what() << "\n";
        result.exitStatus = 1;
        return result;
    }
    result.stats = live.stats;

    if (stop == StopRequest::hangUp) {
        // The terminal is gone: no message to anyone; end by the signal, as if not caught.
        std::signal(SIGHUP, SIG_DFL);
        std::raise(SIGHUP);
        result.exitStatus = 128 + SIGHUP;
        return result;
    }
    if (writeError != 0) {
        std::cerr << program << ": cannot write to the terminal: " << std::strerror(writeError)
                  << "\n";
        result.exitStatus = 1;
        return result;
    }
    if (live.run.error) std::cerr << *live.run.error << "\n";
    result.exitStatus = live.run.exitStatus;
    return result;
}

}  // namespace title1
