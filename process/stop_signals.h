// The one owner of the stop signals for the whole process: SIGINT and SIGTERM (asked to stop),
// SIGHUP (the terminal gone), and every other signal whose default action ends the process and
// that a program may be sent or raise on itself (SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
// SIGPROF, SIGXCPU, SIGXFSZ). It installs their handlers, remembers the first one caught, and
// decides how a stop ends the process. The others ask it: a live show looks at stopSignalCaught()
// at every frame boundary, and the owners of the terminal's modes, of child processes and of
// temporary files each leave it one async-signal-safe action for a stop that cannot wait.
//
// A first stop signal while something answers stops (a live show in the terminal, which ends at
// its next frame boundary) only asks; the program then cleans up the ordinary way and calls
// endByStopSignal(). A first signal while nothing answers (a headless run flat out), and a
// second one always, run the actions at once, in order: the terminal given back, the children
// ended, the temporaries removed; then the process ends as endByStopSignal() says. A viewer
// (nothing recorded) ends with status 0 on SIGINT and SIGTERM, its documented choice; a
// recording cut short, and any of the others (SIGQUIT with its core, as its convention is), end
// by the signal itself, so that no stopped recording ever exits 0. Signals ignored when the
// handlers are installed (nohup) stay ignored.
#pragma once

#include <span>

namespace title1 {

// The stop signals, for those that block them around what a stop must not cut in two.
std::span<const int> stopSignals();

// Whether a stop by this signal ends a viewer quietly with status 0 (SIGINT, SIGTERM) rather than
// by the signal.
bool stopEndsViewerQuietly(int signal);

enum class StopPolicy {
    viewer,     // only plays: SIGINT and SIGTERM end it with status 0
    recording,  // writes outputs: a stop is never a success
};

// Installs the handlers, once; a later call changes nothing. Also ignores SIGPIPE, so that a
// reader that goes away shows as a failed write.
void installStopSignals(StopPolicy policy);
bool stopSignalsInstalled();

// The first stop signal caught since the handlers were installed, 0 when none.
int stopSignalCaught();

// While one exists, a first stop signal only asks: its holder looks at stopSignalCaught() often
// and ends what it does.
class StopAnswerer {
  public:
    StopAnswerer();
    ~StopAnswerer();
    StopAnswerer(const StopAnswerer&) = delete;
    StopAnswerer& operator=(const StopAnswerer&) = delete;
};

// The actions of a stop that cannot wait, run in this order; each must be async-signal-safe
// and run at most once. nullptr clears one.
enum class StopStage { giveTerminalBack, endChildren, removeTemporaries };
using StopAction = void (*)();
void setStopAction(StopStage stage, StopAction action);

// Lets `signal` take its default action now, as if no handler had been installed: the handler
// is reset to the default, the signal unblocked for this thread and raised. For a signal whose
// default ends the process this does not return; for one that stops it (SIGTSTP), it returns once
// the process is continued, leaving the default handler and the signal unblocked for the caller
// to put back. Async-signal-safe.
void raiseWithDefaultAction(int signal);

// For a thread that meets what a stop that cannot wait has done (its child ended, its temporary
// gone): when such a stop is running on a thread of its own, as Windows runs it, waits there for
// the stop to end the process, so that its effects are not reported as failures nor the process
// ended another way; otherwise returns at once (always on POSIX, where the stop runs on the
// thread it interrupts and never returns to it).
void waitIfStopping();

// Runs the actions still set, then ends the process as the policy says for the signal caught:
// exit status 0 for a viewer stopped by SIGINT or SIGTERM, otherwise by the signal itself.
[[noreturn]] void endByStopSignal();

// For an end that is no signal and cannot wait either (the display lost inside a library that
// would otherwise exit on its own): runs the actions still set, then ends the process with
// `status`. Async-signal-safe.
[[noreturn]] void endNowWithStatus(int status);

}  // namespace title1
