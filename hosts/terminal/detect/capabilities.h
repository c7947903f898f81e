// What the terminal host may send to the terminal it plays in, decided from what the terminal
// says of itself: its terminfo entry, COLORTERM, the locale's codeset and, once the terminal is
// taken, its answers to a few queries (terminal_probe.h). Pure decisions, tested as tables.
//
// Colours: the terminfo entry's `colors` (256, 88, 16, 8), raised to 24-bit by
// COLORTERM=truecolor or 24bit, by the entry's RGB or Tc flag, or by the terminal reporting back
// a 24-bit colour it was given (DECRQSS), and to 256 by its reporting back a palette index for
// it. An entry without colours (neither `colors` nor `setaf`/`setf`) gets none: a picture of
// the terminal's own foreground on its background, which nothing but TITLE1_COLOURS changes.
// GNU screen before version 5 never gets more than its entry, whatever COLORTERM says (it passes
// on the outer terminal's COLORTERM but garbles 24-bit colours); tmux does get it when COLORTERM
// says so, since it then comes from tmux's own outer terminal. TITLE1_COLOURS=24bit|256|88|16|8|
// mono forces a level.
//
// Graphics: the kitty graphics protocol where the terminal answers its query, sixel where the
// terminal's primary device attributes list 4, each where the size of its cells in pixels is
// known; otherwise cells, with half blocks where the codeset is UTF-8 and one pixel per cell,
// spaces on a background colour, where it is not, so that only ASCII is sent.
// TITLE1_GRAPHICS=kitty|sixel|blocks forces one.
//
// Modes: the alternate screen (smcup, rmcup), the hidden cursor (civis, cnorm) and no wrap at
// the margin (rmam, smam), each only where the entry has it; for a terminal without an entry,
// the usual sequences of xterm-like terminals. Giving back clears the screen and puts the
// cursor home first, for terminals without an alternate screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/detect/terminfo_entry.h"
#include "hosts/terminal/draw/colours.h"
#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {

enum class Graphics { kitty, sixel, halfBlocks, spaces };

// "kitty", "sixel", "blocks" and "spaces", as --stats names them.
std::string_view graphicsName(Graphics graphics);

// What the process was started with.
struct TerminalEnvironment {
    std::string term;                           // TERM
    std::optional<std::string> colorterm;       // COLORTERM
    std::optional<std::string> forcedColours;   // TITLE1_COLOURS
    std::optional<std::string> forcedGraphics;  // TITLE1_GRAPHICS
    bool insideScreen = false;                  // STY is set: GNU screen runs this session
    bool utf8 = true;                           // the locale's codeset is UTF-8
};

// What the terminal answered when asked; each field empty when it did not answer.
struct TerminalReplies {
    std::optional<std::vector<int>> primaryAttributes;    // CSI ? Pl ; ... c
    std::optional<std::vector<int>> secondaryAttributes;  // CSI > Pp ; Pv ; Pc c
    bool statusReports = false;                           // answers CSI 5 n
    std::optional<CellShape> cellPixels;                  // CSI 6 ; height ; width t
    std::optional<PixelArea> windowPixels;                // CSI 4 ; height ; width t
    std::optional<int> colourRegisters;                   // CSI ? 1 ; 0 ; N S
    std::optional<PixelArea> sixelArea;                   // CSI ? 2 ; 0 ; W ; H S
    bool directColour = false;                            // DECRQSS gave a 24-bit colour back
    bool paletteColour = false;                           // DECRQSS gave a 256-colour index
    bool graphicsProtocol = false;  // answered the kitty graphics protocol's query with OK
};

// The one-line reason when TITLE1_COLOURS or TITLE1_GRAPHICS has a value that is not a choice.
std::optional<std::string> forcedChoiceError(const TerminalEnvironment& environment);

// The bytes that take the terminal's screen over and give it back.
struct ScreenModes {
    std::string enter;
    std::string leave;
    bool lastCellWritable = true;  // the bottom-right cell can be written without a scroll
};
ScreenModes screenModesFor(const TerminfoEntry* entry);

// Whether the terminal is GNU screen before version 5.
bool isOldScreen(const TerminalEnvironment& environment, const TerminalReplies& replies);

ColourDepth colourDepthFor(const TerminalEnvironment& environment, const TerminfoEntry* entry,
                           const TerminalReplies& replies);

// Whether asking the terminal to report a 24-bit colour back could change the colour level:
// not forced, not 24-bit already, not old screen, and a terminal that says it is at least a
// VT220 (which parses the device control string the question is).
bool worthAskingForDirectColour(const TerminalEnvironment& environment, const TerminfoEntry* entry,
                                const TerminalReplies& replies);

// Whether asking for the kitty graphics protocol could change the graphics: not forced, and a
// terminal that says it is at least a VT220 and is not GNU screen or tmux (which take the
// question's kind of string for a title).
bool worthAskingForGraphicsProtocol(const TerminalEnvironment& environment,
                                    const TerminalReplies& replies);

// cellKnown: the size of a cell in pixels is known, which sixel and kitty need.
Graphics graphicsFor(const TerminalEnvironment& environment, const TerminalReplies& replies,
                     bool cellKnown);

}  // namespace title1
