// Windows: the console's Ctrl+C, Ctrl+Break and its closing (and log-off, shut-down) are the stop
// signals, caught by a console control handler. Windows runs that handler on a thread of its
// own while the program's thread goes on, so a stop that cannot wait does its actions from that
// thread (the outputs' action first stops every file operation of the program's thread) and then
// ends the process at once; the program's thread, meeting what the stop did, waits for that end
// (waitIfStopping). Ctrl+C reads as SIGINT, Ctrl+Break as SIGBREAK, the rest as SIGTERM.
// A recording cut short ends with the status the system gives a program ended by Ctrl+C.
#include <windows.h>

#include <array>
#include <atomic>
#include <csignal>

#include "process/stop_signals.h"

namespace title1 {
namespace {

constexpr std::size_t stageCount = 3;
// The exit status of a process ended by the console's Ctrl+C (STATUS_CONTROL_C_EXIT).
constexpr UINT controlCExitStatus = 0xC000013AU;

std::atomic<bool> installed{false};
std::atomic<int> caught{0};
std::atomic<int> answerers{0};
std::atomic<bool> viewerPolicy{false};
std::atomic<bool> ending{false};  // a thread runs the actions and ends the process
std::array<std::atomic<StopAction>, stageCount> actions{};

// The actions and the end belong to the first thread to come here; any other waits for the
// end (a stop on the handler's thread beside endByStopSignal on the program's).
void becomeTheEnd() {
    if (ending.exchange(true))
        for (;;) Sleep(INFINITE);
}

void runActions() {
    for (std::atomic<StopAction>& slot : actions)
        if (const StopAction action = slot.exchange(nullptr)) action();
}

[[noreturn]] void endProcess(UINT status) {
    TerminateProcess(GetCurrentProcess(), status);
    ExitProcess(status);  // not reached: terminating itself does not return
}

[[noreturn]] void endBy(int signal) {
    endProcess(viewerPolicy.load() && stopEndsViewerQuietly(signal) ? 0 : controlCExitStatus);
}

int signalOf(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGBREAK;
        default:
            return SIGTERM;
    }
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    const int signal = signalOf(event);
    int none = 0;
    const bool first = caught.compare_exchange_strong(none, signal);
    // Only Ctrl+C and Ctrl+Break can wait for the show to end at its next frame boundary: once
    // the handler of a close, log-off or shut-down returns, the system ends the process, so
    // those run the actions here and now.
    const bool canWait = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (first && canWait && answerers.load() > 0) return TRUE;
    becomeTheEnd();
    runActions();
    endBy(signal);
}

}  // namespace

std::span<const int> stopSignals() {
    static constexpr std::array<int, 3> signals{SIGINT, SIGBREAK, SIGTERM};
    return signals;
}

bool stopEndsViewerQuietly(int signal) {
    return signal == SIGINT || signal == SIGBREAK;
}

void raiseWithDefaultAction(int signal) {
    endProcess(signal == SIGINT || signal == SIGBREAK ? controlCExitStatus : 128 + signal);
}

void installStopSignals(StopPolicy policy) {
    if (installed.exchange(true)) return;
    viewerPolicy = policy == StopPolicy::viewer;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool stopSignalsInstalled() {
    return installed.load();
}

int stopSignalCaught() {
    return caught.load();
}

StopAnswerer::StopAnswerer() {
    ++answerers;
}

StopAnswerer::~StopAnswerer() {
    --answerers;
}

void setStopAction(StopStage stage, StopAction action) {
    actions[static_cast<std::size_t>(stage)].store(action);
}

void waitIfStopping() {
    if (ending.load())
        for (;;) Sleep(INFINITE);
}

void endByStopSignal() {
    becomeTheEnd();
    runActions();
    endBy(caught.load() != 0 ? caught.load() : SIGTERM);
}

void endNowWithStatus(int status) {
    becomeTheEnd();
    runActions();
    endProcess(static_cast<UINT>(status));
}

}  // namespace title1
