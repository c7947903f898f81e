// The title slide: the finished word is captured into spriteBuffer and glides 41 rows down, one
// row per step. Each step clears the two rows above the block and pastes it one row lower; the
// block's blank pixels (attribute 0) are pasted like any other.
#include "sequence/counted_loop.h"
#include "sequence/phases.h"

namespace title1 {

void slideTitle(VirtualPc& pc, SequenceState& state) {
    // The block's corners, worked out again at every use.
    const auto left = [&] { return Extended{state.titleOrigin.x}; };
    const auto top = [&] { return Extended{state.titleOrigin.y}; };
    const auto right = [&] { return Extended{state.glyphAdvance} * 7 + state.titleOrigin.x; };
    const auto bottom = [&] { return Extended{state.titleOrigin.y} + 15; };

    pc.pollEvents();
    pc.captureBlock(left(), top(), right(), bottom(), state.spriteBuffer);
    pc.pollEvents();
    pc.fillBox(left(), top(), right(), bottom(), 0);
    Single a;
    countedLoop(pc, a, 0, 40, 1, [&] {
        pc.pollEvents();
        pc.fillBox(left(), top() + a, right(), top() + a + 1, 0);
        pc.pollEvents();
        pc.pasteBlock(left(), top() + a + 1, state.spriteBuffer);
        busyDelay(pc, state, 40);
    });
}

}  // namespace title1
