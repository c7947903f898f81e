#include "hosts/terminal/tty/takeover.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "hosts/terminal/detect/answers.h"
#include "hosts/terminal/detect/input_scanner.h"
#include "hosts/terminal/tty/job_control.h"
#include "process/stop_signals.h"

namespace title1 {
namespace {

// The last question of a give-back: the cursor's position, whose answer (CSI row ; column R)
// differs from the status reports', and comes after all of theirs.
constexpr std::string_view positionQuery = "\x1b[6n";
// CAN: ends an escape sequence or a control string the terminal is in the middle of, when a
// signal gives the terminal back between two parts of a picture.
constexpr std::string_view cancelSequence = "\x18";

// How often a wait for the terminal's answers looks whether the shell has taken it back.
constexpr int foregroundLookMs = 10;

constexpr std::size_t sequenceCapacity = 512;
struct Sequence {
    char bytes[sequenceCapacity] = {};
    std::size_t size = 0;
    void set(std::string_view text) {
        size = std::min(text.size(), sequenceCapacity);
        std::memcpy(bytes, text.data(), size);
    }
    std::string_view view() const { return {bytes, size}; }
};

// What the signal handlers need, in static storage: they may run at any moment.
struct Shared {
    int inputFd = -1;
    int writeFd = -1;
    termios original{};
    termios raw{};
    Sequence enter;
    Sequence leave;
    volatile std::sig_atomic_t taken = 0;  // the terminal is in the show's mode now
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
    volatile std::sig_atomic_t statusReports = 0;  // the terminal answers CSI 5 n
    volatile std::sig_atomic_t outstanding = 0;    // requests written, not answered yet
};
Shared shared;
bool takeoverExists = false;

enum class Role { resize, suspend, resume, crash };
struct Handled {
    int signal;
    Role role;
    bool installed = false;
    struct sigaction previous {};
};
// The stop signals are not here: their owner (process/stop_signals.h) runs giveBackForStop.
std::array<Handled, 8> handled{{{SIGWINCH, Role::resize},
                                {SIGTSTP, Role::suspend},
                                {SIGCONT, Role::resume},
                                {SIGSEGV, Role::crash},
                                {SIGBUS, Role::crash},
                                {SIGFPE, Role::crash},
                                {SIGILL, Role::crash},
                                {SIGABRT, Role::crash}}};

long long nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

int msLeft(long long deadline) {
    const long long left = deadline - nowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Writes all of bytes unless the terminal takes nothing until the deadline; false then, or when
// the terminal is gone. Async-signal-safe.
bool writeUntil(int fd, std::string_view bytes, long long deadline) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd out{fd, POLLOUT, 0};
            if (poll(&out, 1, msLeft(deadline)) <= 0 && msLeft(deadline) == 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads, and drops, what the terminal sends until the answer to the position question (CSI
// row ; column R) has come in or the deadline passes: every answer owed before it has come in
// too. Async-signal-safe: the scanner allocates nothing.
void readAnswersUntilPosition(int fd, long long deadline) {
    InputScanner scanner;
    for (;;) {
        // Once the shell has the terminal, what comes is its to read.
        if (!inForeground(fd)) return;
        pollfd in{fd, POLLIN, 0};
        const int ready = poll(&in, 1, std::min(msLeft(deadline), foregroundLookMs));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && msLeft(deadline) > 0) continue;
        if (ready <= 0) return;
        unsigned char buffer[256];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) return;
        std::span<const std::uint8_t> rest(buffer, static_cast<std::size_t>(count));
        InputItem item;
        while (scanner.next(rest, item))
            if (isCursorPositionReport(item)) return;
    }
}

// Async-signal-safe. `midPicture`: a picture may have been cut anywhere. `suspending`: the job
// is being stopped (Ctrl+Z), and whoever shares it may already have let the shell take the
// terminal.
void giveBackNow(bool midPicture, bool suspending = false) {
    if (!shared.taken) return;
    shared.taken = 0;
    // Nothing here may stop the process: from the background a read fails and a mode change
    // goes through (it is asked for only in the foreground, so that only a race can let one).
    const sigset_t held = terminalStopSignals();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &held, &before);
    // A job stopped with a wrapper is the shell's at once: what was typed into the show is
    // dropped first, before the shell can read it, and no answer is asked for, which would reach
    // the shell; any still owed is abandoned.
    const bool shellWaits = !suspending || leadsItsJob();
    if (!shellWaits && inForeground(shared.inputFd)) tcflush(shared.inputFd, TCIFLUSH);
    const long long deadline = nowMs() + giveBackWaitMs;
    if (midPicture) writeUntil(shared.writeFd, cancelSequence, deadline);
    writeUntil(shared.writeFd, shared.leave.view(), deadline);
    // One more question, and every answer read before the terminal is the shell's again.
    if (shared.statusReports && shellWaits && inForeground(shared.inputFd)) {
        if (writeUntil(shared.writeFd, positionQuery, deadline))
            readAnswersUntilPosition(shared.inputFd, deadline);
    }
    shared.outstanding = 0;
    // Set at once, not once the output is out (TCSAFLUSH), which a stuck terminal would never
    // let happen; what was typed and not read is dropped, so that it never reaches the shell.
    // A shell that has taken the terminal back has set its own modes.
    if (inForeground(shared.inputFd)) {
        tcsetattr(shared.inputFd, TCSANOW, &shared.original);
        tcflush(shared.inputFd, TCIFLUSH);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void giveBackAtExit() {
    giveBackNow(true);
}

// The stop signals' owner runs this for a stop that cannot wait.
void giveBackForStop() {
    giveBackNow(true);
}

void takeNow() {
    shared.taken = 1;
    tcsetattr(shared.inputFd, TCSANOW, &shared.raw);
    writeUntil(shared.writeFd, shared.enter.view(), nowMs() + giveBackWaitMs);
}

Handled* entryFor(int signal) {
    for (Handled& entry : handled)
        if (entry.signal == signal) return &entry;
    return nullptr;
}

sigset_t handledSignals();

void onSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    Handled* entry = entryFor(signal);
    switch (entry->role) {
        case Role::resize:
            shared.resized = 1;
            break;
        case Role::suspend: {
            giveBackNow(true, true);
            raiseWithDefaultAction(SIGTSTP);  // stops here until continued
            sigset_t tstp;
            sigemptyset(&tstp);
            sigaddset(&tstp, SIGTSTP);
            pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
            struct sigaction again {};
            again.sa_sigaction = onSignal;
            again.sa_flags = SA_SIGINFO;
            again.sa_mask = handledSignals();  // as when first installed
            for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&again.sa_mask, fault);
            sigaction(SIGTSTP, &again, nullptr);
            shared.continued = 1;
            break;
        }
        case Role::resume:
            shared.continued = 1;
            break;
        case Role::crash:
            giveBackNow(true);
            sigaction(signal, &entry->previous, nullptr);
            // A fault happens again when the handler returns; a sent signal must be sent again.
            if (info == nullptr || info->si_code <= 0) raise(signal);
            break;
    }
    errno = savedErrno;
}

// The signals whose handlers touch the shared state, the stop signals' included.
sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const Handled& entry : handled) sigaddset(&set, entry.signal);
    for (int stop : stopSignals()) sigaddset(&set, stop);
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
        action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a stop interrupts a wait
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
    // Bytes one by one as typed, nothing echoed; ISIG stays, so Ctrl+C and Ctrl+Z still work,
    // but without throwing away output the terminal has not taken yet (NOFLSH), which could cut
    // a sequence in two.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
    raw.c_lflag |= NOFLSH;
    // No Ctrl+S freeze of the picture, and Enter as the CR the terminal sends.
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 0;  // a read returns at once with what has arrived
    raw.c_cc[VTIME] = 0;
    return raw;
}

