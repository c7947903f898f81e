// The skip keys: Esc, Enter and Space in shift state 0 jump to the closing curtain from the end
// of the calibration until just before the exit.
#include <array>
#include <cstdint>

#include "platform/keyboard.h"
#include "sequence/phases.h"

namespace title1 {
namespace {

struct SkipKey {
    int userKeySlot;
    std::uint8_t scanCode;
    std::uint8_t shiftState;
};

constexpr std::array<SkipKey, 3> SkipKeys = {{
    {15, scan::esc, 0},
    {16, scan::enter, 0},
    {17, scan::space, 0},
}};

}  // namespace

void armSkipKeys(VirtualPc& pc, SequenceState&) {
    for (const SkipKey& key : SkipKeys) {
        pc.pollEvents();
        pc.defineUserKey(key.userKeySlot, key.shiftState, key.scanCode);
        pc.pollEvents();
        pc.onKeyTrap(key.userKeySlot, continuation::skipEntry);
        pc.pollEvents();
        pc.enableKeyTrap(key.userKeySlot);
    }
}

void disarmSkipKeys(VirtualPc& pc) {
    for (const SkipKey& key : SkipKeys) {
        pc.pollEvents();
        pc.disableKeyTrap(key.userKeySlot);
    }
}

}  // namespace title1
