/*
 * Follows both Shift keys across events and turns each key press into one or more stamped presses.
 * Releases must be passed in too, since they clear the Shift state.
 */
#include "hosts/console/console_key_reader.h"

#include <algorithm>

namespace title1 {
namespace {

constexpr std::uint8_t leftShiftScan = 0x2A;
constexpr std::uint8_t rightShiftScan = 0x36;

}  // namespace

void ConsoleKeyReader::take(ConsoleKeyEvent event, int repeatCount, WallNs at,
                            std::vector<LivePress>& presses) {
    if (const PcKey* key = pcKeyForConsole(event); key != nullptr && !key->extended) {
        if (key->scan == leftShiftScan) leftShiftDown_ = event.keyDown;
        if (key->scan == rightShiftScan) rightShiftDown_ = event.keyDown;
    }
    // With both Shifts down, Left wins.
    event.rightShiftHeld = rightShiftDown_ && !leftShiftDown_;
    const std::optional<KeyPress> press = consoleKeyPress(event);
    if (!press) return;
    // A count of 0 still makes one press, and 100 makes 32, all with the same time.
    const int count = std::clamp(repeatCount, 1, mostRepeatsPerEvent);
    for (int i = 0; i < count; ++i) presses.push_back({*press, at});
}

}  // namespace title1
