// The terminal's live screen on a pseudo-terminal: frames drawn and unchanged frames free, the
// picture redrawn after a resize, keys read at the frame boundary.
#include "hosts/terminal/terminal_screen.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <csignal>

#include "tests/live/fake_wall_clock.h"
#include "tests/terminal/pty_pair.h"

namespace title1 {
namespace {

using testing::FakeWallClock;
using testing::PtyPair;

ScreenSetup trueColour() {
    ScreenSetup setup;
    setup.colours = ColourDepth::trueColour;
    return setup;
}

Frame frameOf(std::uint32_t rgb) {
    Frame frame;
    frame.rgb.fill(rgb);
    return frame;
}

TEST(TerminalScreen, DrawsChangesOnlyAndCountsTheBytes) {
    PtyPair pty(80, 24);
    FakeWallClock clock;
    TerminalTakeover terminal(pty.slave(), pty.slave());
    TerminalScreen screen(terminal, trueColour(), clock);
    Frame frame = frameOf(0x204060);
    EXPECT_TRUE(screen.present(frame));
    EXPECT_TRUE(screen.present(frame));
    frame.rgb[0] = 0xFFFFFF;  // one source pixel: one output pixel of 64x48, one cell
    EXPECT_TRUE(screen.present(frame));
    const auto& bytes = screen.bytesPerFrame();
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_GT(bytes[0], 64u * 24u) << "every cell of the 64x24 picture";
    EXPECT_EQ(bytes[1], 0u);
    EXPECT_GT(bytes[2], 0u);
    EXPECT_LT(bytes[2], 40u);
    terminal.giveBack();
    const std::string shown = pty.shown();
    EXPECT_NE(shown.find("\x1b[1;9H\x1b[38;2;"), std::string::npos)
        << "the picture starts at column 9";
}

TEST(TerminalScreen, RedrawsWholeAtTheNewSizeAfterAResize) {
    PtyPair pty(80, 24);
    FakeWallClock clock;
    TerminalTakeover terminal(pty.slave(), pty.slave());
    TerminalScreen screen(terminal, trueColour(), clock);
    const Frame frame = frameOf(0x102030);
    screen.present(frame);
    winsize size{};
    size.ws_col = 40;
    size.ws_row = 15;
    ASSERT_EQ(ioctl(pty.slave(), TIOCSWINSZ, &size), 0);
    std::raise(SIGWINCH);
    screen.present(frame);
    // 40x15 holds a 40-column, 15-row picture: every cell again, where a 64-column one would not
    // fit.
    EXPECT_GT(screen.bytesPerFrame()[1], 40u * 15u);
    size.ws_col = 10;
    size.ws_row = 5;
    ASSERT_EQ(ioctl(pty.slave(), TIOCSWINSZ, &size), 0);
    std::raise(SIGWINCH);
    EXPECT_FALSE(screen.present(frame)) << "too small to show";
    terminal.giveBack();
    EXPECT_NE(pty.shown().find("too small"), std::string::npos);
}

TEST(TerminalScreen, ReadsTheKeysTypedBeforeTheBoundary) {
    PtyPair pty(80, 24);
    std::signal(SIGTERM, SIG_DFL);  // an ignored signal would stay ignored
    FakeWallClock clock;
    TerminalTakeover terminal(pty.slave(), pty.slave());
    TerminalScreen screen(terminal, trueColour(), clock);
    pty.type("x \r\x1b[A\x1b");
    pty.shown();  // let the bytes arrive
    std::vector<LivePress> presses;
    EXPECT_TRUE(screen.pumpEvents(presses));
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].press.scan, scan::space);
    EXPECT_EQ(presses[1].press.scan, scan::enter);
    presses.clear();
    clock.advance(escWaitNs);
    EXPECT_TRUE(screen.pumpEvents(presses));
    ASSERT_EQ(presses.size(), 1u) << "the lone Esc, once its wait is over";
    EXPECT_EQ(presses[0].press.scan, scan::esc);
    std::raise(SIGTERM);
    EXPECT_FALSE(screen.pumpEvents(presses)) << "the viewer ended the show";
}

}  // namespace
}  // namespace title1
