// Everything before the counting loop is the same in every run, so the instant the timer is
// enabled is A + m p for a pass cost p, where m is the number of polls before the enable. After
// the enable, the poll that makes check number i (the loop's first poll is check 1) looks at
// s0 + i p, where s0 is the instant the enable returns; the timer event comes at the 18th tick
// after the enable, T. The transfer at check i leaves loopsPerSecond at i - 2, so a count of N
// needs the first check at or after T to be check N + 2. For each candidate tick T the two
// conditions bound p from both sides; the first tick for which the bounds meet gives p.
#include "hosts/headless/pass_cost.h"

#include <stdexcept>

#include "hosts/headless/run_title.h"
#include "platform/event_traps.h"
#include "platform/timing.h"

namespace title1 {
namespace {

// Watches a run for the timer's enable.
class EnableProbe : public TraceSink {
  public:
    void record(const TraceRecord& record) override {
        if (record.op == "enableTimerTrap" && !seen) {
            seen = true;
            at = record.at;
            polls = record.polls;
        }
    }
    bool seen = false;
    EmuTime at = 0;
    std::int64_t polls = 0;
};

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? (a + b - 1) / b : -(-a / b);
}
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

CostTable costsForLoopsPerSecond(std::int64_t loopsPerSecond, const CostTable& base) {
    if (loopsPerSecond < 0 || loopsPerSecond > maxLoopsPerSecond) {
        throw std::invalid_argument("loops per second must be 0 to 1,000,000");
    }
    EnableProbe probe;
    RunOptions options;
    options.costs = base;
    options.trace = &probe;
    runTitle(options);
    if (!probe.seen) throw std::logic_error("the title never enabled its timer");

    const std::int64_t m = probe.polls;
    const EmuTime fixed = probe.at - m * base.pollEvents;  // A
    const EmuTime afterEnable = fixed + base.smallCall;    // s0 - m p
    // Check number i that must be the first to see the event. When the loop runs out, the poll
    // after it (check 1,000,002) must still come before the event.
    const std::int64_t k =
        loopsPerSecond == maxLoopsPerSecond ? maxLoopsPerSecond + 3 : loopsPerSecond + 2;
    const std::int64_t periodTicks = EventTraps::ticksPerPeriod(1);

    for (std::int64_t j = lastTickAtOrBefore(fixed) + periodTicks;; ++j) {
        const EmuTime d = tickInstant(j) - afterEnable;
        std::int64_t low = ceilDiv(d, m + k);
        std::int64_t high = floorDiv(d - 1, m + k - 1);
        if (m > 0) {
            const EmuTime first = j - periodTicks > 0 ? tickInstant(j - periodTicks) : 0;
            low = std::max(low, ceilDiv(first - fixed, m));
            high = std::min(high, floorDiv(tickInstant(j - periodTicks + 1) - 1 - fixed, m));
        }
        low = std::max<std::int64_t>(low, 1);
        if (low <= high) {
            CostTable costs = base;
            costs.pollEvents = low + (high - low) / 2;
            return costs;
        }
        if (low > seconds(4)) throw std::logic_error("no pass cost gives that count");
    }
}

}  // namespace title1