// A descriptor of the terminal's own, opened without O_NONBLOCK's effect reaching the shell's:
// the flag belongs to an open file description, which the shell shares with standard output.
int nonBlockingWriter(int outputFd, bool& own) {
    own = false;
    if (const char* name = ttyname(outputFd)) {
        const int fd = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            own = true;
            return fd;
        }
    }
    return outputFd;  // writes may then block: no worse than before
}

sigset_t readStopSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTTIN);
    return set;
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

TerminalTakeover::TerminalTakeover(int inputFd, int outputFd, const ScreenModes& modes)
    : inputFd_(inputFd), outputFd_(outputFd), writeFd_(outputFd), modes_(modes) {
    if (takeoverExists) throw std::logic_error("the terminal is already taken");
    termios original{};
    if (tcgetattr(inputFd, &original) != 0)
        throw std::runtime_error(std::string("cannot read the terminal's modes: ") +
                                 std::strerror(errno));
    static const bool atExitRegistered = std::atexit(giveBackAtExit) == 0;
    (void)atExitRegistered;
    writeFd_ = nonBlockingWriter(outputFd, ownWriteFd_);

    const sigset_t signals = handledSignals();
    const SignalsHeld held(signals);
    shared.inputFd = inputFd;
    shared.writeFd = writeFd_;
    shared.original = original;
    shared.raw = rawFrom(original);
    shared.enter.set(modes.enter);
    shared.leave.set(modes.leave);
    shared.resized = 0;
    shared.continued = 0;
    shared.statusReports = 0;
    shared.outstanding = 0;
    installHandlers();
    setStopAction(StopStage::giveTerminalBack, giveBackForStop);
    shared.taken = 1;
    if (tcsetattr(inputFd, TCSANOW, &shared.raw) != 0) {
        const int error = errno;
        shared.taken = 0;
        tcsetattr(inputFd, TCSANOW, &original);
        setStopAction(StopStage::giveTerminalBack, nullptr);
        uninstallHandlers();
        if (ownWriteFd_) close(writeFd_);
        throw std::runtime_error(std::string("cannot set the terminal's modes: ") +
                                 std::strerror(error));
    }
    writeUntil(writeFd_, modes.enter, nowMs() + giveBackWaitMs);
    // A read that loses the race with a shell taking the terminal back fails (EIO) rather than
    // stopping the process, which a continue would find reading a terminal in the shell's modes.
    const sigset_t input = readStopSignal();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &input, &before);
    readStopWasHeld_ = sigismember(&before, SIGTTIN) == 1;
    takeoverExists = true;
}

