// The exit statuses of both programs, one name each, as their man pages list them.
#pragma once

namespace title1 {

// The run failed ("Illegal function call"), or an output could not be written.
constexpr int errorExitStatus = 1;

// Nothing was played or written: a bad command line, no display and no terminal, a terminal
// that cannot take the show, or a window that cannot be opened.
constexpr int notStartedExitStatus = 2;

}  // namespace title1
