// The console's modes during the show, from the modes it had.
#include "hosts/console/console_modes.h"

#include <gtest/gtest.h>

namespace title1 {
namespace {

using namespace consolemode;

TEST(ConsoleModes, InputIsKeyRecordsWithTheSystemsCtrlCAndNothingElse) {
    struct Case {
        const char* what;
        std::uint32_t original;
        std::uint32_t show;
    };
    const Case cases[] = {
        // cmd.exe's usual modes: line editing, echo, mouse, insert, quick edit.
        {"cmd.exe's", 0x1F7, processedInput | windowInput | extendedFlags | insertMode},
        {"without insert mode", 0x1D7, processedInput | windowInput | extendedFlags},
        // A program before that left virtual-terminal input on: keys would come as sequences.
        {"virtual-terminal input on", virtualTerminalInput | processedInput | lineInput,
         processedInput | windowInput | extendedFlags},
        {"nothing", 0, processedInput | windowInput | extendedFlags},
    };
    for (const Case& c : cases) EXPECT_EQ(showInputMode(c.original), c.show) << c.what;
}

TEST(ConsoleModes, OutputProcessesSequencesWithoutWrapKeepingTheRest) {
    EXPECT_EQ(showOutputMode(processedOutput | wrapAtEolOutput),
              processedOutput | virtualTerminalProcessing);
    EXPECT_EQ(showOutputMode(0), processedOutput | virtualTerminalProcessing);
    // DISABLE_NEWLINE_AUTO_RETURN and the grid bit stay as they were.
    EXPECT_EQ(showOutputMode(0x8 | 0x10 | wrapAtEolOutput),
              0x8 | 0x10 | processedOutput | virtualTerminalProcessing);
}

}  // namespace
}  // namespace title1
