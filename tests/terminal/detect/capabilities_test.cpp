// What the terminal host may send, decided from TERM's terminfo entry, COLORTERM, the forced
// choices, the locale and the terminal's answers: one table of the terminals people use, and
// the screen sequences for entries with and without the alternate screen.
#include "hosts/terminal/detect/capabilities.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/terminal/detect/compiled_terminfo.h"

namespace title1 {
namespace {

// Fills in a TerminalEnvironment and TerminalReplies by hand, so no terminal is needed, and checks
// the colour depth, the way of drawing, the questions worth asking and the screen sequences that
// follow from them. entryFor supplies the terminfo side: a few entries are compiled from source
// written here, which fixes their capabilities, and other names go to loadTerminfo. An entry that
// can't be had reaches the deciding functions as a null pointer. The main table sets one terminal
// per row, while the later tests change one input at a time.
std::optional<TerminfoEntry> entryFor(const std::string& term) {
    if (term == "direct-test")
        return parseTerminfo(testing::compileTerminfo(
            "direct-test", "direct-test|24-bit colour,\n\tcolors#0x1000000, RGB,\n"));
    if (term == "eight-test")  // as mlterm's entry: 8 colours
        return parseTerminfo(testing::compileTerminfo(
            "eight-test", "eight-test|8 colours,\n\tcolors#8, setaf=\\E[3%p1%dm,\n"));
    // With colors#256 alone the result would be the 256-colour palette, so the tc_flag row passes
    // only if the Tc flag itself is honoured.
    if (term == "tc-test")
        return parseTerminfo(
            testing::compileTerminfo("tc-test", "tc-test|Tc,\n\tcolors#256, Tc,\n"));
    return loadTerminfo(term, {});
}

// This list and the next are answers to the primary attributes query. The 4 here is what announces
// sixel; the next list has none, so rows that use it must fall back to text cells unless something
// else is forced or answered.
const std::vector<int> xtermVt340{63, 1, 2, 4, 6, 9, 15, 16, 22, 28};  // with sixel
const std::vector<int> xtermVt420{64, 1, 2, 6, 9, 15, 16, 17, 18, 21, 22, 28};
const std::vector<int> vt100Style{1, 2};  // screen, tmux: "?1;2c"
// The first number identifies the program and the second its version. The rows screen_256color_409
// and screen_5 differ in their input only by 40900 against 50000, and that alone moves the result
// from 256 colours to 24-bit.
const std::vector<int> screen409{83, 40900, 0};
const std::vector<int> screen500{83, 50000, 0};
// Tells tmux from GNU screen by the answer itself. In tmux_inside_screen_session the environment
// still says screen, yet COLORTERM is believed because this answer shows tmux is the one replying.
const std::vector<int> tmux{84, 0, 0};
const std::vector<int> mlterm{63, 1, 2, 3, 4, 6, 7, 15, 18, 22, 29};

// Defaults on all fields let a row name just the inputs that matter to it, but designated
// initializers must keep the order of declaration, so a new field's place decides where rows may
// mention it. An empty optional means unset for the environment and unanswered for the replies,
// which is not the same as an answer with an empty list.
struct Case {
    const char* name = "";
    const char* term = "";
    std::optional<std::string> colorterm = std::nullopt;
    // Says what the environment suggests, independently of the answers, so a row can make the two
    // disagree.
    bool insideScreen = false;
    // When false, half blocks can't be sent and give way to spaces; sixel output is plain ASCII
    // and is unaffected, as c_locale_sixel checks.
    bool utf8 = true;
    std::optional<std::vector<int>> primary = std::nullopt;
    std::optional<std::vector<int>> secondary = std::nullopt;
    bool directColourReported = false;
    bool paletteReported = false;   // DECRQSS gave a 256-colour index back
    bool graphicsProtocol = false;  // the kitty graphics query answered OK
    // These two carry the values of TITLE1_COLOURS and TITLE1_GRAPHICS, in the spelling a user
    // would type, such as "24bit" or "blocks".
    std::optional<std::string> forcedColours = std::nullopt;
    std::optional<std::string> forcedGraphics = std::nullopt;
    ColourDepth colours = ColourDepth::trueColour;
    Graphics graphics = Graphics::halfBlocks;
};

// Holds no state; it exists to carry the row. Its tests register under the prefix given at the
// instantiation, as Terminals/Capabilities, and so stay apart from the plain TEST cases named
// Capabilities below, which have another fixture class; GoogleTest rejects two fixture classes in
// one suite.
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
    replies.paletteColour = c.paletteReported;
    replies.graphicsProtocol = c.graphicsProtocol;
    const auto entry = entryFor(c.term);
    // Guards the table itself: a misspelt forced value in a row would be reported here instead of
    // quietly testing something else.
    EXPECT_EQ(forcedChoiceError(environment), std::nullopt);
    // Names are compared instead of enumerators so that a failure prints readable words.
    EXPECT_EQ(colourDepthName(colourDepthFor(environment, entry ? &*entry : nullptr, replies)),
              colourDepthName(c.colours));
    // The last argument says the cell size is known, so sixel is not held back for want of it;
    // SixelNeedsTheCellSizeUnlessForced covers the other case.
    EXPECT_EQ(graphicsName(graphicsFor(environment, replies, true)), graphicsName(c.graphics));
}

using D = ColourDepth;
using G = Graphics;
const std::optional<std::string> truecolor = "truecolor";
// Many rows form pairs that differ in one input, which shows what decides. plain_xterm and
// xterm_that_keeps_24bit differ only in the reported colour, and go from 8 colours to 24-bit.
// screen_silent shows that a screen which doesn't answer is treated like an old one. forced_16
// overrides even an entry without colours, but forced_blocks_c_locale still ends in spaces, as
// forcing can't make the locale UTF-8. The final function turns the row's name into the test's
// name, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Terminals, Capabilities,
    ::testing::Values(
        // SSH passes no COLORTERM: the entry decides.
        Case{.name = "xterm_256color",
             .term = "xterm-256color",
             .primary = xtermVt420,
             .colours = D::palette256,
             .graphics = G::halfBlocks},
        Case{.name = "xterm_256color_truecolor",
             .term = "xterm-256color",
             .colorterm = truecolor,
             .primary = xtermVt420,
             .colours = D::trueColour,
             .graphics = G::halfBlocks},
        Case{.name = "colorterm_24bit",
             .term = "xterm-256color",
             .colorterm = "24bit",
             .colours = D::trueColour,
             .graphics = G::halfBlocks},
        Case{.name = "colorterm_other",
             .term = "xterm-256color",
             .colorterm = "yes",
             .colours = D::palette256,
             .graphics = G::halfBlocks},
        Case{.name = "plain_xterm",
             .term = "xterm",
             .primary = xtermVt420,
             .colours = D::basic8,
             .graphics = G::halfBlocks},
        Case{.name = "xterm_that_keeps_24bit",
             .term = "xterm",
             .primary = xtermVt420,
             .directColourReported = true,
             .colours = D::trueColour,
             .graphics = G::halfBlocks},
        Case{.name = "linux_console",
             .term = "linux",
             .primary = std::vector<int>{6},
             .colours = D::basic8,
             .graphics = G::halfBlocks},
        Case{.name = "vt100_no_colours",
             .term = "vt100",
             .colours = D::monochrome,
             .graphics = G::halfBlocks},
        Case{.name = "rgb_flag",
             .term = "direct-test",
             .colours = D::trueColour,
             .graphics = G::halfBlocks},
        Case{.name = "tc_flag",
             .term = "tc-test",
             .colours = D::trueColour,
             .graphics = G::halfBlocks},
        Case{.name = "unknown_terminal",
             .term = "no-such-terminal",
             .colours = D::palette256,
             .graphics = G::halfBlocks},
        // An entry without colours was chosen for a terminal that shows none, whatever else
        // says it has them.
        Case{.name = "xterm_mono",
             .term = "xterm-mono",
             .colorterm = truecolor,
             .primary = xtermVt420,
             .directColourReported = true,
             .colours = D::monochrome,
             .graphics = G::halfBlocks},
        Case{.name = "urxvt_88",
             .term = "rxvt-unicode",
             .primary = std::vector<int>{1, 2},
             .colours = D::palette88,
             .graphics = G::halfBlocks},
        // mlterm's entry says 8, and it answers a 24-bit colour with a palette index.
        Case{.name = "mlterm",
             .term = "eight-test",
             .primary = mlterm,
             .secondary = std::vector<int>{24, 279, 0},
             .paletteReported = true,
             .colours = D::palette256,
             .graphics = G::sixel},
        // The kitty graphics protocol wherever it is answered, over sixel too.
        Case{.name = "kitty",
             .term = "xterm-256color",
             .primary = std::vector<int>{62},
             .secondary = std::vector<int>{1, 4000, 26},
             .directColourReported = true,
             .graphicsProtocol = true,
             .colours = D::trueColour,
             .graphics = G::kitty},
        Case{.name = "konsole",
             .term = "xterm-256color",
             .primary = std::vector<int>{62, 1, 4},
             .secondary = std::vector<int>{1, 115, 0},
             .graphicsProtocol = true,
             .colours = D::palette256,
             .graphics = G::kitty},
        // GNU screen passes the outer COLORTERM on and garbles 24-bit colours before 5.
        Case{.name = "screen_409",
             .term = "screen",
             .colorterm = truecolor,
             .insideScreen = true,
             .primary = vt100Style,
             .secondary = screen409,
             .colours = D::basic8,
             .graphics = G::halfBlocks},
        Case{.name = "screen_256color_409",
             .term = "screen-256color",
             .colorterm = truecolor,
             .insideScreen = true,
             .primary = vt100Style,
             .secondary = screen409,
             .colours = D::palette256,
             .graphics = G::halfBlocks},
        Case{.name = "screen_silent",
             .term = "screen-256color",
             .colorterm = truecolor,
             .insideScreen = true,
             .colours = D::palette256,
             .graphics = G::halfBlocks},
        Case{.name = "screen_5",
             .term = "screen-256color",
             .colorterm = truecolor,
             .insideScreen = true,
             .primary = vt100Style,
             .secondary = screen500,
             .colours = D::trueColour,
             .graphics = G::halfBlocks},
        // tmux passes 24-bit when its outer terminal has it, which COLORTERM then says.
        Case{.name = "tmux_truecolor",
             .term = "tmux-256color",
             .colorterm = truecolor,
             .primary = vt100Style,
             .secondary = tmux,
             .colours = D::trueColour,
             .graphics = G::halfBlocks},
        Case{.name = "tmux",
             .term = "tmux-256color",
             .primary = vt100Style,
             .secondary = tmux,
             .colours = D::palette256,
             .graphics = G::halfBlocks},
        Case{.name = "tmux_inside_screen_session",
             .term = "tmux-256color",
             .colorterm = truecolor,
             .insideScreen = true,
             .primary = vt100Style,
             .secondary = tmux,
             .colours = D::trueColour,
             .graphics = G::halfBlocks},
        // Sixel where the attributes list it; a VT100-style answer's 4 is something else.
        Case{.name = "xterm_vt340",
             .term = "xterm",
             .primary = xtermVt340,
             .colours = D::basic8,
             .graphics = G::sixel},
        Case{.name = "vt100_style_4",
             .term = "xterm",
             .primary = std::vector<int>{1, 4},
             .colours = D::basic8,
             .graphics = G::halfBlocks},
        // Any locale: without UTF-8 only ASCII.
        Case{.name = "c_locale",
             .term = "xterm-256color",
             .utf8 = false,
             .primary = xtermVt420,
             .colours = D::palette256,
             .graphics = G::spaces},
        Case{.name = "c_locale_sixel",
             .term = "xterm",
             .utf8 = false,
             .primary = xtermVt340,
             .colours = D::basic8,
             .graphics = G::sixel},
        // Forced choices win.
        Case{.name = "forced_256",
             .term = "xterm-256color",
             .colorterm = truecolor,
             .forcedColours = "256",
             .colours = D::palette256,
             .graphics = G::halfBlocks},
        Case{.name = "forced_24bit_in_screen",
             .term = "screen",
             .colorterm = truecolor,
             .insideScreen = true,
             .secondary = screen409,
             .forcedColours = "24bit",
             .colours = D::trueColour,
             .graphics = G::halfBlocks},
        Case{.name = "forced_16",
             .term = "vt100",
             .forcedColours = "16",
             .colours = D::basic16,
             .graphics = G::halfBlocks},
        Case{.name = "forced_blocks",
             .term = "xterm",
             .primary = xtermVt340,
             .forcedGraphics = "blocks",
             .colours = D::basic8,
             .graphics = G::halfBlocks},
        Case{.name = "forced_blocks_c_locale",
             .term = "xterm",
             .utf8 = false,
             .primary = xtermVt340,
             .forcedGraphics = "blocks",
             .colours = D::basic8,
             .graphics = G::spaces},
        Case{.name = "forced_kitty",
             .term = "xterm",
             .primary = xtermVt340,
             .forcedGraphics = "kitty",
             .colours = D::basic8,
             .graphics = G::kitty},
        Case{.name = "forced_mono",
             .term = "xterm-256color",
             .forcedColours = "mono",
             .colours = D::monochrome,
             .graphics = G::halfBlocks},
        Case{.name = "forced_sixel",
             .term = "tmux-256color",
             .primary = vt100Style,
             .secondary = tmux,
             .forcedGraphics = "sixel",
             .colours = D::palette256,
             .graphics = G::sixel}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Capabilities, SixelNeedsTheCellSizeUnlessForced) {
    TerminalEnvironment environment;
    TerminalReplies replies;
    replies.primaryAttributes = xtermVt340;
    // The attributes list sixel, but without a cell size a picture in pixels can't be matched to
    // rows and columns, so drawing falls back to half blocks. Forcing sixel below skips that
    // condition.
    EXPECT_EQ(graphicsFor(environment, replies, false), Graphics::halfBlocks);
    environment.forcedGraphics = "sixel";
    EXPECT_EQ(graphicsFor(environment, replies, false), Graphics::sixel);
}

TEST(Capabilities, AForcedChoiceThatIsNoneIsNamedInOneLine) {
    TerminalEnvironment environment;
    environment.forcedColours = "truecolour";
    EXPECT_EQ(forcedChoiceError(environment),
              "TITLE1_COLOURS='truecolour' is not a colour level; use 24bit, 256, 88, 16, 8 or "
              "mono, or leave it unset");
    // Cleared first, so that the next message can come only from the graphics variable.
    environment.forcedColours.reset();
    environment.forcedGraphics = "iterm";
    EXPECT_EQ(forcedChoiceError(environment),
              "TITLE1_GRAPHICS='iterm' is not a way of drawing; use kitty, sixel or blocks, or "
              "leave it unset");
    environment.forcedGraphics = "";
    EXPECT_EQ(forcedChoiceError(environment), std::nullopt) << "empty is unset";
}

TEST(Capabilities, TheDirectColourQuestionOnlyWhereItCanChangeSomething) {
    // The environment and replies below are changed step by step and shared by the checks, so each
    // check depends on the lines before it; moving one changes what it tests.
    const auto xterm = loadTerminfo("xterm", {});
    const auto xterm256 = loadTerminfo("xterm-256color", {});
    // The entries are dereferenced below, so a system without them has to stop the test here.
    ASSERT_TRUE(xterm && xterm256);
    TerminalEnvironment environment;
    TerminalReplies replies;
    EXPECT_FALSE(worthAskingForDirectColour(environment, &*xterm, replies)) << "no answer yet";
    replies.primaryAttributes = vt100Style;
    EXPECT_FALSE(worthAskingForDirectColour(environment, &*xterm, replies)) << "no DCS parser";
    // A first number of 64 instead of 1 marks a terminal of a class that understands DCS strings,
    // so the question can be sent without its text ending up on the screen.
    replies.primaryAttributes = xtermVt420;
    EXPECT_TRUE(worthAskingForDirectColour(environment, &*xterm, replies));
    EXPECT_TRUE(worthAskingForDirectColour(environment, &*xterm256, replies));
    environment.colorterm = "truecolor";
    EXPECT_FALSE(worthAskingForDirectColour(environment, &*xterm256, replies)) << "known already";
    // COLORTERM alone was enough to make the question needless, so it is removed to let the forced
    // choice be the sole reason for the next refusal.
    environment.colorterm.reset();
    environment.forcedColours = "256";
    EXPECT_FALSE(worthAskingForDirectColour(environment, &*xterm256, replies)) << "forced";
}

TEST(Capabilities, TheGraphicsProtocolQuestionNeverToScreenOrTmux) {
    // Hides the Case of the big table within this test; the rows here are positional, so the order
    // of the fields matters.
    struct Case {
        const char* term;
        bool insideScreen;
        std::optional<std::vector<int>> primary, secondary;
        std::optional<std::string> forced;
        bool asked;
    };
    // The screen and tmux rows carry xterm's attributes on purpose: a VT100-style answer would be
    // refused anyway and hide the reason under test. tmux is recognised once by its secondary
    // answer under an xterm name and once by its TERM without any such answer. The row without
    // primary attributes is refused because nothing shows that the terminal answers at all, and
    // the last because a forced choice leaves nothing to find out.
    for (const Case& c : {
             Case{"xterm-kitty", false, std::vector<int>{62}, std::nullopt, std::nullopt, true},
             Case{"xterm-256color", false, xtermVt340, std::vector<int>{41, 379, 0}, std::nullopt,
                  true},
             Case{"xterm-256color", false, std::nullopt, std::nullopt, std::nullopt, false},
             Case{"vt100", false, vt100Style, std::nullopt, std::nullopt, false},
             Case{"screen-256color", true, xtermVt420, screen500, std::nullopt, false},
             Case{"xterm-256color", false, xtermVt420, tmux, std::nullopt, false},
             Case{"tmux-256color", false, xtermVt420, std::nullopt, std::nullopt, false},
             Case{"xterm-kitty", false, std::vector<int>{62}, std::nullopt, "sixel", false},
         }) {
        TerminalEnvironment environment;
        environment.term = c.term;
        environment.insideScreen = c.insideScreen;
        environment.forcedGraphics = c.forced;
        TerminalReplies replies;
        replies.primaryAttributes = c.primary;
        replies.secondaryAttributes = c.secondary;
        EXPECT_EQ(worthAskingForGraphicsProtocol(environment, replies), c.asked) << c.term;
    }
}

TEST(ScreenModes, OnlyTheSequencesTheEntryHas) {
    const auto vt100 = loadTerminfo("vt100", {});
    const auto xterm = loadTerminfo("xterm-256color", {});
    const auto screen = loadTerminfo("screen", {});
    ASSERT_TRUE(vt100 && xterm && screen);

    const ScreenModes vt100Modes = screenModesFor(&*vt100);
    EXPECT_EQ(vt100Modes.enter, "\x1b[?7l") << "no alternate screen, no cursor codes";
    // The attributes are reset before the screen is cleared, since many terminals fill erased
    // cells with the current background colour. Wrap comes back on last.
    EXPECT_EQ(vt100Modes.leave, "\x1b[0m\x1b[H\x1b[J\x1b[?7h")
        << "the picture cleared, cursor home";
    // With wrap off, a character in the bottom right corner leaves the cursor there. Where the
    // cursor wraps at once, the same character would scroll the picture up a line.
    EXPECT_TRUE(vt100Modes.lastCellWritable);

    const ScreenModes xtermModes = screenModesFor(&*xterm);
    EXPECT_EQ(xtermModes.enter, "\x1b[?1049h\x1b[22;0;0t\x1b[?25l\x1b[?7l");
    // After clearing, this undoes enter in reverse: wrap on, cursor shown, then back to the main
    // screen. The 22;0;0t and 23;0;0t at the ends save and restore the window title, and belong to
    // the entry's own strings for the alternate screen.
    EXPECT_EQ(xtermModes.leave,
              "\x1b[0m\x1b[H\x1b[J\x1b[?7h\x1b[?12l\x1b[?25h\x1b[?1049l\x1b[23;0;0t");

    // screen's entry has no way to turn wrap off, but its cursor waits at the margin.
    const ScreenModes screenModes = screenModesFor(&*screen);
    EXPECT_EQ(screenModes.enter, "\x1b[?1049h\x1b[?25l");
    EXPECT_TRUE(screenModes.lastCellWritable);

    // am alone says that the cursor wraps as soon as the last column is written, and the entry
    // offers neither a way to turn that off nor the flag for a cursor that waits at the margin.
    // The corner cell must then be left alone.
    const auto noWrapControl = parseTerminfo(
        testing::compileTerminfo("wraps-test", "wraps-test|wraps at once,\n\tam, colors#8,\n"));
    ASSERT_TRUE(noWrapControl);
    EXPECT_FALSE(screenModesFor(&*noWrapControl).lastCellWritable);

    const auto padded = parseTerminfo(testing::compileTerminfo(
        "padded-test", "padded-test|padding,\n\tsmcup=\\E[?1049h$<50>, civis=\\E[?25l$<2*/>,\n"));
    ASSERT_TRUE(padded);
    EXPECT_EQ(screenModesFor(&*padded).enter, "\x1b[?1049h\x1b[?25l") << "no padding";

    // Without an entry a common set of sequences is used: alternate screen, hidden cursor and wrap
    // off, but no saving of the title as in xterm's entry.
    const ScreenModes unknown = screenModesFor(nullptr);
    EXPECT_EQ(unknown.enter, "\x1b[?1049h\x1b[?25l\x1b[?7l");
}

}  // namespace
}  // namespace title1
