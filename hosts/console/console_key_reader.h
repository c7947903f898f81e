// Key presses from the console's key events. The console names one Shift for both keys in its
// control-key state; which one is held is followed here from the Shift keys' own events, so that
// Right Shift with a key reaches the virtual PC as Right Shift. A held key comes as one event with
// a repeat count: that many presses, as the keyboard's typematic repeat would make.
#pragma once

#include <vector>

#include "hosts/console/console_keys.h"
#include "hosts/live/live_session.h"

namespace title1 {

// The most presses one event makes, whatever count it carries.
constexpr int mostRepeatsPerEvent = 32;

class ConsoleKeyReader {
  public:
    // Appends the presses `event` makes at wall time `at`: none for a release or a key the PC
    // keyboard does not have.
    void take(ConsoleKeyEvent event, int repeatCount, WallNs at, std::vector<LivePress>& presses);

  private:
    bool leftShiftDown_ = false;
    bool rightShiftDown_ = false;
};

}  // namespace title1
