// Wall-clock cost of the virtual PC's hot paths: one poll with nothing pending, a busy-wait of a
// million passes, the scan-out of one frame, and each display service at the size the title
// uses it. Emulated time is whatever the cost table says; only host time is measured here.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/beam.h"
#include "platform/cp866.h"
#include "platform/virtual_pc.h"
#include "sequence/phases.h"
#include "sequence/state.h"

namespace {

using namespace title1;

// A machine whose calibration would count a million passes: a pass costs one microsecond, so a
// million of them cross 18 timer ticks and 70 frame ends, as a real delay does.
CostTable microsecondPass() {
    CostTable costs;
    costs.pollEvents = microseconds(1);
    return costs;
}

// The virtual PC is large (the display and one frame), so it lives on the heap.
std::unique_ptr<VirtualPc> graphicsPc() {
    auto pc = std::make_unique<VirtualPc>(microsecondPass());
    pc->setGraphicsMode();
    return pc;
}

// Reports the time of one pass (or pixel) beside the time of one iteration.
void perItem(benchmark::State& state, const char* name, double itemsPerIteration) {
    state.counters[name] =
        benchmark::Counter(itemsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

void pollNothingPending(benchmark::State& state) {
    auto pc = graphicsPc();
    for (auto _ : state) pc->pollEvents();
    benchmark::DoNotOptimize(pc->polls());
}
BENCHMARK(pollNothingPending);

void busyDelayMillionPasses(benchmark::State& state) {
    auto pc = graphicsPc();
    SequenceState sequence;
    sequence.loopsPerSecond = 999'999;  // divisor 1: floor(999,999 / 1) + 1 passes
    for (auto _ : state) busyDelay(*pc, sequence, 1);
    perItem(state, "pass", 1'000'000);
}
BENCHMARK(busyDelayMillionPasses)->Unit(benchmark::kMillisecond);

class EveryFrame : public FrameSink {
  public:
    bool wantsFrame(std::int64_t, EmuTime) override { return true; }
    void frameCompleted(const Frame& frame) override { benchmark::DoNotOptimize(frame.rgb[0]); }
};

// One frame scanned out whole; with a palette write before it every row is rendered again,
// without one none is.
void scanOutFrame(benchmark::State& state) {
    const bool everyRowChanged = state.range(0) != 0;
    Display display;
    display.setGraphicsMode();
    auto beam = std::make_unique<Beam>(display);
    EveryFrame sink;
    beam->setSink(&sink);
    std::int64_t level = 0;
    for (auto _ : state) {
        if (everyRowChanged) display.setPaletteEntry(1, ++level % 64);
        beam->completeFrame();
    }
}
BENCHMARK(scanOutFrame)->Arg(1)->Arg(0)->ArgName("everyRowChanged");

// The title slide's paste of the whole word: 141 x 16 pixels.
void pasteTitleWord(benchmark::State& state) {
    auto pc = graphicsPc();
    SpriteBuffer buffer{};
    pc->captureBlock(90, 30, 230, 45, buffer);
    for (auto _ : state) pc->pasteBlock(90, 50, buffer);
    perItem(state, "pixel", 141 * 16);
}
BENCHMARK(pasteTitleWord);

// The word's capture into the block buffer, before the slide.
void captureTitleWord(benchmark::State& state) {
    auto pc = graphicsPc();
    SpriteBuffer buffer{};
    for (auto _ : state) pc->captureBlock(90, 30, 230, 45, buffer);
    perItem(state, "pixel", 141 * 16);
}
BENCHMARK(captureTitleWord);

// One curtain step at its widest: the outline of the whole screen.
void curtainBox(benchmark::State& state) {
    auto pc = graphicsPc();
    for (auto _ : state) pc->drawBox(0, 0, 319, 199, 0);
}
BENCHMARK(curtainBox);

// The rising credits' row clearing, one credit line wide.
void clearCreditRow(benchmark::State& state) {
    auto pc = graphicsPc();
    for (auto _ : state) pc->fillBox(97, 120, 97 + 120, 121, 0);
}
BENCHMARK(clearCreditRow);

// The longest credit line, fifteen characters.
void printCreditLine(benchmark::State& state) {
    static constexpr auto line = cp866("Журавлев Кирилл");
    auto pc = graphicsPc();
    for (auto _ : state) {
        pc->locateText(2, 2);
        pc->printLine(line.view());
    }
    perItem(state, "character", static_cast<double>(line.view().size()));
}
BENCHMARK(printCreditLine);

void paletteWrite(benchmark::State& state) {
    auto pc = graphicsPc();
    std::int64_t level = 0;
    for (auto _ : state) pc->setPaletteEntry(2, static_cast<Extended>(++level % 64));
}
BENCHMARK(paletteWrite);

void titlePixel(benchmark::State& state) {
    auto pc = graphicsPc();
    for (auto _ : state) pc->setPixel(100, 40, 32);
}
BENCHMARK(titlePixel);

}  // namespace
