#include "sequence/title_sequence.h"

#include <cstddef>

#include "platform/errors.h"
#include "sequence/counted_loop.h"

namespace title1 {
namespace {

constexpr std::size_t calibrationPhase = 2;
constexpr std::size_t curtainPhase = 11;

// Where the run goes on: a phase of the table, entered at its start or at a continuation.
struct ResumePoint {
    std::size_t phase = 0;
    PhaseFunction entry = titlePhases[0].run;
    bool startsPhase = true;
};

ResumePoint resumePointOf(Continuation target) {
    if (target == continuation::countingLoopEnd) {
        return {calibrationPhase, endCalibration, false};
    }
    return {curtainPhase, titlePhases[curtainPhase].run, true};
}

}  // namespace

int TitleSequence::run() {
    ResumePoint resume;
    for (;;) {
        try {
            for (std::size_t phase = resume.phase; phase < titlePhases.size(); ++phase) {
                const bool resumed = phase == resume.phase;
                if (!resumed || resume.startsPhase) pc_.markPhase(titlePhases[phase].name);
                (resumed ? resume.entry : titlePhases[phase].run)(pc_, state_);
            }
            return 0;  // not reached: finishTitle ends the program
        } catch (const Transfer& transfer) {
            // The interrupted phase is abandoned with everything it had entered; nothing of it
            // runs again, and the stack it used is gone.
            resume = resumePointOf(transfer.continuation);
        } catch (const ProgramExit& exit) { return exit.status; }
    }
}

void setGraphicsModePhase(VirtualPc& pc, SequenceState&) {
    pc.pollEvents();
    pc.setGraphicsMode();
}

// The finished picture, held for loopsPerSecond + 1 passes of the same shape as the counting
// loop's: about one second.
void holdPicture(VirtualPc& pc, SequenceState& state) {
    Single counter;
    countedLoop(pc, counter, 0, state.loopsPerSecond, 1, [] {});
}

}  // namespace title1
