#include "hosts/console/play_in_console.h"

#include <windows.h>

#include <cstdlib>
#include <iostream>

#include "hosts/console/console_clock.h"
#include "hosts/console/console_modes.h"
#include "hosts/console/console_takeover.h"
#include "hosts/console/win32_console.h"
#include "hosts/exit_status.h"
#include "hosts/terminal/detect/capabilities.h"
#include "hosts/terminal/screen/terminal_screen.h"
#include "process/stop_signals.h"

namespace title1 {
namespace {

// What the console host takes from the environment: the forced choices. Every console that
// processes escape sequences takes 24-bit colours (one before Windows 10 1703 shows the nearest
// of its 16), so COLORTERM is not asked; the codeset is the output code page, set to UTF-8.
TerminalEnvironment consoleEnvironment(bool utf8) {
    TerminalEnvironment environment;
    environment.colorterm = "truecolor";
    if (const char* colours = std::getenv("TITLE1_COLOURS")) environment.forcedColours = colours;
    if (const char* graphics = std::getenv("TITLE1_GRAPHICS"))
        environment.forcedGraphics = graphics;
    environment.utf8 = utf8;
    return environment;
}

// Whether the output takes virtual-terminal processing; the mode is put back at once.
bool consoleTakesEscapes() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) return false;
    if (!SetConsoleMode(output, showOutputMode(mode))) return false;
    SetConsoleMode(output, mode);
    return true;
}

}  // namespace

bool canPlayInConsole() {
    return standardStreamsAreConsole();
}

std::optional<std::string> consoleUnfit() {
    if (const auto refused = forcedChoiceError(consoleEnvironment(true))) return refused;
    if (!consoleTakesEscapes())
        return "the console does not take escape sequences (virtual terminal processing needs "
               "Windows 10 or later, and a console that is not set to the legacy one)";
    Win32Console console;
    return tooSmallFor(console.windowSize(), "console");
}

TerminalPlay playInConsole(const RunOptions& options, std::string_view program,
                           std::string_view announcement) {
    TerminalPlay result;
    if (const auto unfit = consoleUnfit()) {
        std::cerr << program << ": " << *unfit << "\n";
        result.exitStatus = notStartedExitStatus;
        return result;
    }
    std::cerr << announcement << "\n" << std::flush;
    // A program that has not said otherwise only plays: Ctrl+C ends it with status 0.
    installStopSignals(StopPolicy::viewer);

    bool writeFailed = false;
    LiveRunResult live;
    try {
        const StopAnswerer answerer;  // the show ends at the frame boundary after a stop
        Win32Console console;
        ConsoleTakeover* device = nullptr;
        ConsoleClock clock(console.inputHandle(),
                           [&device] { return device != nullptr && device->takeInput(); });
        ConsoleTakeover takeover(console, clock, [] { return stopSignalCaught() != 0; });
        device = &takeover;
        const TerminalEnvironment environment = consoleEnvironment(takeover.utf8());
        ScreenSetup setup;
        setup.colours = colourDepthFor(environment, nullptr, {});
        setup.graphics = graphicsFor(environment, {}, false);
        TerminalScreen screen(takeover, setup, clock);
        live = playLive(options, screen, clock);
        screen.finish();  // the writer never leaves a sequence open, cut or not
        takeover.giveBack();
        device = nullptr;
        writeFailed = screen.writeError() != 0;
        result.bytesPerFrame = screen.bytesPerFrame();
        result.bytesWritten = screen.bytesWritten();
        result.picturesDropped = screen.picturesDropped();
        result.colours = colourDepthName(setup.colours);
        result.graphics = graphicsName(screen.graphics());
    } catch (const ConsoleRefused& refused) {
        std::cerr << program << ": " << refused.what() << "\n";
        result.exitStatus = notStartedExitStatus;
        return result;
    } catch (const std::exception& error) {
        // The console was given back as the stack unwound.
        std::cerr << program << ": " << error.what() << "\n";
        result.exitStatus = errorExitStatus;
        return result;
    }
    result.live = live;
    if (writeFailed) {
        std::cerr << program << ": cannot write to the console\n";
        result.exitStatus = errorExitStatus;
        return result;
    }
    result.exitStatus = live.run.exitStatus;
    return result;
}

}  // namespace title1
