// Wall-clock speed of the headless host: whole runs of the title at several speeds, with and
// without a frame recorder. The cost of one poll is in platform_benchmark.
#include <benchmark/benchmark.h>

#include "hosts/headless/pass_cost.h"
#include "hosts/headless/run_title.h"

namespace {

using namespace title1;

class EveryFrame : public FrameSink {
  public:
    bool wantsFrame(std::int64_t, EmuTime) override { return true; }
    void frameCompleted(const Frame& frame) override { benchmark::DoNotOptimize(frame.rgb[0]); }
};

void wholeRun(benchmark::State& state) {
    RunOptions options;
    options.costs = costsForLoopsPerSecond(state.range(0));
    EveryFrame frames;
    if (state.range(1)) options.frames = &frames;
    for (auto _ : state) benchmark::DoNotOptimize(runTitle(options).polls);
}
BENCHMARK(wholeRun)
    ->ArgsProduct({{0, 19'000, 1'000'000}, {0, 1}})
    ->ArgNames({"loopsPerSecond", "everyFrame"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
