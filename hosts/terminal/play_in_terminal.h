// Plays the title live in the terminal on standard input and output: the host for a machine with
// no display, over SSH or on a console.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosts/live/live_session.h"
#include "hosts/terminal/screen/terminal_play.h"

namespace title1 {

// Whether standard input and output are both a terminal that takes escape sequences (TERM set
// and not "dumb").
bool canPlayInTerminal();

// The one-line reason when TITLE1_COLOURS or TITLE1_GRAPHICS is not a choice.
std::optional<std::string> terminalChoiceError();

// The one-line reason, found size and needed size, when the terminal is too small for the
// picture; nothing when it is big enough.
std::optional<std::string> terminalTooSmall();

// Plays the show in the terminal. `announcement`, one line, goes to stderr just before the screen
// is taken over; error messages start with `program`. A terminal smaller than the picture's
// minimum, or a forced choice that is not one, gets a one-line message and exit status 2, and
// the terminal is left untouched. However the show
// ends, the terminal is given back as it was found; the run's own error message, if any, is left
// to the caller. Ctrl+C and SIGTERM end the show, and the function returns with status 0 (the
// caller asks stopSignalCaught() whether a recording was cut short); SIGHUP, SIGQUIT and the
// other signals that end a process by default end it
// quietly, by that signal, through the stop signals' owner, which this installs with the
// viewer's policy where the program has not installed it already.
TerminalPlay playInTerminal(const RunOptions& options, std::string_view program,
                            std::string_view announcement);

}  // namespace title1
