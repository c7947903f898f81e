// Standard output treated as an output like any file: the last text a program prints there
// (its help, its version, a run's summary or figures) is written whole with every write checked,
// and the descriptor is then closed and that checked too, so that a full disk under a
// redirection, a closed descriptor or a reader that went away (EPIPE, with SIGPIPE ignored) is a
// failure the program reports instead of an exit status 0 over lost text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace title1 {

// Puts /dev/null, opened the wrong way round, on any of descriptors 0, 1 and 2 that was given
// closed ("2>&-"), so that no file the program opens later takes its number and receives text
// meant for the terminal: a write to a closed standard output still fails (EBADF). Call first.
void reserveStandardDescriptors();

// Whether standard error is a terminal that takes the escape sequences of a progress line. On
// Windows: a console with virtual terminal processing on (not NUL, which the C library calls a
// terminal, nor an old console that would print the escapes).
bool standardErrorIsTerminal();

// Flushes std::cout, writes text to descriptor 1 and closes it. Returns the cause of the first
// failure ("No space left on device"), or nothing when all of it went out.
std::optional<std::string> finishStandardOutput(std::string_view text);

// finishStandardOutput(text), and on a failure one line on stderr, "PROGRAM: cannot write
// standard output: CAUSE". Returns whether it succeeded.
bool finishStandardOutputOrSay(std::string_view program, std::string_view text);

}  // namespace title1
