// Wall-clock cost of recording the whole unskipped show: as an animated GIF (at the default
// 2x and at 1x) and as numbered PNG frames, each with its files written and renamed into a
// temporary folder, as title1-capture does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "hosts/capture/options.h"
#include "hosts/headless/run_title.h"
#include "record/output/output_file.h"
#include "record/recorders/frames_recorder.h"
#include "record/recorders/gif_recorder.h"

namespace {

using namespace title1;
namespace fs = std::filesystem;

// The process id keeps two benchmark processes apart, but every call within one process names the
// same folder, so each benchmark removes it at its end and the next creates it anew.
fs::path scratchFolder() {
    fs::path folder =
        fs::temp_directory_path() / ("title1-recording-benchmark-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

void wholeShowAsGif(benchmark::State& state) {
    const fs::path folder = scratchFolder();
    const PictureScale scale{static_cast<int>(state.range(0)), static_cast<int>(state.range(0))};
    std::uintmax_t bytes = 0;
    int frames = 0;
    for (auto _ : state) {
        OutputFile file((folder / "show.gif").string());
        GifRecorder gif(file, scale);
        RunOptions run;
        run.frames = &gif;
        const RunResult result = runTitle(run);
        // The run's length is known only once runTitle has returned, so the GIF is finished here,
        // before the file is committed.
        gif.finish(result.duration);
        file.commit();
        frames = gif.framesWritten();
    }
    // Measures the file the last iteration left, outside the timed loop and before the folder
    // goes, since file_size throws on a missing file.
    bytes = fs::file_size(folder / "show.gif");
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["gifFrames"] = frames;
    fs::remove_all(folder);
}
BENCHMARK(wholeShowAsGif)->Arg(2)->Arg(1)->ArgName("scale")->Unit(benchmark::kMillisecond);

void wholeShowAsFrames(benchmark::State& state) {
    const fs::path folder = scratchFolder();
    int frames = 0;
    for (auto _ : state) {
        const fs::path target = folder / "frames";
        {
            // The enclosing braces end the recorder's life before the timer pauses, so its
            // destructor is timed too and is done before the frames are deleted.
            FramesRecorder recorder(target.string(), pngDefaultScale);
            RunOptions run;
            run.frames = &recorder;
            runTitle(run);
            recorder.commit();
            frames = recorder.framesWritten();
        }
        // Deleting the frames is not recording, so it goes untimed; the next iteration starts
        // without the folder.
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
    }
    state.counters["pngFrames"] = frames;
    fs::remove_all(folder);
}
BENCHMARK(wholeShowAsFrames)->Unit(benchmark::kMillisecond);

}  // namespace