TerminalTakeover::~TerminalTakeover() {
    giveBack();
}

void TerminalTakeover::giveBack(bool midSequence) {
    if (given_) return;
    given_ = true;
    const sigset_t signals = handledSignals();
    {
        const SignalsHeld held(signals);
        giveBackNow(midSequence);
        setStopAction(StopStage::giveTerminalBack, nullptr);
        uninstallHandlers();
        shared.writeFd = outputFd_;
    }
    if (ownWriteFd_) close(writeFd_);
    writeFd_ = outputFd_;
    if (!readStopWasHeld_) {
        const sigset_t input = readStopSignal();
        pthread_sigmask(SIG_UNBLOCK, &input, nullptr);
    }
    takeoverExists = false;
}

StopRequest TerminalTakeover::stopRequest() const {
    switch (stopSignalCaught()) {
        case SIGINT:
            return StopRequest::interrupt;
        case SIGTERM:
            return StopRequest::terminate;
        case SIGHUP:
            return StopRequest::hangUp;
        case 0:
            return StopRequest::none;
        default:
            return StopRequest::other;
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
    const sigset_t signals = handledSignals();
    if (!inForeground(inputFd_)) {
        // Someone else's now (a wrapper stopped by itself, `bg`): reading or setting the modes
        // would stop the process, drawing would cover the shell. The screen is given back, the
        // modes are the shell's; both are taken again once the process is in the foreground.
        const SignalsHeld held(signals);
        giveBackNow(true, true);
        return false;
    }
    if (shared.continued || !shared.taken) {
        const SignalsHeld held(signals);
        shared.continued = 0;
        if (!shared.taken) takeNow();
        redrawAll = true;
    }
    return shared.taken;
}

std::size_t TerminalTakeover::writeSome(std::string_view bytes, int& error) {
    error = 0;
    if (given_ || bytes.empty()) return 0;
    for (;;) {
        const ssize_t written = write(writeFd_, bytes.data(), bytes.size());
        if (written >= 0) return static_cast<std::size_t>(written);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) error = errno;
        return 0;
    }
}

bool TerminalTakeover::writeWithin(std::string_view bytes, int waitMs) {
    return !given_ && writeUntil(writeFd_, bytes, nowMs() + waitMs);
}

void TerminalTakeover::discardUnread() {
    if (given_ || !inForeground(inputFd_)) return;
    tcflush(writeFd_, TCOFLUSH);
}

void TerminalTakeover::useStatusReports(bool answered) {
    shared.statusReports = answered ? 1 : 0;
}

bool TerminalTakeover::usesStatusReports() const {
    return shared.statusReports != 0;
}

void TerminalTakeover::reportRequested() {
    shared.outstanding = shared.outstanding + 1;
}

void TerminalTakeover::reportsAnswered(int count) {
    const int left = shared.outstanding - count;
    shared.outstanding = left > 0 ? left : 0;
}

int TerminalTakeover::reportsOutstanding() const {
    return shared.outstanding;
}

}  // namespace title1
