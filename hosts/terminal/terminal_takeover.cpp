#include "hosts/terminal/terminal_takeover.h"

#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace title1 {
namespace {

// Alternate screen (saving the cursor), cursor hidden, no automatic wrap at the last column.
constexpr std::string_view enterSequence = "\x1b[?1049h\x1b[?25l\x1b[?7l";
// Default colours, wrap and cursor back, main screen with the cursor where it was.
constexpr std::string_view leaveSequence = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// What the signal handlers need, in static storage: they may run at any moment.
struct Shared {
    int inputFd = -1;
    int outputFd = -1;
    termios original{};
    termios raw{};
    volatile std::sig_atomic_t taken = 0;       // the terminal is in the show's mode now
    volatile std::sig_atomic_t stopSignal = 0;  // the first stop signal, 0 for none
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
};
Shared shared;
bool takeoverExists = false;

enum class Role { stop, resize, suspend, resume, crash };
struct Handled {
    int signal;
    Role role;
    bool installed = false;
    struct sigaction previous {};
};
std::array<Handled, 11> handled{{{SIGINT, Role::stop},
                                 {SIGTERM, Role::stop},
                                 {SIGHUP, Role::stop},
                                 {SIGWINCH, Role::resize},
                                 {SIGTSTP, Role::suspend},
                                 {SIGCONT, Role::resume},
                                 {SIGSEGV, Role::crash},
                                 {SIGBUS, Role::crash},
                                 {SIGFPE, Role::crash},
                                 {SIGILL, Role::crash},
                                 {SIGABRT, Role::crash}}};

void writeFully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written > 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
        else if (written < 0 && errno == EINTR)
            continue;
        else
            return;  // the terminal is gone; nothing more can be given back
    }
}

// Async-signal-safe.
void giveBackNow() {
    if (!shared.taken) return;
    shared.taken = 0;
    writeFully(shared.outputFd, leaveSequence);
    // TCSAFLUSH also drops what was typed and not read, so that it never reaches the shell.
    tcsetattr(shared.inputFd, TCSAFLUSH, &shared.original);
}

void takeNow() {
    shared.taken = 1;
    tcsetattr(shared.inputFd, TCSANOW, &shared.raw);
    writeFully(shared.outputFd, enterSequence);
}

Handled* entryFor(int signal) {
    for (Handled& entry : handled)
        if (entry.signal == signal) return &entry;
    return nullptr;
}

void onSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    Handled* entry = entryFor(signal);
    switch (entry->role) {
        case Role::stop:
            if (shared.stopSignal != 0) {
                // Asked twice: the show is not answering; give the terminal back and go.
                giveBackNow();
                _exit(signal == SIGHUP ? 128 + SIGHUP : 0);
            }
            shared.stopSignal = signal;
            break;
        case Role::resize:
            shared.resized = 1;
            break;
        case Role::suspend: {
            giveBackNow();
            struct sigaction stopByDefault {};
            stopByDefault.sa_handler = SIG_DFL;
            sigemptyset(&stopByDefault.sa_mask);
            sigaction(SIGTSTP, &stopByDefault, nullptr);
            sigset_t tstp;
            sigemptyset(&tstp);
            sigaddset(&tstp, SIGTSTP);
            pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
            raise(SIGTSTP);  // stops here until continued
            pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
            struct sigaction again {};
            again.sa_sigaction = onSignal;
            again.sa_flags = SA_SIGINFO;
            sigemptyset(&again.sa_mask);
            sigaction(SIGTSTP, &again, nullptr);
            shared.continued = 1;
            break;
        }
        case Role::resume:
            shared.continued = 1;
            break;
        case Role::crash:
            giveBackNow();
            sigaction(signal, &entry->previous, nullptr);
            // A fault happens again when the handler returns; a sent signal must be sent again.
            if (info == nullptr || info->si_code <= 0) raise(signal);
            break;
    }
    errno = savedErrno;
}

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const Handled& entry : handled) sigaddset(&set, entry.signal);
    return set;
}

