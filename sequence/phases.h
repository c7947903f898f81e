// The phases of the title sequence, in the order the driver runs them, and the routines they
// share. Each phase works on the shared state and the virtual PC and polls before every
// statement.
#pragma once

#include <string_view>

#include "platform/virtual_pc.h"
#include "sequence/state.h"

namespace title1 {

// Where the traps' transfers continue.
namespace continuation {
constexpr Continuation countingLoopEnd{1};  // the timer's: the step after the counting loop
constexpr Continuation skipEntry{2};        // the skip keys': the first step of closeCurtain
}  // namespace continuation

using PhaseFunction = void (*)(VirtualPc&, SequenceState&);

void setGraphicsModePhase(VirtualPc& pc, SequenceState& state);
void showPlaceCaption(VirtualPc& pc, SequenceState& state);
void calibrateSpeed(VirtualPc& pc, SequenceState& state);
void endCalibration(VirtualPc& pc, SequenceState& state);  // the timer continuation
void armSkipKeys(VirtualPc& pc, SequenceState& state);
void drawTitleWord(VirtualPc& pc, SequenceState& state);
void fadeOutPlaceCaption(VirtualPc& pc, SequenceState& state);
void slideTitle(VirtualPc& pc, SequenceState& state);
void raiseCredits(VirtualPc& pc, SequenceState& state);
void glowBackground(VirtualPc& pc, SequenceState& state);
void fadeInFrame(VirtualPc& pc, SequenceState& state);
void holdPicture(VirtualPc& pc, SequenceState& state);
void closeCurtain(VirtualPc& pc, SequenceState& state);  // begins at skipEntry
void finishTitle(VirtualPc& pc, SequenceState& state);

// Waits floor(loopsPerSecond / divisor) + 1 empty polled passes.
void busyDelay(VirtualPc& pc, const SequenceState& state, Single divisor);

void disarmSkipKeys(VirtualPc& pc);

void riseCaption(VirtualPc& pc, SequenceState& state, Single x, Single y, Single rise, Single attr,
                 Single red, Single green, std::int16_t blue, std::string_view text);

}  // namespace title1
