// Takes the terminal over for the show and gives it back exactly as it was, however the program
// ends. Taking over: raw input (no echo, no line editing, no flow control, but Ctrl+C and Ctrl+Z
// still make their signals), then the terminal's own sequences for the alternate screen, the
// hidden cursor and no line wrap, where it has them. Giving back: the screen sequences undone,
// the saved terminal modes, and what was typed but not read dropped, all from a few
// async-signal-safe calls (write, poll, read, tcsetattr) kept apart so that signal handlers can
// run them too. Output goes through a descriptor of its own that never blocks, so that a slow
// terminal never holds the show, and a give-back waits a bounded time at most.
//
// A terminal that answers status reports (CSI 5 n) is asked for one after each picture; the
// give-back asks for the cursor's position last and reads until that answer is in (for a
// bounded time), so that no answer reaches the shell afterwards.
//
// Signals while the terminal is taken: the stop signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT and the
// others that end a process) belong to their owner
// (process/stop_signals.h), which is left the give-back for a stop that cannot wait;
// SIGWINCH marks the size as changed; SIGTSTP gives the terminal back before the process stops,
// and SIGCONT asks for it to be taken again, once the process is in the foreground
// (tty/job_control.h); a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// gives it back before the crash goes on as it would have. Signals that were ignored when the
// show started stay ignored.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <string_view>

#include "hosts/terminal/detect/capabilities.h"

namespace title1 {

// Which signal asked the show to stop, if one did; `other`: any of the rest (SIGQUIT, SIGUSR1,
// SIGALRM...), which end the process by themselves once the terminal is given back.
enum class StopRequest { none, interrupt, terminate, hangUp, other };

// How long a give-back waits for the terminal to take its bytes and answer.
constexpr int giveBackWaitMs = 1000;

class TerminalTakeover {
  public:
    // Takes the terminal: termios on inputFd, the modes' enter sequence to outputFd. Throws
    // std::runtime_error (the terminal untouched) if its modes cannot be read or set. One
    // takeover at a time in a process.
    TerminalTakeover(int inputFd, int outputFd, const ScreenModes& modes = screenModesFor(nullptr));
    ~TerminalTakeover();  // gives the terminal back, if not given already
    TerminalTakeover(const TerminalTakeover&) = delete;
    TerminalTakeover& operator=(const TerminalTakeover&) = delete;

    // Gives the terminal back and puts the signals back as they were. Idempotent. midSequence:
    // the last bytes written may have stopped inside a sequence, which is cancelled first.
    void giveBack(bool midSequence = false);

    int inputFd() const { return inputFd_; }
    // The descriptor the show writes to: the terminal, never blocking.
    int outputFd() const { return writeFd_; }
    const ScreenModes& modes() const { return modes_; }

    // The stop signal caught, as the stop signals' owner has it.
    StopRequest stopRequest() const;
    // True once since the terminal's size last changed.
    bool takeResize();
    // Whether the picture may be drawn now: after a stop and continue (Ctrl+Z, fg) this takes
    // the terminal again once the process is back in the foreground, and returns true once with
    // `redrawAll` set; it returns false while the process runs in the background.
    bool readyToDraw(bool& redrawAll);

    // Writes what the terminal takes of `bytes` now, without waiting: the count written, 0 when
    // it takes nothing. On a failure returns 0 with `error` set to errno (0 otherwise).
    std::size_t writeSome(std::string_view bytes, int& error);
    // Writes all of `bytes`, unless the terminal takes nothing for `waitMs`; false then, or on
    // a failure.
    bool writeWithin(std::string_view bytes, int waitMs);
    // Throws away what was written and the terminal has not read yet, where the kernel still
    // holds it (a pseudo-terminal's buffer); the terminal may be left inside a sequence.
    void discardUnread();

    // Status reports: whether the terminal answers them, and the requests written and the
    // answers read, so that a give-back waits for the rest.
    void useStatusReports(bool answered);
    bool usesStatusReports() const;
    void reportRequested();
    void reportsAnswered(int count);
    int reportsOutstanding() const;

  private:
    int inputFd_;
    int outputFd_;
    int writeFd_;
    bool ownWriteFd_ = false;
    ScreenModes modes_;
    bool given_ = false;
    bool readStopWasHeld_ = false;  // SIGTTIN, held while the terminal is taken
};

}  // namespace title1
