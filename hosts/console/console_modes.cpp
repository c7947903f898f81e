#include "hosts/console/console_modes.h"

namespace title1 {

std::uint32_t showInputMode(std::uint32_t original) {
    using namespace consolemode;
    return processedInput | windowInput | extendedFlags | (original & insertMode);
}

std::uint32_t showOutputMode(std::uint32_t original) {
    using namespace consolemode;
    // The other bits (the grid of the legacy console, newline handling) are left as they were.
    return (original | processedOutput | virtualTerminalProcessing) & ~wrapAtEolOutput;
}

}  // namespace title1
