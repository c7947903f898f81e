/*
 * Wires the options' sinks and scripted keys into a virtual PC, runs the title sequence on it, and
 * gathers the exit status and counters.
 */
#include "hosts/headless/run_title.h"

#include "platform/errors.h"
#include "sequence/title_sequence.h"

namespace title1 {

RunResult runTitle(const RunOptions& options) {
    VirtualPc pc(options.costs);
    return runTitleOn(pc, options);
}

RunResult runTitleOn(VirtualPc& pc, const RunOptions& options) {
    pc.setTraceSink(options.trace);
    pc.setFrameSink(options.frames);
    pc.scheduleKeys(options.keys);
    TitleSequence sequence(pc);
    RunResult result;
    try {
        result.exitStatus = sequence.run();
    } catch (const IllegalFunctionCall& error) {
        pc.reportError(error.what());
        result.exitStatus = errorExitStatus;
        result.error = error.what();
    }
    // Read after an IllegalFunctionCall too, so a failed run still reports its figures; other
    // exceptions pass through to the caller.
    result.loopsPerSecond = sequence.state().loopsPerSecond;
    result.duration = pc.now();
    result.frames = pc.framesCompleted();
    result.polls = pc.polls();
    return result;
}

}  // namespace title1
