// What the terminal's answers say, once the bytes of one answer have been cut out: pure
// functions of its parameters or its string's text, tested as a table of real terminals'
// answers.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "hosts/terminal/draw/picture_layout.h"

namespace title1 {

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
