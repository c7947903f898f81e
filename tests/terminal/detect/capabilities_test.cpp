// What the terminal host may send, decided from TERM's terminfo entry, COLORTERM, the forced
// choices, the locale and the terminal's answers: one table of the terminals people use, and
// the screen sequences for entries with and without the alternate screen.
#include "hosts/terminal/detect/capabilities.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/terminal/detect/compiled_terminfo.h"

namespace title1 {
namespace {

std::optional<TerminfoEntry> entryFor(const std::string& term) {
    if (term == "direct-test")
        return parseTerminfo(testing::compileTerminfo(
            "direct-test", "direct-test|24-bit colour,\n\tcolors#0x1000000, RGB,\n"));
    if (term == "tc-test")
        return parseTerminfo(
            testing::compileTerminfo("tc-test", "tc-test|Tc,\n\tcolors#256, Tc,\n"));
    return loadTerminfo(term, {});
}

const std::vector<int> xtermVt340{63, 1, 2, 4, 6, 9, 15, 16, 22, 28};  // with sixel
const std::vector<int> xtermVt420{64, 1, 2, 6, 9, 15, 16, 17, 18, 21, 22, 28};
const std::vector<int> vt100Style{1, 2};  // screen, tmux: "?1;2c"
const std::vector<int> screen409{83, 40900, 0};
const std::vector<int> screen500{83, 50000, 0};
const std::vector<int> tmux{84, 0, 0};

struct Case {
    const char* name;
    const char* term;
    std::optional<std::string> colorterm;
    bool insideScreen = false;
    bool utf8 = true;
    std::optional<std::vector<int>> primary;
    std::optional<std::vector<int>> secondary;
    bool directColourReported = false;
    std::optional<std::string> forcedColours;
    std::optional<std::string> forcedGraphics;
    ColourDepth colours;
    Graphics graphics;
};

class Capabilities : public ::testing::TestWithParam<Case> {};

TEST_P(Capabilities, AsTheTerminalSaysOfItself) {
    const Case& c = GetParam();
    TerminalEnvironment environment;
    environment.term = c.term;
    environment.colorterm = c.colorterm;
    environment.insideScreen = c.insideScreen;
    environment.utf8 = c.utf8;
    environment.forcedColours = c.forcedColours;
    environment.forcedGraphics = c.forcedGraphics;
    TerminalReplies replies;
    replies.primaryAttributes = c.primary;
    replies.secondaryAttributes = c.secondary;
    replies.directColour = c.directColourReported;
    const auto entry = entryFor(c.term);
    EXPECT_EQ(forcedChoiceError(environment), std::nullopt);
    EXPECT_EQ(colourDepthName(colourDepthFor(environment, entry ? &*entry : nullptr, replies)),
              colourDepthName(c.colours));
    EXPECT_EQ(graphicsName(graphicsFor(environment, replies, true)), graphicsName(c.graphics));
}

using D = ColourDepth;
using G = Graphics;
const std::optional<std::string> truecolor = "truecolor";
INSTANTIATE_TEST_SUITE_P(
    Terminals, Capabilities,
    ::testing::Values(
        // SSH passes no COLORTERM: the entry decides.
        Case{"xterm_256color",
             "xterm-256color",
             {},
             false,
             true,
             xtermVt420,
             {},
             false,
             {},
             {},
             D::palette256,
             G::halfBlocks},
        Case{"xterm_256color_truecolor",
             "xterm-256color",
             truecolor,
             false,
             true,
             xtermVt420,
             {},
             false,
             {},
             {},
             D::trueColour,
             G::halfBlocks},
        Case{"colorterm_24bit",
             "xterm-256color",
             "24bit",
             false,
             true,
             {},
             {},
             false,
             {},
             {},
             D::trueColour,
             G::halfBlocks},
        Case{"colorterm_other",
             "xterm-256color",
             "yes",
             false,
             true,
             {},
             {},
             false,
             {},
             {},
             D::palette256,
             G::halfBlocks},
        Case{"plain_xterm",
             "xterm",
             {},
             false,
             true,
             xtermVt420,
             {},
             false,
             {},
             {},
             D::basic8,
             G::halfBlocks},
        Case{"xterm_that_keeps_24bit",
             "xterm",
             {},
             false,
             true,
             xtermVt420,
             {},
             true,
             {},
             {},
             D::trueColour,
             G::halfBlocks},
        Case{"linux_console",
             "linux",
             {},
             false,
             true,
             std::vector<int>{6},
             {},
             false,
             {},
             {},
             D::basic8,
             G::halfBlocks},
        Case{"vt100_no_colours",
             "vt100",
             {},
             false,
             true,
             {},
             {},
             false,
             {},
             {},
             D::basic8,
             G::halfBlocks},
        Case{"rgb_flag",
             "direct-test",
             {},
             false,
             true,
             {},
             {},
             false,
             {},
             {},
             D::trueColour,
             G::halfBlocks},
        Case{"tc_flag",
             "tc-test",
             {},
             false,
             true,
             {},
             {},
             false,
             {},
             {},
             D::trueColour,
             G::halfBlocks},
        Case{"unknown_terminal",
             "no-such-terminal",
             {},
             false,
             true,
             {},
             {},
             false,
             {},
             {},
             D::palette256,
             G::halfBlocks},
        // GNU screen passes the outer COLORTERM on and garbles 24-bit colours before 5.
        Case{"screen_409",
             "screen",
             truecolor,
             true,
             true,
             vt100Style,
             screen409,
             false,
             {},
             {},
             D::basic8,
             G::halfBlocks},
        Case{"screen_256color_409",
             "screen-256color",
             truecolor,
             true,
             true,
             vt100Style,
             screen409,
             false,
             {},
             {},
             D::palette256,
             G::halfBlocks},
        Case{"screen_silent",
             "screen-256color",
             truecolor,
             true,
             true,
             {},
             {},
             false,
             {},
             {},
             D::palette256,
             G::halfBlocks},
        Case{"screen_5",
             "screen-256color",
             truecolor,
             true,
             true,
             vt100Style,
             screen500,
             false,
             {},
             {},
             D::trueColour,
             G::halfBlocks},
        // tmux passes 24-bit when its outer terminal has it, which COLORTERM then says.
        Case{"tmux_truecolor",
             "tmux-256color",
             truecolor,
             false,
             true,
             vt100Style,
             tmux,
             false,
             {},
             {},
             D::trueColour,
             G::halfBlocks},
        Case{"tmux",
             "tmux-256color",
             {},
             false,
             true,
             vt100Style,
             tmux,
             false,
             {},
             {},
             D::palette256,
             G::halfBlocks},
        Case{"tmux_inside_screen_session",
             "tmux-256color",
             truecolor,
             true,
             true,
             vt100Style,
             tmux,
             false,
             {},
             {},
             D::trueColour,
             G::halfBlocks},
        // Sixel where the attributes list it; a VT100-style answer's 4 is something else.
        Case{"xterm_vt340",
             "xterm",
             {},
             false,
             true,
             xtermVt340,
             {},
             false,
             {},
             {},
             D::basic8,
             G::sixel},
        Case{"vt100_style_4",
             "xterm",
             {},
             false,
             true,
             std::vector<int>{1, 4},
             {},
             false,
             {},
             {},
             D::basic8,
             G::halfBlocks},
        // Any locale: without UTF-8 only ASCII.
        Case{"c_locale",
             "xterm-256color",
             {},
             false,
             false,
             xtermVt420,
             {},
             false,
             {},
             {},
             D::palette256,
             G::spaces},
        Case{"c_locale_sixel",
             "xterm",
             {},
             false,
             false,
             xtermVt340,
             {},
             false,
             {},
             {},
             D::basic8,
             G::sixel},
        // Forced choices win.
        Case{"forced_256",
             "xterm-256color",
             truecolor,
             false,
             true,
             {},
             {},
             false,
             "256",
             {},
             D::palette256,
             G::halfBlocks},
        Case{"forced_24bit_in_screen",
             "screen",
             truecolor,
             true,
             true,
             {},
             screen409,
             false,
             "24bit",
             {},
             D::trueColour,
             G::halfBlocks},
        Case{"forced_16",
             "vt100",
             {},
             false,
             true,
             {},
             {},
             false,
             "16",
             {},
             D::basic16,
             G::halfBlocks},
        Case{"forced_blocks",
             "xterm",
             {},
             false,
             true,
             xtermVt340,
             {},
             false,
             {},
             "blocks",
             D::basic8,
             G::halfBlocks},
        Case{"forced_blocks_c_locale",
             "xterm",
             {},
             false,
             false,
             xtermVt340,
             {},
             false,
             {},
             "blocks",
             D::basic8,
             G::spaces},
        Case{"forced_sixel",
             "tmux-256color",
             {},
             false,
             true,
             vt100Style,
             tmux,
             false,
             {},
             "sixel",
             D::palette256,
             G::sixel}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Capabilities, SixelNeedsTheCellSizeUnlessForced) {
    TerminalEnvironment environment;
    TerminalReplies replies;
    replies.primaryAttributes = xtermVt340;
    EXPECT_EQ(graphicsFor(environment, replies, false), Graphics::halfBlocks);
    environment.forcedGraphics = "sixel";
    EXPECT_EQ(graphicsFor(environment, replies, false), Graphics::sixel);
}

TEST(Capabilities, AForcedChoiceThatIsNoneIsNamedInOneLine) {
    TerminalEnvironment environment;
    environment.forcedColours = "truecolour";
    EXPECT_EQ(forcedChoiceError(environment),
              "TITLE1_COLOURS='truecolour' is not a colour level; use 24bit, 256, 16 or 8, or "
              "leave it unset");
    environment.forcedColours.reset();
    environment.forcedGraphics = "kitty";
    EXPECT_EQ(forcedChoiceError(environment),
              "TITLE1_GRAPHICS='kitty' is not a way of drawing; use sixel or blocks, or leave it "
              "unset");
    environment.forcedGraphics = "";
    EXPECT_EQ(forcedChoiceError(environment), std::nullopt) << "empty is unset";
}

TEST(Capabilities, TheDirectColourQuestionOnlyWhereItCanChangeSomething) {
    const auto xterm = loadTerminfo("xterm", {});
    const auto xterm256 = loadTerminfo("xterm-256color", {});
    ASSERT_TRUE(xterm && xterm256);
    TerminalEnvironment environment;
    TerminalReplies replies;
    EXPECT_FALSE(worthAskingForDirectColour(environment, &*xterm, replies)) << "no answer yet";
    replies.primaryAttributes = vt100Style;
    EXPECT_FALSE(worthAskingForDirectColour(environment, &*xterm, replies)) << "no DCS parser";
    replies.primaryAttributes = xtermVt420;
    EXPECT_TRUE(worthAskingForDirectColour(environment, &*xterm, replies));
    EXPECT_TRUE(worthAskingForDirectColour(environment, &*xterm256, replies));
    environment.colorterm = "truecolor";
    EXPECT_FALSE(worthAskingForDirectColour(environment, &*xterm256, replies)) << "known already";
    environment.colorterm.reset();
    environment.forcedColours = "256";
    EXPECT_FALSE(worthAskingForDirectColour(environment, &*xterm256, replies)) << "forced";
}

TEST(ScreenModes, OnlyTheSequencesTheEntryHas) {
    const auto vt100 = loadTerminfo("vt100", {});
    const auto xterm = loadTerminfo("xterm-256color", {});
    const auto screen = loadTerminfo("screen", {});
    ASSERT_TRUE(vt100 && xterm && screen);

    const ScreenModes vt100Modes = screenModesFor(&*vt100);
    EXPECT_EQ(vt100Modes.enter, "\x1b[?7l") << "no alternate screen, no cursor codes";
    EXPECT_EQ(vt100Modes.leave, "\x1b[0m\x1b[H\x1b[J\x1b[?7h")
        << "the picture cleared, cursor home";
    EXPECT_TRUE(vt100Modes.lastCellWritable);

    const ScreenModes xtermModes = screenModesFor(&*xterm);
    EXPECT_EQ(xtermModes.enter, "\x1b[?1049h\x1b[22;0;0t\x1b[?25l\x1b[?7l");
    EXPECT_EQ(xtermModes.leave,
              "\x1b[0m\x1b[H\x1b[J\x1b[?7h\x1b[?12l\x1b[?25h\x1b[?1049l\x1b[23;0;0t");

    // screen's entry has no way to turn wrap off, but its cursor waits at the margin.
    const ScreenModes screenModes = screenModesFor(&*screen);
    EXPECT_EQ(screenModes.enter, "\x1b[?1049h\x1b[?25l");
    EXPECT_TRUE(screenModes.lastCellWritable);

    const auto noWrapControl = parseTerminfo(
        testing::compileTerminfo("wraps-test", "wraps-test|wraps at once,\n\tam, colors#8,\n"));
    ASSERT_TRUE(noWrapControl);
    EXPECT_FALSE(screenModesFor(&*noWrapControl).lastCellWritable);

    const auto padded = parseTerminfo(testing::compileTerminfo(
        "padded-test", "padded-test|padding,\n\tsmcup=\\E[?1049h$<50>, civis=\\E[?25l$<2*/>,\n"));
    ASSERT_TRUE(padded);
    EXPECT_EQ(screenModesFor(&*padded).enter, "\x1b[?1049h\x1b[?25l") << "no padding";

    const ScreenModes unknown = screenModesFor(nullptr);
    EXPECT_EQ(unknown.enter, "\x1b[?1049h\x1b[?25l\x1b[?7l");
}

}  // namespace
}  // namespace title1
