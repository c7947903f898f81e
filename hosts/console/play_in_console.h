// Plays the title live in the Windows console of standard input and output (Windows Terminal,
// conhost), with escape sequences: the host for title1-capture --terminal on Windows, and for
// title1 where no window can be opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/live/live_session.h"
#include "hosts/terminal/screen/terminal_play.h"

namespace title1 {

// Whether standard input and output are both a console.
bool canPlayInConsole();

// The one-line reason when the console cannot take the show: TITLE1_COLOURS or TITLE1_GRAPHICS
// not a choice, no virtual-terminal processing, or a window smaller than the picture's minimum;
// nothing when it can. Changes nothing.
std::optional<std::string> consoleUnfit();

// Plays the show in the console. `announcement`, one line, goes to stderr just before the
// console is taken over; error messages start with `program`. A console that cannot take the
// show gets its one-line reason and exit status 2, and is left untouched. However the show ends
// (its own end, Esc, Ctrl+C, an error, or a stop that cannot wait, which the stop signals' owner
// ends on its own thread), the console is given back as it was found, exactly once. Ctrl+C and
// Ctrl+Break end the show with status 0 (the caller asks stopSignalCaught() whether a recording
// was cut short); the stop signals' owner is installed with the viewer's policy where the
// program has not installed it already.
TerminalPlay playInConsole(const RunOptions& options, std::string_view program,
                           std::string_view announcement);

}  // namespace title1
