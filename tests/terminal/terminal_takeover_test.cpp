// Taking a terminal over and giving it back, on a pseudo-terminal: the modes come back exactly,
// typed bytes never outlive the show, signals ask the show to stop, a crash still gives back.
#include "hosts/terminal/terminal_takeover.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <csignal>
#include <cstdlib>

#include "tests/terminal/pty_pair.h"

namespace title1 {
namespace {

using testing::PtyPair;

// Runs TerminalTakeover on the slave side of a pseudo-terminal and looks at it from both ends: the
// modes through tcgetattr, and the bytes sent through what the pty's reader has collected. Each
// give-back is checked against modes saved before the takeover or against the closing escape
// sequences. Endings that would kill the test itself, a crash and a second stop signal, happen in
// a forked child while the parent keeps the pty open and inspects it afterwards. Signals are
// raised in the process itself, so their dispositions matter to the tests that follow.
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
    // The control characters also hold VMIN and VTIME, which decide how a raw read waits.
    for (std::size_t i = 0; i < NCCS; ++i) EXPECT_EQ(a.c_cc[i], b.c_cc[i]) << "c_cc " << i;
    EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
    EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
}

TEST(TerminalTakeover, RawWhileTakenAndExactlyAsBeforeAfterwards) {
    PtyPair pty(80, 24);
    const termios before = modesOf(pty.slave());
    {
        // The inner scope ends the takeover, so its destructor does the giving back that is
        // checked below.
        TerminalTakeover terminal(pty.slave(), pty.slave());
        const termios during = modesOf(pty.slave());
        EXPECT_FALSE(during.c_lflag & ICANON);
        EXPECT_FALSE(during.c_lflag & ECHO);
        EXPECT_TRUE(during.c_lflag & ISIG);  // Ctrl+C still makes SIGINT
        // With ICRNL off, Enter arrives as \r instead of being turned into \n.
        EXPECT_FALSE(during.c_iflag & ICRNL);
    }
    expectSameModes(modesOf(pty.slave()), before);
    const std::string shown = pty.shown();
    EXPECT_EQ(shown.find("\x1b[?1049h"), 0u) << "alternate screen first";
    EXPECT_NE(shown.find("\x1b[?25l"), std::string::npos) << "cursor hidden";
    // The cursor is shown before the main screen returns, and nothing may follow these two
    // sequences.
    const std::string leave = "\x1b[?25h\x1b[?1049l";
    ASSERT_GE(shown.size(), leave.size());
    EXPECT_EQ(shown.substr(shown.size() - leave.size()), leave) << "cursor and main screen back";
}

TEST(TerminalTakeover, WhatWasTypedDuringTheShowIsDropped) {
    PtyPair pty(80, 24);
    {
        TerminalTakeover terminal(pty.slave(), pty.slave());
        // The newline matters: back in line mode, a finished line is what a shell would read and
        // run.
        pty.type("rm -rf x\n");
        pty.shown();  // let it arrive
    }
    const int flags = fcntl(pty.slave(), F_GETFL);
    // With an empty queue a blocking read would hang the test; now it returns -1 at once.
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

TEST(TerminalTakeover, StopSignalsAskTheShowToStopAndAreHandedBackAfterwards) {
    PtyPair pty(80, 24);
    defaultStopSignals();
    for (const auto& [signal, request] :
         {std::pair{SIGINT, StopRequest::interrupt}, std::pair{SIGTERM, StopRequest::terminate},
          std::pair{SIGHUP, StopRequest::hangUp}}) {
        TerminalTakeover terminal(pty.slave(), pty.slave());
        EXPECT_EQ(terminal.stopRequest(), StopRequest::none);
        // raise returns only after the handler has run in this thread, so the request can be
        // checked straight away.
        std::raise(signal);
        EXPECT_EQ(terminal.stopRequest(), request) << signal;
        terminal.giveBack();
        struct sigaction after {};
        // A null new action only queries the current one.
        sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL) << signal;
    }
}

TEST(TerminalTakeover, ACrashGivesTheTerminalBackFirst) {
    PtyPair pty(80, 24);
    const termios before = modesOf(pty.slave());
    // The child gets only the forking thread. The pty's reader stays in the parent and goes on
    // taking what the child writes.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TerminalTakeover terminal(pty.slave(), pty.slave());
        // abort runs no destructors, so the give-back cannot come from the takeover going out of
        // scope.
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must still die of SIGABRT, so that whoever waits for it sees the crash.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    expectSameModes(modesOf(pty.slave()), before);
    EXPECT_NE(pty.shown().find("\x1b[?1049l"), std::string::npos);
}

TEST(TerminalTakeover, ASecondStopSignalGivesBackAndExitsAtOnce) {
    PtyPair pty(80, 24);
    const termios before = modesOf(pty.slave());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        defaultStopSignals();
        TerminalTakeover terminal(pty.slave(), pty.slave());
        std::raise(SIGTERM);  // the show would stop at its next frame; it never gets there
        std::raise(SIGTERM);
        // Reached only if the second signal did not end the process; 99 tells that apart from the
        // expected 0.
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    expectSameModes(modesOf(pty.slave()), before);
    EXPECT_NE(pty.shown().find("\x1b[?1049l"), std::string::npos);
}

TEST(TerminalTakeover, ResizesAreNoticedOnce) {
    PtyPair pty(80, 24);
    TerminalTakeover terminal(pty.slave(), pty.slave());
    EXPECT_FALSE(terminal.takeResize());
    std::raise(SIGWINCH);
    // Asking also clears the notice, so one resize causes one redraw.
    EXPECT_TRUE(terminal.takeResize());
    EXPECT_FALSE(terminal.takeResize());
}

}  // namespace
}  // namespace title1
