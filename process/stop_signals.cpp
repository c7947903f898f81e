/*
 * Catches the listed stop signals with one handler and decides how the process ends. The first
 * signal is remembered; if an answerer exists the handler just returns, and the program later
 * calls endByStopSignal. Otherwise, and on a further signal, the handler runs the stored actions
 * and ends the process itself. The handler shares its state with ordinary code, so that state is
 * limited to types a handler may touch.
 */
#include "process/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace title1 {
namespace {

constexpr std::array<int, 11> stopSignalList{SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                             SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
// Must equal the number of StopStage values, which index actions.
constexpr std::size_t stageCount = 3;

// Read and written by the handler: lock-free atomics and sig_atomic_t only.
std::atomic<bool> installed{false};
volatile std::sig_atomic_t caught = 0;
volatile std::sig_atomic_t answerers = 0;
volatile std::sig_atomic_t viewerPolicy = 0;
std::array<std::atomic<StopAction>, stageCount> actions{};
static_assert(std::atomic<StopAction>::is_always_lock_free);

void runActions() {
    // The slot is emptied before its action runs, so an action set once runs once even if a signal
    // arrives midway and enters this loop again.
    for (std::atomic<StopAction>& slot : actions)
        if (const StopAction action = slot.exchange(nullptr)) action();
}

[[noreturn]] void endBy(int signal) {
    if (viewerPolicy && stopEndsViewerQuietly(signal)) _exit(0);
    // The signal's own ending, which a shell reports as such.
    raiseWithDefaultAction(signal);
    _exit(128 + signal);  // not reached: the default action of each ends the process
}

void onStop(int signal) {
    const int savedErrno = errno;
    const bool first = caught == 0;
    if (first) caught = signal;
    if (first && answerers > 0) {
        errno = savedErrno;
        return;  // asked: the show ends at its next frame boundary
    }
    runActions();
    endBy(signal);
}

}  // namespace

std::span<const int> stopSignals() {
    return stopSignalList;
}

bool stopEndsViewerQuietly(int signal) {
    return signal == SIGINT || signal == SIGTERM;
}

void raiseWithDefaultAction(int signal) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // Inside onStop the signal is blocked by the handler's mask, and raise would only leave it
    // pending. Unblocked, it takes effect before raise returns.
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

void installStopSignals(StopPolicy policy) {
    if (installed.exchange(true)) return;
    // Set before any handler is in place, so the first signal already finds the policy.
    viewerPolicy = policy == StopPolicy::viewer ? 1 : 0;
    struct sigaction action {};
    action.sa_handler = onStop;
    action.sa_flags = 0;  // no SA_RESTART: a stop interrupts a wait
    sigemptyset(&action.sa_mask);
    // Blocks the whole list while the handler runs, so a second stop signal cannot cut into the
    // actions on that thread.
    for (int signal : stopSignalList) sigaddset(&action.sa_mask, signal);
    for (int signal : stopSignalList) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
}

bool stopSignalsInstalled() {
    return installed.load();
}

int stopSignalCaught() {
    return caught;
}

StopAnswerer::StopAnswerer() {
    answerers = answerers + 1;
}

StopAnswerer::~StopAnswerer() {
    answerers = answerers - 1;
}

void setStopAction(StopStage stage, StopAction action) {
    actions[static_cast<std::size_t>(stage)].store(action);
}

void waitIfStopping() {}

void endByStopSignal() {
    runActions();
    // If no signal was caught, SIGTERM stands in: a viewer then exits with 0, a recording ends by
    // SIGTERM.
    endBy(caught != 0 ? static_cast<int>(caught) : SIGTERM);
}

void endNowWithStatus(int status) {
    runActions();
    _exit(status);
}

}  // namespace title1
