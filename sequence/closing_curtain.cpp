// The closing curtain and the exit. The curtain closes from both edges towards the middle, one
// column per side and step, in attribute 0; a skip lands at its first step, skipEntry.
#include "sequence/counted_loop.h"
#include "sequence/phases.h"

namespace title1 {

void closeCurtain(VirtualPc& pc, SequenceState& state) {
    Single s;
    countedLoop(pc, s, 0, 320, 2, [&] {
        pc.pollEvents();
        pc.drawBox(Extended{s} / 2, 0, 319 - Extended{s} / 2, 199, 0);
        busyDelay(pc, state, 300);
    });
}

void finishTitle(VirtualPc& pc, SequenceState&) {
    pc.pollEvents();
    pc.resetPalette();
    pc.pollEvents();
    pc.setTextColor(7);
    disarmSkipKeys(pc);
    pc.pollEvents();
    pc.exitProgram(0);
}

}  // namespace title1
