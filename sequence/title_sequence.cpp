#include "sequence/title_sequence.h"

#include <cstddef>
#include <string_view>

#include "platform/errors.h"
#include "sequence/counted_loop.h"

namespace title1 {
namespace {

// The table's index of the phase of that name (the table's size when there is none). By name,
// not by function: a sanitizer build cannot compare function addresses while compiling.
consteval std::size_t phaseNamed(std::string_view name) {
    for (std::size_t phase = 0; phase < titlePhases.size(); ++phase) {
        if (titlePhases[phase].name == name) return phase;
    }
    return titlePhases.size();
}

// The two phases the transfers resume in, found in the table when it is compiled, so that
// reordering the table cannot send a transfer into the wrong phase.
constexpr std::size_t calibrationPhase = phaseNamed("calibrateSpeed");
constexpr std::size_t curtainPhase = phaseNamed("closeCurtain");
static_assert(calibrationPhase < titlePhases.size(), "the table has no calibrateSpeed phase");
static_assert(curtainPhase < titlePhases.size(), "the table has no closeCurtain phase");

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
