// What the terminal's answers to its queries say, from the items the input scanner finds
// (input_scanner.h) among whatever else it sends. Pure: the reads are the caller's. The answers'
// contents are read by pure functions of their parameters or their string's text, tested as a
// table of real terminals' answers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "hosts/terminal/detect/capabilities.h"
#include "hosts/terminal/detect/input_scanner.h"
#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {

// CSI 0 n ("ready") or CSI 3 n ("malfunction"): an answer to the status report request CSI 5 n.
bool isStatusReport(const InputItem& item);

// CSI row ; column R: an answer to the cursor position request CSI 6 n.
bool isCursorPositionReport(const InputItem& item);

enum class Answer {
    none,                 // not an answer this host asks for
    primaryAttributes,    // CSI ? Pl ; ... c
    secondaryAttributes,  // CSI > Pp ; Pv ; Pc c
    statusReport,         // CSI 0 n or CSI 3 n
    cellPixels,           // CSI 6 ; height ; width t
    windowPixels,         // CSI 4 ; height ; width t
    colourRegisters,      // CSI ? 1 ; 0 ; N S
    sixelArea,            // CSI ? 2 ; 0 ; width ; height S
    directColour,         // DCS 1 $ r ... ST with the 24-bit colour that was set
    paletteColour,        // DCS 1 $ r ... ST with the nearest 256-colour index instead
    graphicsProtocol,     // APC G i=31 ; OK ST: the kitty graphics protocol's answer
};

// Notes in `replies` what the item says; which answer it was.
Answer noteAnswer(const InputItem& item, TerminalReplies& replies);

// Finds the replies in what the terminal sends, a read at a time.
class ReplyParser {
  public:
    void feed(std::span<const std::uint8_t> bytes);
    const TerminalReplies& replies() const { return replies_; }
    // Primary attributes answered since the last call.
    int takePrimaryAnswers();

  private:
    InputScanner scanner_;
    TerminalReplies replies_;
    int primaryAnswers_ = 0;
};

// CSI 4 ; height ; width t (the answer to CSI 14 t): the window's text area in pixels. The
// parameters without the final byte, e.g. {4, 552, 800}.
std::optional<PixelArea> windowPixelsAnswer(std::span<const int> parameters);

// A cell's size in pixels as the window's text area over its rows and columns (whole pixels:
// the rest is the window's border), when that is a plausible cell: taller than wide, at most
// four times, at least 2 pixels each way.
std::optional<CellShape> cellFromWindow(PixelArea window, TerminalSize size);

// The text of an application program command (after ESC _, before the string terminator):
// whether it is the graphics protocol's answer to the query image (i=31) saying OK.
bool graphicsQueryAnswered(std::string_view text);

// The colour DECRQSS reports back after a 24-bit colour (1;2;3) was set, from the text of its
// answer ("1$r" and the settings).
enum class ReportedColour { none, palette256, direct };
ReportedColour reportedColour(std::string_view text);

}  // namespace title1
