// Asking the terminal about itself: the whole exchange on a pseudo-terminal that answers as
// xterm, as GNU screen, or not at all.
#include "hosts/terminal/tty/probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/terminal/tty/pty_pair.h"

namespace title1 {
namespace {

using testing::PtyPair;

// A terminal on the far side of a pty that answers as the given one.
struct Answers {
    // Each string is the complete reply to one query; one left empty means that the terminal stays
    // silent on it.
    std::string primary, secondary, cell, window, registers, graphics;
    bool statusReports = true;
    // Whether a 24-bit colour, once set, is still there when the terminal is asked for its current
    // attributes.
    bool keepsDirectColour = false;
    std::string operator()(const std::string&, const std::string& read) const {
        std::string reply;
        // Only the newly read bytes are searched, so a query is not answered again on later reads.
        const auto has = [&](const char* query) { return read.find(query) != std::string::npos; };
        if (has("\x1b[>c")) reply += secondary;
        if (has("\x1b[5n") && statusReports) reply += "\x1b[0n";
        if (has("\x1b[16t")) reply += cell;
        if (has("\x1b[14t")) reply += window;
        if (has("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\")) reply += graphics;
        if (has("\x1b[?1;1;0S")) reply += registers;
        // The reply repeats the colour 1, 2, 3 in its direct form, as a terminal would that had
        // not reduced it to a palette entry.
        if (has("\x1bP$qm\x1b\\") && keepsDirectColour) reply += "\x1bP1$r0;38:2::1:2:3m\x1b\\";
        // The primary attributes come last in a reply. The query for the secondary ones has a >
        // before the c, so it does not match here.
        if (has("\x1b[c")) reply += primary;
        return reply;
    }
};

TEST(ProbeTerminal, AsksXtermEverythingInTwoRounds) {
    Answers xterm;
    xterm.primary = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
    xterm.secondary = "\x1b[>19;379;0c";
    // Height comes before width in this report: 13 high and 6 wide becomes CellShape{6, 13}.
    xterm.cell = "\x1b[6;13;6t";
    xterm.registers = "\x1b[?1;0;1024S";
    xterm.keepsDirectColour = true;
    PtyPair pty(80, 24, xterm);
    // The takeover has to come before the probe: in line mode the replies, which contain no
    // newline, would not reach a read.
    TerminalTakeover terminal(pty.slave(), pty.slave());
    // The terminfo entry may be missing on the machine running the test; null is passed then, and
    // the same results are expected.
    const auto entry = loadTerminfo("xterm", {});
    TerminalEnvironment environment;
    environment.term = "xterm";
    const TerminalReplies replies =
        probeTerminal(terminal, true, environment, entry ? &*entry : nullptr);
    EXPECT_TRUE(replies.primaryAttributes);
    EXPECT_TRUE(replies.statusReports);
    EXPECT_EQ(replies.cellPixels, (CellShape{6, 13}));
    EXPECT_EQ(replies.colourRegisters, 1024);
    EXPECT_TRUE(replies.directColour);
    EXPECT_EQ(colourDepthFor(environment, entry ? &*entry : nullptr, replies),
              ColourDepth::trueColour);
}

// VTE gives the cell's size only as the window's; kitty answers its protocol's query.
TEST(ProbeTerminal, TheWindowsPixelsAndTheGraphicsProtocol) {
    Answers kitty;
    kitty.primary = "\x1b[?62;c";
    // Height first again: 552 by 800 is read as PixelArea{800, 552}.
    kitty.window = "\x1b[4;552;800t";
    kitty.graphics = "\x1b_Gi=31;OK\x1b\\";
    PtyPair pty(80, 24, kitty);
    TerminalTakeover terminal(pty.slave(), pty.slave());
    const TerminalReplies replies = probeTerminal(terminal, true, TerminalEnvironment{}, nullptr);
    EXPECT_EQ(replies.windowPixels, (PixelArea{800, 552}));
    // The window's size is kept as it came and is not turned into a cell size here.
    EXPECT_FALSE(replies.cellPixels);
    EXPECT_TRUE(replies.graphicsProtocol);
}

TEST(ProbeTerminal, ScreenGetsOneRoundAndNoControlStrings) {
    Answers screen;
    screen.primary = "\x1b[?1;2c";
    screen.secondary = "\x1b[>83;40900;0c";
    PtyPair pty(80, 24, screen);
    TerminalTakeover terminal(pty.slave(), pty.slave());
    TerminalEnvironment environment;
    environment.term = "screen";
    const TerminalReplies replies = probeTerminal(terminal, false, environment, nullptr);
    EXPECT_TRUE(isOldScreen(environment, replies));
    terminal.giveBack();
    // This holds what the probe sent, since the pty's reader collects the output side; the
    // simulated replies travel the other way.
    const std::string shown = pty.shown();
    EXPECT_EQ(shown.find("\x1bP"), std::string::npos) << "a control string sent to screen";
    EXPECT_EQ(shown.find("\x1b_"), std::string::npos) << "screen takes it for a title";
    EXPECT_EQ(shown.find("\x1b[16t"), std::string::npos) << "asked what the size had said";
}

TEST(ProbeTerminal, ATerminalThatAnswersNothingCostsOneWait) {
    // Without an answer function the pty takes the queries and says nothing back.
    PtyPair pty(80, 24);
    TerminalTakeover terminal(pty.slave(), pty.slave());
    const auto start = std::chrono::steady_clock::now();
    const TerminalReplies replies =
        probeTerminal(terminal, true, TerminalEnvironment{}, nullptr, 50'000'000);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(replies.primaryAttributes);
    EXPECT_FALSE(replies.statusReports);
    // The limit is far above 50 ms so that a slow machine does not fail the test.
    EXPECT_LT(took, std::chrono::milliseconds(2000)) << "a second round after no answer";
}

}  // namespace
}  // namespace title1
