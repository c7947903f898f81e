// title1-capture: plays the title headless, flat out, or in a window with --window, and records
// what it did: a trace, PNG stills and a summary. The same arguments give the same output every
// time on the headless virtual PC.
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "hosts/capture/options.h"
#include "hosts/capture/png_recorder.h"
#include "hosts/capture/summary.h"
#include "hosts/capture/trace_writer.h"
#include "hosts/headless/pass_cost.h"
#include "hosts/headless/run_title.h"
#include "hosts/live/live_stats.h"
#include "hosts/version.h"
#include "hosts/window/window_play.h"

namespace {

constexpr int badArguments = 2;

int capture(const title1::CaptureOptions& options) {
    using namespace title1;
    RunOptions run;
    if (options.loopsPerSecond) run.costs = costsForLoopsPerSecond(*options.loopsPerSecond);
    run.keys = options.keys;

    // The window opens first: without a display the tool gives up before it writes anything.
    std::optional<PlayWindow> window;
    if (options.window) {
        window.emplace("title1-capture");
        if (window->status() != PlayWindow::Status::open) {
            std::cerr << "title1-capture: "
                      << (window->status() == PlayWindow::Status::noDisplay ? noDisplayMessage
                                                                            : window->failure())
                      << "\n";
            return noWindowExitStatus;
        }
    }

    TraceTee tee;
    PhaseLog phases;
    tee.add(&phases);
    std::ofstream traceFile;
    std::unique_ptr<JsonLinesTrace> trace;
    if (options.tracePath) {
        traceFile.open(*options.tracePath, std::ios::binary);
        if (!traceFile) {
            std::cerr << "title1-capture: cannot write " << *options.tracePath << "\n";
            return 1;
        }
        trace = std::make_unique<JsonLinesTrace>(traceFile);
        tee.add(trace.get());
    }
    run.trace = &tee;
    PngRecorder pngs(options.pngs);
    if (!options.pngs.empty()) run.frames = &pngs;

    std::optional<LiveRunResult> live;
    if (window) live = window->play(run);
    const RunResult result = live ? live->run : runTitle(run);
    if (result.error) std::cerr << *result.error << "\n";
    if (traceFile.is_open()) {
        traceFile.close();
        if (!traceFile) {
            std::cerr << "title1-capture: cannot write " << *options.tracePath << "\n";
            return 1;
        }
    }
    try {
        pngs.writeFiles(result.duration);
    } catch (const std::exception& error) {
        std::cerr << "title1-capture: " << error.what() << "\n";
        return 1;
    }
    if (options.summary) std::cout << summaryJson(phases, result) << "\n";
    if (options.stats && live) std::cout << statsJson(live->stats) << "\n";
    return result.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    title1::CaptureOptions options;
    try {
        options = title1::parseOptions(args);
        if (options.help) {
            std::cout << title1::captureUsage;
            return 0;
        }
        if (options.version) {
            std::cout << title1::versionText("title1-capture");
            return 0;
        }
        title1::checkOutputPaths(options);
    } catch (const title1::OptionError& error) {
        std::cerr << "title1-capture: " << error.what() << "\n";
        return badArguments;
    }
    try {
        return capture(options);
    } catch (const std::exception& error) {
        std::cerr << "title1-capture: " << error.what() << "\n";
        return 1;
    }
}
