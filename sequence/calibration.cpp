// Speed calibration and the delay loop. Apart from the one timer period measured here, the
// title keeps time only by counting passes of empty polled loops; every pass has the same
// shape (one poll, one single-precision increment, one comparison with the limit), so
// loopsPerSecond passes last about one timer second and a delay of floor(loopsPerSecond / d) + 1
// passes about 1/d of it. The poll is a call into the virtual PC with effects of its own, so no
// pass can be optimised away.
#include "sequence/counted_loop.h"
#include "sequence/phases.h"

namespace title1 {
namespace {

constexpr Single calibrationLimit = 999'999;  // the last value of the counting loop

}  // namespace

void calibrateSpeed(VirtualPc& pc, SequenceState& state) {
    pc.pollEvents();
    pc.onTimerTrap(1, continuation::countingLoopEnd);
    pc.pollEvents();
    pc.enableTimerTrap();
    // The counter is loopsPerSecond itself; the timer's transfer leaves it at the passes
    // completed before the poll that took the event.
    countedLoop(pc, state.loopsPerSecond, 0, calibrationLimit, 1, [] {});
    endCalibration(pc, state);
}

// The step after the counting loop, reached when the loop runs out or through the timer's
// transfer.
void endCalibration(VirtualPc& pc, SequenceState&) {
    pc.pollEvents();
    pc.disableTimerTrap();
}

void busyDelay(VirtualPc& pc, const SequenceState& state, Single divisor) {
    Single counter;
    countedLoop(pc, counter, 0, Extended{state.loopsPerSecond} / divisor, 1, [] {});
}

}  // namespace title1
