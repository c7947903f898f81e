// title1-capture: plays the title headless, flat out, or live with --window or --terminal, and
// records what it did: a trace, PNG stills, an animated GIF, numbered frames, a video and a
// summary. The same arguments give the same output every time on the headless virtual PC.

#include <csignal>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/capture/capture_outputs.h"
#include "hosts/capture/options.h"
#include "hosts/exit_status.h"
#include "hosts/headless/pass_cost.h"
#include "hosts/headless/run_title.h"
#include "hosts/live/live_stats.h"
#include "hosts/version.h"
#if TITLE1_TERMINAL_HOST
#include "hosts/terminal/play_in_terminal.h"
#endif
#if TITLE1_WINDOW_HOST
#include "hosts/window/window_play.h"
#endif
#if TITLE1_CONSOLE_HOST
#include "hosts/console/play_in_console.h"
#endif
#include "process/standard_output.h"
#include "process/stop_signals.h"
#include "record/output/output_cleanup.h"
#include "record/trace/summary.h"
#include "record/trace/trace_writer.h"
#ifdef _WIN32
#include "process/utf16.h"
#endif

namespace {

// "2.481": emulated seconds to the millisecond.
std::string emulatedSeconds(title1::EmuTime t) {
    const std::int64_t ms = title1::toWholeNs(t) / 1'000'000;
    const std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    return std::to_string(ms / 1000) + "." + fraction;
}

int capture(const title1::CaptureOptions& options) {
    using namespace title1;
    RunOptions run;
    if (options.loopsPerSecond) run.costs = costsForLoopsPerSecond(*options.loopsPerSecond);
    run.keys = options.keys;

#if TITLE1_WINDOW_HOST
    // The window opens first: without a display the tool gives up before it writes anything.
    std::optional<PlayWindow> window;
    if (options.window) {
        window.emplace("title1-capture");
        if (window->status() != PlayWindow::Status::open) {
            const bool noDisplay = window->status() == PlayWindow::Status::noDisplay;
            // Not title1's advice to run title1-capture: this is title1-capture.
            constexpr std::string_view noDisplayHere =
                "no display could be opened; without --window the show is recorded headless, "
                "for example title1-capture --png 4.9:finished.png";
            std::cerr << "title1-capture: "
                      << (noDisplay ? std::string(noDisplayHere) : window->failure()) << "\n";
            return notStartedExitStatus;
        }
    }
#endif

#if TITLE1_TERMINAL_HOST
    if (options.terminal) {
        std::optional<std::string> unfit = terminalChoiceError();
        if (!unfit)
            unfit = canPlayInTerminal()
                        ? terminalTooSmall()
                        : "--terminal: standard input and output are not a terminal";
        if (unfit) {
            std::cerr << "title1-capture: " << *unfit << "\n";
            return notStartedExitStatus;
        }
    }
#endif
#if TITLE1_CONSOLE_HOST
    if (options.terminal) {
        const std::optional<std::string> unfit =
            canPlayInConsole() ? consoleUnfit()
                               : "--terminal: standard input and output are not a terminal";
        if (unfit) {
            std::cerr << "title1-capture: " << *unfit << "\n";
            return notStartedExitStatus;
        }
    }
#endif

    // Every output is opened before the run, so that one that cannot be written stops the
    // tool before it plays.
    CaptureOutputs outputs(options);
    // No progress line over a show that plays in this terminal.
    if (outputs.recordsPictures() && title1::standardErrorIsTerminal() && !options.terminal) {
        // A run that records nothing costs a few milliseconds and tells the bar its length.
        outputs.showProgress(std::cerr, runTitle(run).duration);
    }
    TraceTee tee;
    PhaseLog phases;
    tee.add(&phases);
    if (TraceSink* trace = outputs.traceSink()) tee.add(trace);
    run.trace = &tee;
    run.frames = outputs.frameSink();

    std::optional<LiveRunResult> live;
    std::string stats;                // --stats, printed on every end
    std::optional<std::string> lost;  // the display's end of the show
#if TITLE1_WINDOW_HOST
    if (window) live = window->play(run);
#endif
#if TITLE1_TERMINAL_HOST
    std::optional<TerminalPlay> terminal;
    if (options.terminal) {
        terminal =
            playInTerminal(run, "title1-capture", "title1-capture: playing in this terminal");
        if (!terminal->live) return terminal->exitStatus;
        live = terminal->live;
    }
    if (options.stats && terminal) stats = terminalStatsJson(*terminal) + "\n";
#endif
    if (options.stats && live && stats.empty()) stats = statsJson(live->stats) + "\n";
#if TITLE1_WINDOW_HOST
    // The display, not the viewer, ended the show: never a success.
    if (window) lost = window->displayLost();
    if (lost) std::cerr << "title1-capture: " << *lost << "\n";
#endif
#if TITLE1_CONSOLE_HOST
    if (options.terminal) {
        const TerminalPlay console =
            playInConsole(run, "title1-capture", "title1-capture: playing in this console");
        if (!console.live) return console.exitStatus;
        live = console.live;
        if (options.stats) stats = terminalStatsJson(console) + "\n";
    }
#endif
    // A recording cut short by any end before the show's own is not made: the outputs go with
    // their temporaries, the encoder is ended as they go.
    const bool cut = stopSignalCaught() != 0 || (live && live->viewerEnded);
    if (cut && writesFiles(options)) {
        if (live) {
            std::cerr << "title1-capture: the show was cut at "
                      << emulatedSeconds(live->run.duration)
                      << " s of its time; nothing was recorded\n";
        }
        // Printed before a stop signal may end the process.
        if (!stats.empty()) finishStandardOutputOrSay("title1-capture", stats);
        return errorExitStatus;
    }
    const RunResult result = live ? live->run : runTitle(run);
    const std::vector<std::string> notes = outputs.finish(result);
    if (result.error) std::cerr << *result.error << "\n";
    for (const std::string& note : notes) std::cerr << "title1-capture: note: " << note << "\n";
    std::string printed;
    if (options.summary) {
        const RunFigures figures{static_cast<std::int64_t>(result.loopsPerSecond), result.frames,
                                 result.duration, result.exitStatus};
        printed += summaryJson(phases, figures) + "\n";
    }
    printed += stats;
    if (!printed.empty() && !finishStandardOutputOrSay("title1-capture", printed))
        return errorExitStatus;
    return lost ? errorExitStatus : result.exitStatus;
}

// What this build cannot do, asked for: one line and status 2, before anything is written.
std::optional<std::string_view> missingInThisBuild(const title1::CaptureOptions& options) {
#if !TITLE1_TERMINAL_HOST && !TITLE1_CONSOLE_HOST
    if (options.terminal) return "this build has no terminal host";
#endif
#if !TITLE1_WINDOW_HOST
    if (options.window) return "this build has no window host";
#endif
    (void)options;
    return std::nullopt;
}

int captureMain(const std::vector<std::string_view>& args) {
    title1::CaptureOptions options;
    try {
        options = title1::parseOptions(args);
        if (options.help || options.version) {
            const std::string text = options.help ? std::string(title1::captureUsage)
                                                  : title1::versionText("title1-capture");
            return title1::finishStandardOutputOrSay("title1-capture", text) ? 0 : 1;
        }
        if (const std::optional<std::string_view> missing = missingInThisBuild(options)) {
            std::cerr << "title1-capture: " << *missing << "\n";
            return title1::notStartedExitStatus;
        }
        title1::checkOutputPaths(options);
    } catch (const title1::OptionError& error) {
        std::cerr << "title1-capture: " << error.what() << "\n";
        return title1::notStartedExitStatus;
    }
    // From here on a stopping signal removes whatever is half-written, and a recording cut
    // short ends by the signal; a run that only plays ends with status 0 on Ctrl+C or SIGTERM.
    const bool recording = title1::writesFiles(options);
    title1::installOutputCleanup(recording ? title1::StopPolicy::recording
                                           : title1::StopPolicy::viewer);
    int status = 1;
    try {
        status = capture(options);
    } catch (const std::exception& error) {
        std::cerr << "title1-capture: " << error.what() << "\n";
    }
    // A recording stopped, and any hang-up, end by the signal, once the show has answered it.
    const int caught = title1::stopSignalCaught();
    bool endBySignal = recording && caught != 0;
#ifdef SIGHUP
    endBySignal = endBySignal || caught == SIGHUP;
#endif
    if (endBySignal) title1::endByStopSignal();
    return status;
}

}  // namespace

#ifdef _WIN32
// Windows hands over the command line in UTF-16; the program works in UTF-8.
int wmain(int argc, wchar_t** argv) {
    title1::reserveStandardDescriptors();
    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view arg(argv[i]);
        std::optional<std::string> text =
            title1::utf8FromUtf16(std::u16string(arg.begin(), arg.end()));
        if (!text) {
            std::cerr << "title1-capture: argument " << i << " is not valid text\n";
            return title1::notStartedExitStatus;
        }
        texts.push_back(std::move(*text));
    }
    return captureMain(std::vector<std::string_view>(texts.begin(), texts.end()));
}
#else
int main(int argc, char** argv) {
    title1::reserveStandardDescriptors();
    return captureMain(std::vector<std::string_view>(argv + 1, argv + argc));
}
#endif
