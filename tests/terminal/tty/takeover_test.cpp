// Taking a terminal over and giving it back, on a pseudo-terminal: the modes come back exactly,
// typed bytes never outlive the show, signals ask the show to stop, a crash still gives back.
#include "hosts/terminal/tty/takeover.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "process/stop_signals.h"
#include "tests/terminal/tty/pty_pair.h"

namespace title1 {
namespace {

using testing::PtyPair;
using testing::StatusReports;

termios modesOf(int fd) {
    termios modes{};
    EXPECT_EQ(tcgetattr(fd, &modes), 0);
    return modes;
}

void expectSameModes(const termios& a, const termios& b) {
    EXPECT_EQ(a.c_iflag, b.c_iflag);
    EXPECT_EQ(a.c_oflag, b.c_oflag);
    EXPECT_EQ(a.c_cflag, b.c_cflag);
    EXPECT_EQ(a.c_lflag, b.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i) EXPECT_EQ(a.c_cc[i], b.c_cc[i]) << "c_cc " << i;
    EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
    EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
}

TEST(TerminalTakeover, RawWhileTakenAndExactlyAsBeforeAfterwards) {
    PtyPair pty(80, 24);
    const termios before = modesOf(pty.slave());
    {
        TerminalTakeover terminal(pty.slave(), pty.slave());
        const termios during = modesOf(pty.slave());
        EXPECT_FALSE(during.c_lflag & ICANON);
        EXPECT_FALSE(during.c_lflag & ECHO);
        EXPECT_TRUE(during.c_lflag & ISIG);  // Ctrl+C still makes SIGINT
        EXPECT_FALSE(during.c_iflag & ICRNL);
    }
    expectSameModes(modesOf(pty.slave()), before);
    const std::string shown = pty.shown();
    EXPECT_EQ(shown.find("\x1b[?1049h"), 0u) << "alternate screen first";
    EXPECT_NE(shown.find("\x1b[?25l"), std::string::npos) << "cursor hidden";
    const std::string leave = "\x1b[?25h\x1b[?1049l";
    ASSERT_GE(shown.size(), leave.size());
    EXPECT_EQ(shown.substr(shown.size() - leave.size()), leave) << "cursor and main screen back";
}

TEST(TerminalTakeover, WhatWasTypedDuringTheShowIsDropped) {
    PtyPair pty(80, 24);
    {
        TerminalTakeover terminal(pty.slave(), pty.slave());
        pty.type("rm -rf x\n");
        pty.shown();  // let it arrive
    }
    const int flags = fcntl(pty.slave(), F_GETFL);
    fcntl(pty.slave(), F_SETFL, flags | O_NONBLOCK);
    char byte;
    EXPECT_EQ(read(pty.slave(), &byte, 1), -1) << "a typed line reached the next reader";
    fcntl(pty.slave(), F_SETFL, flags);
}

// A signal ignored when the show starts stays ignored; these tests need them at their default,
// which a test run started in the background would not give.
void defaultStopSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
}

// Runs `body` in a child process; its wait status.
template <typename Body>
int inChild(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(TerminalTakeover, StopSignalsAskTheShowToStop) {
    for (const auto& [signal, request] :
         {std::pair{SIGINT, StopRequest::interrupt}, std::pair{SIGTERM, StopRequest::terminate},
          std::pair{SIGHUP, StopRequest::hangUp}}) {
        PtyPair pty(80, 24);
        const int status = inChild([&, signal = signal, request = request] {
            defaultStopSignals();
            installStopSignals(StopPolicy::recording);
            const StopAnswerer answerer;
            TerminalTakeover terminal(pty.slave(), pty.slave());
            const bool none = terminal.stopRequest() == StopRequest::none;
            std::raise(signal);
            _exit(none && terminal.stopRequest() == request ? 0 : 1);
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal << ": " << status;
    }
}

TEST(TerminalTakeover, ACrashGivesTheTerminalBackFirst) {
    PtyPair pty(80, 24);
    const termios before = modesOf(pty.slave());
    const int status = inChild([&] {
        TerminalTakeover terminal(pty.slave(), pty.slave());
        std::abort();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    expectSameModes(modesOf(pty.slave()), before);
    EXPECT_NE(pty.shown().find("\x1b[?1049l"), std::string::npos);
}

// A show that does not answer: the second signal gives the terminal back at once, and the
// process ends as its policy says.
TEST(TerminalTakeover, ASecondStopSignalGivesBackAndEndsAtOnce) {
    for (const StopPolicy policy : {StopPolicy::viewer, StopPolicy::recording}) {
        PtyPair pty(80, 24);
        const termios before = modesOf(pty.slave());
        const int status = inChild([&] {
            defaultStopSignals();
            installStopSignals(policy);
            const StopAnswerer answerer;
            TerminalTakeover terminal(pty.slave(), pty.slave());
            std::raise(SIGTERM);  // the show would stop at its next frame; it never gets there
            std::raise(SIGTERM);
        });
        if (policy == StopPolicy::viewer)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        expectSameModes(modesOf(pty.slave()), before);
        EXPECT_NE(pty.shown().find("\x1b[?1049l"), std::string::npos);
    }
}

TEST(TerminalTakeover, SendsTheTerminalsOwnSequences) {
    ScreenModes modes;
    modes.enter = "<enter>";
    modes.leave = "<leave>";
    for (const bool midSequence : {false, true}) {
        PtyPair pty(80, 24);
        TerminalTakeover terminal(pty.slave(), pty.slave(), modes);
        terminal.giveBack(midSequence);
        // A sequence the last picture may have stopped inside is cancelled (CAN) first.
        EXPECT_EQ(pty.shown(), midSequence ? "<enter>\x18<leave>" : "<enter><leave>");
    }
}

TEST(TerminalTakeover, NeverWaitsLongForATerminalThatTakesNothing) {
    PtyPair pty(80, 24);
    TerminalTakeover terminal(pty.slave(), pty.slave());
    pty.shown();
    pty.hold(true);
    const std::string picture(1 << 20, 'x');
    std::size_t written = 0;
    int error = 0;
    for (int i = 0; i < 1000; ++i) written += terminal.writeSome(picture, error);
    EXPECT_EQ(error, 0);
    EXPECT_LT(written, picture.size()) << "the terminal's buffer is smaller than a megabyte";
    const auto start = std::chrono::steady_clock::now();
    terminal.giveBack();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(3 * giveBackWaitMs)) << "a bounded wait";
    pty.hold(false);
}

TEST(TerminalTakeover, GivingBackReadsEveryAnswerTheTerminalOwes) {
    // A terminal far away: its answers come a tenth of a second late.
    PtyPair pty(
        80, 24,
        [reports = StatusReports{}](const std::string& shown, const std::string& read) mutable {
            usleep(100'000);
            return reports(shown, read);
        });
    {
        TerminalTakeover terminal(pty.slave(), pty.slave());
        terminal.useStatusReports(true);
        int error = 0;
        for (int i = 0; i < 3; ++i) {
            terminal.writeSome("\x1b[5n", error);
            terminal.reportRequested();
        }
    }
    usleep(100'000);
    const int flags = fcntl(pty.slave(), F_GETFL);
    fcntl(pty.slave(), F_SETFL, flags | O_NONBLOCK);
    char byte;
    EXPECT_EQ(read(pty.slave(), &byte, 1), -1) << "an answer is left for the shell";
    fcntl(pty.slave(), F_SETFL, flags);
}

// Job control, in a child whose controlling terminal the pty is: while another process group
// of its session holds the foreground (the shell, after a wrapper stopped), the show gives the
// screen back and neither draws nor touches the modes; in the foreground again it takes the
// terminal, and says to redraw, once.
TEST(TerminalTakeover, InTheBackgroundItGivesTheScreenBackAndTakesItAgainInTheForeground) {
    const int status = inChild([&] {
        setsid();
        PtyPair pty(80, 24);
        if (ioctl(pty.slave(), TIOCSCTTY, 0) != 0) _exit(100);
        const pid_t shell = fork();
        if (shell == 0) {
            setpgid(0, 0);
            pause();
            _exit(0);
        }
        setpgid(shell, shell);
        int failures = 0;
        {
            TerminalTakeover terminal(pty.slave(), pty.slave());
            const termios taken = modesOf(pty.slave());
            bool redrawAll = false;
            failures += !terminal.readyToDraw(redrawAll) || redrawAll;
            // From here on a mode change from the background must not stop this child.
            std::signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(pty.slave(), shell);
            const std::size_t before = pty.shown().size();
            failures += terminal.readyToDraw(redrawAll);
            const std::string left = pty.shown().substr(before);
            failures += left.find("\x1b[?1049l") == std::string::npos;  // the screen given back
            termios now = modesOf(pty.slave());
            failures += now.c_lflag != taken.c_lflag;  // the modes left to the shell
            failures += terminal.readyToDraw(redrawAll);
            tcsetpgrp(pty.slave(), getpgrp());
            failures += !terminal.readyToDraw(redrawAll) || !redrawAll;
            failures += !terminal.readyToDraw(redrawAll) || redrawAll;  // once
            failures += pty.shown().substr(before).find("\x1b[?1049h") == std::string::npos;
        }
        kill(shell, SIGKILL);
        waitpid(shell, nullptr, 0);
        _exit(failures);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status));
}

TEST(TerminalTakeover, ResizesAreNoticedOnce) {
    PtyPair pty(80, 24);
    TerminalTakeover terminal(pty.slave(), pty.slave());
    EXPECT_FALSE(terminal.takeResize());
    std::raise(SIGWINCH);
    EXPECT_TRUE(terminal.takeResize());
    EXPECT_FALSE(terminal.takeResize());
}

}  // namespace
}  // namespace title1