void installHandlers() {
    for (Handled& entry : handled) {
        struct sigaction current {};
        sigaction(entry.signal, nullptr, &current);
        const bool ignored = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
        if (ignored && entry.role != Role::crash) continue;
        struct sigaction action {};
        action.sa_sigaction = onSignal;
        action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a stop interrupts a blocked write
        if (entry.role == Role::resize || entry.role == Role::resume) action.sa_flags |= SA_RESTART;
        // One handler at a time: a stop signal never lands inside a suspension's give-back.
        action.sa_mask = handledSignals();
        sigdelset(&action.sa_mask, SIGSEGV);
        sigdelset(&action.sa_mask, SIGBUS);
        sigdelset(&action.sa_mask, SIGFPE);
        sigdelset(&action.sa_mask, SIGILL);
        entry.installed = sigaction(entry.signal, &action, &entry.previous) == 0;
    }
}

void uninstallHandlers() {
    for (Handled& entry : handled) {
        if (entry.installed) sigaction(entry.signal, &entry.previous, nullptr);
        entry.installed = false;
    }
}

termios rawFrom(const termios& original) {
    termios raw = original;
    // Bytes one by one as typed, nothing echoed; ISIG stays, so Ctrl+C and Ctrl+Z still work.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    // No Ctrl+S freeze of the picture, and Enter as the CR the terminal sends.
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 0;  // a read returns at once with what has arrived
    raw.c_cc[VTIME] = 0;
    return raw;
}

class SignalsHeld {
  public:
    explicit SignalsHeld(const sigset_t& set) { pthread_sigmask(SIG_BLOCK, &set, &previous_); }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

}  // namespace

TerminalTakeover::TerminalTakeover(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd) {
    if (takeoverExists) throw std::logic_error("the terminal is already taken");
    termios original{};
    if (tcgetattr(inputFd, &original) != 0)
        throw std::runtime_error(std::string("cannot read the terminal's modes: ") +
                                 std::strerror(errno));
    static const bool atExitRegistered = std::atexit(giveBackNow) == 0;
    (void)atExitRegistered;

    const sigset_t signals = handledSignals();
    const SignalsHeld held(signals);
    shared.inputFd = inputFd;
    shared.outputFd = outputFd;
    shared.original = original;
    shared.raw = rawFrom(original);
    shared.stopSignal = 0;
    shared.resized = 0;
    shared.continued = 0;
    installHandlers();
    shared.taken = 1;
    if (tcsetattr(inputFd, TCSANOW, &shared.raw) != 0) {
        const int error = errno;
        shared.taken = 0;
        tcsetattr(inputFd, TCSANOW, &original);
        uninstallHandlers();
        throw std::runtime_error(std::string("cannot set the terminal's modes: ") +
                                 std::strerror(error));
    }
    writeFully(outputFd, enterSequence);
    takeoverExists = true;
}

TerminalTakeover::~TerminalTakeover() {
    giveBack();
}

void TerminalTakeover::giveBack() {
    if (given_) return;
    given_ = true;
    const sigset_t signals = handledSignals();
    const SignalsHeld held(signals);
    giveBackNow();
    uninstallHandlers();
    takeoverExists = false;
}

StopRequest TerminalTakeover::stopRequest() const {
    switch (shared.stopSignal) {
        case SIGINT:
            return StopRequest::interrupt;
        case SIGTERM:
            return StopRequest::terminate;
        case SIGHUP:
            return StopRequest::hangUp;
        default:
            return StopRequest::none;
    }
}

bool TerminalTakeover::takeResize() {
    if (!shared.resized) return false;
    shared.resized = 0;
    return true;
}

bool TerminalTakeover::readyToDraw(bool& redrawAll) {
    redrawAll = false;
    if (given_) return false;
    if (shared.continued) {
        // Drawing, or setting the modes, from the background would stop the process again.
        if (tcgetpgrp(inputFd_) != getpgrp()) return false;
        const sigset_t signals = handledSignals();
        const SignalsHeld held(signals);
        shared.continued = 0;
        if (!shared.taken) takeNow();
        redrawAll = true;
    }
    return shared.taken;
}

bool TerminalTakeover::writeAll(std::string_view bytes, int& error) {
    error = 0;
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    const SignalsHeld held(suspend);
    while (!bytes.empty()) {
        if (shared.stopSignal != 0) return false;
        const ssize_t written = write(outputFd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{outputFd_, POLLOUT, 0};
            poll(&out, 1, 100);
        } else {
            error = written < 0 ? errno : EIO;
            return false;
        }
    }
    return true;
}

}  // namespace title1
