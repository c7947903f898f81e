// What each poll and each service costs in emulated time: the "period machine". The sequence
// keeps time only by counting passes of polled loops, so these costs are what make the show run
// at the pace of a machine of its period.
#pragma once

#include "platform/emu_time.h"

namespace title1 {

struct CostTable {
    EmuTime pollEvents = microseconds(50);      // one loop pass
    EmuTime setPaletteEntry = milliseconds(1);  // DAC write through the BIOS
    EmuTime setPixel = microseconds(20);
    EmuTime blockCall = microseconds(20);        // drawBox, fillBox, captureBlock, pasteBlock...
    EmuTime blockPixel = nanoseconds(250);       // ...plus this per pixel written or read
    EmuTime printCharacter = microseconds(100);  // printLine, per character
    EmuTime smallCall = microseconds(20);        // text colour, cursor, trap and key definitions
    EmuTime modeSwitch = milliseconds(5);        // setGraphicsMode, resetPalette
};

constexpr CostTable periodMachine{};

}  // namespace title1
