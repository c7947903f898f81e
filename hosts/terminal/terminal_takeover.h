// Takes the terminal over for the show and gives it back exactly as it was, however the program
// ends. Taking over: raw input (no echo, no line editing, no flow control, but Ctrl+C and Ctrl+Z
// still make their signals), the alternate screen, the cursor hidden, no line wrap. Giving back:
// the saved terminal modes, the main screen with the cursor where it was, all from a few
// async-signal-safe calls (write, tcsetattr) kept apart so that signal handlers can run them too.
//
// Signals while the terminal is taken: SIGINT, SIGTERM and SIGHUP only ask the show to stop (a
// second one gives the terminal back and exits at once, for a show that does not answer);
// SIGWINCH marks the size as changed; SIGTSTP gives the terminal back before the process stops,
// and SIGCONT asks for it to be taken again; a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// gives it back before the crash goes on as it would have. Signals that were ignored when the
// show started stay ignored.
#pragma once

#include <csignal>
#include <cstddef>
#include <string_view>

namespace title1 {

// Which signal asked the show to stop, if one did.
enum class StopRequest { none, interrupt, terminate, hangUp };

class TerminalTakeover {
  public:
    // Takes the terminal: termios on inputFd, escape sequences to outputFd. Throws
    // std::runtime_error (the terminal untouched) if its modes cannot be read or set. One
    // takeover at a time in a process.
    TerminalTakeover(int inputFd, int outputFd);
    ~TerminalTakeover();  // gives the terminal back, if not given already
    TerminalTakeover(const TerminalTakeover&) = delete;
    TerminalTakeover& operator=(const TerminalTakeover&) = delete;

    // Gives the terminal back and puts the signals back as they were. Idempotent.
    void giveBack();

    int inputFd() const { return inputFd_; }
    int outputFd() const { return outputFd_; }

    StopRequest stopRequest() const;
    // True once since the terminal's size last changed.
    bool takeResize();
    // Whether the picture may be drawn now: after a stop and continue (Ctrl+Z, fg) this takes
    // the terminal again once the process is back in the foreground, and returns true once with
    // `redrawAll` set; it returns false while the process runs in the background.
    bool readyToDraw(bool& redrawAll);

    // Writes all of `bytes` to the terminal, with Ctrl+Z held back until they are out so that
    // a frame never spills onto the main screen. Stops early, returning false, when the show has
    // been asked to stop or the terminal fails; `error` is then errno, or 0 for a stop.
    bool writeAll(std::string_view bytes, int& error);

  private:
    int inputFd_;
    int outputFd_;
    bool given_ = false;
};

}  // namespace title1
