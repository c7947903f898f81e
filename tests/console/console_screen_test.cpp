// The terminal's live screen drawing on a console: the same pacing as in a terminal, a console
// busy with a picture getting the newest one after it rather than a backlog, and a stop ending
// the show at the frame boundary.
#include <gtest/gtest.h>

#include "hosts/console/console_takeover.h"
#include "hosts/terminal/screen/terminal_screen.h"
#include "tests/console/fake_console.h"
#include "tests/live/fake_wall_clock.h"

namespace title1 {
namespace {

using testing::FakeConsole;
using testing::FakeWallClock;

Frame frameOf(std::uint32_t rgb) {
    Frame frame;
    frame.rgb.fill(rgb);
    return frame;
}

std::string allWritten(FakeConsole& console) {
    std::string all;
    for (const std::string& write : console.writes()) all += write;
    return all;
}

TEST(ConsoleScreen, ABusyConsoleGetsTheNewestPictureNotABacklog) {
    FakeConsole console;
    FakeWallClock clock;
    ConsoleTakeover takeover(console, clock, [] { return false; });
    TerminalScreen screen(takeover, ScreenSetup{}, clock);
    console.hold(true);  // conhost holding its output while text is selected
    EXPECT_TRUE(screen.present(frameOf(0x102030)));
    EXPECT_FALSE(screen.present(frameOf(0x123456))) << "dropped while the first is on its way";
    EXPECT_FALSE(screen.present(frameOf(0x123457)));
    EXPECT_EQ(screen.picturesDropped(), 2);
    std::vector<LivePress> presses;
    EXPECT_TRUE(screen.pumpEvents(presses)) << "keys and stops go on meanwhile";
    console.hold(false);
    ASSERT_TRUE(takeover.writeWithin("", 2000));
    EXPECT_TRUE(screen.present(frameOf(0x405060)));
    EXPECT_TRUE(screen.finish());
    takeover.giveBack();
    const std::string shown = allWritten(console);
    EXPECT_EQ(shown.find("18;52;86"), std::string::npos) << "a dropped picture went out";
    EXPECT_NE(shown.find("16;32;48"), std::string::npos) << "the first did not";
    EXPECT_NE(shown.find("64;80;96"), std::string::npos) << "the newest did not";
}

TEST(ConsoleScreen, AStopEndsTheShowAtTheBoundaryAndAFailedWriteIsAnError) {
    FakeConsole console;
    FakeWallClock clock;
    bool stop = false;
    ConsoleTakeover takeover(console, clock, [&stop] { return stop; });
    TerminalScreen screen(takeover, ScreenSetup{}, clock);
    std::vector<LivePress> presses;
    EXPECT_TRUE(screen.pumpEvents(presses));
    stop = true;
    EXPECT_FALSE(screen.pumpEvents(presses));
    stop = false;
    console.writesFail = true;
    EXPECT_TRUE(screen.present(frameOf(0x102030)));  // handed over: the failure comes later
    ASSERT_TRUE(takeover.writeWithin("", 2000));
    screen.present(frameOf(0x405060));
    EXPECT_NE(screen.writeError(), 0);
    EXPECT_FALSE(screen.pumpEvents(presses));
}

}  // namespace
}  // namespace title1
