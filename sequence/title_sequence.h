// TITLE1's driver: runs the thirteen phases once, in order, and follows the two transfers of
// control the event traps make. The timer's ends the speed measurement early; a skip key's
// abandons whatever runs and starts the closing curtain, again if the curtain already runs.
#pragma once

#include <array>
#include <string_view>

#include "sequence/phases.h"

namespace title1 {

struct PhaseEntry {
    std::string_view name;
    PhaseFunction run;
};

constexpr std::array<PhaseEntry, 13> titlePhases = {{
    {"setGraphicsMode", setGraphicsModePhase},
    {"showPlaceCaption", showPlaceCaption},
    {"calibrateSpeed", calibrateSpeed},
    {"armSkipKeys", armSkipKeys},
    {"drawTitleWord", drawTitleWord},
    {"fadeOutPlaceCaption", fadeOutPlaceCaption},
    {"slideTitle", slideTitle},
    {"raiseCredits", raiseCredits},
    {"glowBackground", glowBackground},
    {"fadeInFrame", fadeInFrame},
    {"holdPicture", holdPicture},
    {"closeCurtain", closeCurtain},
    {"finishTitle", finishTitle},
}};

class TitleSequence {
  public:
    explicit TitleSequence(VirtualPc& pc) : pc_(pc) {}

    // Runs the title to its end; returns the exit status finishTitle ends the program with.
    int run();

    const SequenceState& state() const { return state_; }

  private:
    VirtualPc& pc_;
    SequenceState state_;
};

}  // namespace title1
