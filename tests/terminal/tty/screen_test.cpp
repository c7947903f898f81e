// The terminal's live screen on a pseudo-terminal: frames drawn and unchanged frames free, the
// picture redrawn after a resize, keys read at the frame boundary.
#include "hosts/terminal/screen/terminal_screen.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <sys/wait.h>

#include <csignal>

#include "hosts/terminal/tty/tty_device.h"
#include "process/stop_signals.h"
#include "tests/live/fake_wall_clock.h"
#include "tests/terminal/tty/pty_pair.h"

namespace title1 {
namespace {

using testing::FakeWallClock;
using testing::PtyPair;
using testing::StatusReports;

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

// A different colour at every pixel: the costliest picture to draw.
Frame noiseFrame() {
    Frame frame;
    for (std::size_t i = 0; i < frame.rgb.size(); ++i)
        frame.rgb[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    return frame;
}

TEST(TerminalScreen, DrawsChangesOnlyAndCountsTheBytes) {
    PtyPair pty(80, 24);
    FakeWallClock clock;
    TerminalTakeover terminal(pty.slave(), pty.slave());
    TtyDevice device(terminal, clock);
    TerminalScreen screen(device, trueColour(), clock);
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
    TtyDevice device(terminal, clock);
    TerminalScreen screen(device, trueColour(), clock);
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
    TtyDevice device(terminal, clock);
    TerminalScreen screen(device, trueColour(), clock);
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
}

TEST(TerminalScreen, AStopSignalEndsTheShowAtTheBoundary) {
    PtyPair pty(80, 24);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGTERM, SIG_DFL);  // an ignored signal would stay ignored
        installStopSignals(StopPolicy::recording);
        const StopAnswerer answerer;
        FakeWallClock clock;
        TerminalTakeover terminal(pty.slave(), pty.slave());
        TtyDevice device(terminal, clock);
        TerminalScreen screen(device, trueColour(), clock);
        std::vector<LivePress> presses;
        const bool before = screen.pumpEvents(presses);
        std::raise(SIGTERM);
        _exit(before && !screen.pumpEvents(presses) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The fault this guards against: a terminal that takes the bytes slower than the show makes
// them falls further behind with every frame.
TEST(TerminalScreen, ABusyTerminalGetsTheNewestPictureNotABacklog) {
    PtyPair pty(80, 24, StatusReports{});
    FakeWallClock clock;
    TerminalTakeover terminal(pty.slave(), pty.slave());
    terminal.useStatusReports(true);
    TtyDevice device(terminal, clock);
    TerminalScreen screen(device, trueColour(), clock);
    pty.hold(true);  // the terminal has not answered the first picture yet
    EXPECT_TRUE(screen.present(frameOf(0x102030)));
    EXPECT_FALSE(screen.present(frameOf(0x123456))) << "dropped while the first is on its way";
    EXPECT_EQ(screen.picturesDropped(), 1);
    pty.hold(false);
    pty.shown();  // it answers
    EXPECT_TRUE(screen.present(frameOf(0x405060)));
    terminal.giveBack();
    const std::string shown = pty.shown();
    EXPECT_EQ(shown.find("18;52;86"), std::string::npos) << "the dropped picture went out";
    EXPECT_NE(shown.find("64;80;96"), std::string::npos) << "the newest did not";
}

// The fault this guards against: a terminal that answered once and never again held the
// picture that followed for the whole show.
TEST(TerminalScreen, AStatusReportNotAnsweredWithinASecondIsGivenUp) {
    PtyPair pty(80, 24);  // reads everything, answers nothing
    FakeWallClock clock;
    TerminalTakeover terminal(pty.slave(), pty.slave());
    terminal.useStatusReports(true);
    TtyDevice device(terminal, clock);
    TerminalScreen screen(device, trueColour(), clock);
    EXPECT_TRUE(screen.present(frameOf(0x102030)));
    clock.advance(reportPatienceNs - 1);
    EXPECT_FALSE(screen.present(frameOf(0x123456))) << "waits for the answer";
    clock.advance(1);
    EXPECT_TRUE(screen.present(frameOf(0x405060))) << "given up: the pictures go on";
    clock.advance(framePeriodNs);
    EXPECT_TRUE(screen.present(frameOf(0x708090))) << "without waiting a second each";
    terminal.useStatusReports(false);  // nor at the give-back
    terminal.giveBack();
}

// A slow reader that answers nothing: what it has not read when the show ends is thrown away
// rather than waited for.
TEST(TerminalScreen, ASlowReadersBacklogIsDroppedAtTheEnd) {
    PtyPair pty(80, 24);
    FakeWallClock clock;
    TerminalTakeover terminal(pty.slave(), pty.slave());
    TtyDevice device(terminal, clock);
    TerminalScreen screen(device, trueColour(), clock);
    pty.shown();
    pty.hold(true);
    screen.present(noiseFrame());  // far more than the terminal's buffer takes
    for (int i = 0; i < 10; ++i) {
        clock.advance(framePeriodNs);
        screen.present(frameOf(0x102030 + i));  // dropped: it takes nothing
    }
    EXPECT_FALSE(screen.finish()) << "the terminal may be left inside a sequence";
    terminal.giveBack(true);
    pty.hold(false);
    const std::string shown = pty.shown();
    EXPECT_LT(shown.size(), screen.bytesWritten()) << "the backlog was read after all";
    EXPECT_NE(shown.find("\x18\x1b[0m\x1b[H\x1b[J"), std::string::npos)
        << "cancelled, then cleared";
}

TEST(TerminalScreen, APictureCutShortAtTheEndLeavesNoSequenceOpen) {
    PtyPair pty(80, 24);
    FakeWallClock clock;
    TerminalTakeover terminal(pty.slave(), pty.slave());
    TtyDevice device(terminal, clock);
    TerminalScreen screen(device, trueColour(), clock);
    pty.shown();
    pty.hold(true);
    screen.present(noiseFrame());  // far more than the terminal's buffer takes
    pty.hold(false);
    EXPECT_TRUE(screen.finish());
    terminal.giveBack();
    const std::string shown = pty.shown();
    EXPECT_LT(shown.size(), screen.bytesPerFrame()[0]) << "the picture was not cut";
    // What went out ends with a whole sequence and a whole character: then the screen given
    // back, as sent.
    const std::string leave = "\x1b[0m\x1b[H\x1b[J\x1b[?7h\x1b[?25h\x1b[?1049l";
    const std::size_t leaving = shown.rfind(leave);
    ASSERT_NE(leaving, std::string::npos);
    const std::string before = shown.substr(0, leaving);
    const std::string lastSequence = before.substr(before.rfind('\x1b'));
    EXPECT_NE(lastSequence.find_first_of("mHC"), std::string::npos) << "cut inside a sequence";
    const std::size_t lastLead = before.rfind('\xe2');
    EXPECT_TRUE(lastLead == std::string::npos || lastLead + 3 <= before.size())
        << "cut inside a character";
}

}  // namespace
}  // namespace title1
