// The stop signals' owner as a table of cases, each in a child process of its own: how each
// policy ends on a first and a second signal, with and without a show that answers, and the
// stop actions run once, in order, before the end.
#include "process/stop_signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

namespace title1 {
namespace {

int pipeToParent = -1;

// Async-signal-safe: tells the parent its stage.
template <int stage>
void record() {
    const char digit = static_cast<char>('0' + stage);
    [[maybe_unused]] const ssize_t written = write(pipeToParent, &digit, 1);
}

struct Outcome {
    bool exited = false;
    int code = -1;        // exit status when exited
    int signal = 0;       // the signal that ended it otherwise
    std::string actions;  // the stages run, in order
};

// Runs `body` in a child with the stop signals installed and all three actions set.
template <typename Body>
Outcome inChild(StopPolicy policy, Body body) {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        pipeToParent = ends[1];
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT's default action would leave one
        for (int signal : stopSignals()) std::signal(signal, SIG_DFL);
        installStopSignals(policy);
        setStopAction(StopStage::removeTemporaries, record<2>);
        setStopAction(StopStage::giveTerminalBack, record<0>);
        setStopAction(StopStage::endChildren, record<1>);
        body();
        _exit(77);
    }
    close(ends[1]);
    Outcome outcome;
    char buffer[16];
    ssize_t count;
    while ((count = read(ends[0], buffer, sizeof buffer)) > 0)
        outcome.actions.append(buffer, count);
    close(ends[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    outcome.exited = WIFEXITED(status);
    outcome.code = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
}

struct Case {
    const char* name;
    StopPolicy policy;
    bool answered;  // a show answers stops
    int signal;
    int count;  // how many times it is sent
    // How it ends: with exit status `code` (the show's own, 77, when the stop only asked) or
    // by `endSignal`; the actions run.
    int code;
    int endSignal;
    const char* actions;
};

class StopSignals : public ::testing::TestWithParam<Case> {};

TEST_P(StopSignals, EndAsThePolicySays) {
    const Case c = GetParam();
    const Outcome outcome = inChild(c.policy, [&] {
        const StopAnswerer* answerer = c.answered ? new StopAnswerer : nullptr;
        for (int i = 0; i < c.count; ++i) raise(c.signal);
        // A show that answers sees the stop and ends the ordinary way.
        if (stopSignalCaught() != c.signal) _exit(99);
        delete answerer;
    });
    if (c.endSignal != 0) {
        EXPECT_EQ(outcome.signal, c.endSignal) << c.name;
    } else {
        EXPECT_TRUE(outcome.exited) << c.name;
        EXPECT_EQ(outcome.code, c.code) << c.name;
    }
    EXPECT_EQ(outcome.actions, c.actions) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopSignals,
    ::testing::Values(
        // Nothing answers: the first signal acts at once.
        Case{"viewer_sigint", StopPolicy::viewer, false, SIGINT, 1, 0, 0, "012"},
        Case{"viewer_sigterm", StopPolicy::viewer, false, SIGTERM, 1, 0, 0, "012"},
        Case{"viewer_sighup", StopPolicy::viewer, false, SIGHUP, 1, 0, SIGHUP, "012"},
        Case{"recording_sigint", StopPolicy::recording, false, SIGINT, 1, 0, SIGINT, "012"},
        Case{"recording_sigterm", StopPolicy::recording, false, SIGTERM, 1, 0, SIGTERM, "012"},
        // A show answers: the first only asks, a second acts at once.
        Case{"answered_once", StopPolicy::recording, true, SIGTERM, 1, 77, 0, ""},
        Case{"answered_twice_recording", StopPolicy::recording, true, SIGTERM, 2, 0, SIGTERM,
             "012"},
        Case{"answered_twice_viewer", StopPolicy::viewer, true, SIGINT, 2, 0, 0, "012"},
        Case{"answered_twice_hangup", StopPolicy::viewer, true, SIGHUP, 2, 0, SIGHUP, "012"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StopSignals, AnAnsweredStopEndsAsThePolicySaysWhenTheProgramIsDone) {
    for (const auto& [policy, signal, exited, end] :
         {std::tuple{StopPolicy::viewer, SIGTERM, true, 0},
          std::tuple{StopPolicy::viewer, SIGHUP, false, SIGHUP},
          std::tuple{StopPolicy::recording, SIGINT, false, SIGINT}}) {
        const Outcome outcome = inChild(policy, [signal = signal] {
            {
                const StopAnswerer answerer;
                raise(signal);
            }
            setStopAction(StopStage::endChildren, nullptr);  // already ended, the ordinary way
            endByStopSignal();
        });
        EXPECT_EQ(outcome.exited, exited) << signal;
        EXPECT_EQ(exited ? outcome.code : outcome.signal, end) << signal;
        EXPECT_EQ(outcome.actions, "02") << "the actions still set, once";
    }
}

// Every signal whose default action ends the process: caught while a show answers, it gives back
// and removes as a stop does, then ends the process by itself; only SIGINT and SIGTERM end a
// viewer with status 0. Nothing else, SIGQUIT's core included, is left to the default action.
TEST(StopSignals, EveryTerminatingSignalRunsTheActionsAndEndsByItself) {
    for (const StopPolicy policy : {StopPolicy::viewer, StopPolicy::recording}) {
        for (int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
                           SIGINT, SIGTERM, SIGHUP}) {
            const Outcome outcome = inChild(policy, [signal] {
                {
                    const StopAnswerer answerer;
                    raise(signal);
                    if (stopSignalCaught() != signal) _exit(99);  // it only asked
                }
                endByStopSignal();
            });
            const bool quiet = policy == StopPolicy::viewer && stopEndsViewerQuietly(signal);
            EXPECT_EQ(outcome.exited, quiet) << strsignal(signal);
            EXPECT_EQ(quiet ? outcome.code : outcome.signal, quiet ? 0 : signal)
                << strsignal(signal);
            EXPECT_EQ(outcome.actions, "012") << strsignal(signal);
        }
    }
}

TEST(StopSignals, AnEndThatIsNoSignalRunsTheActionsAndEndsWithItsStatus) {
    const Outcome outcome = inChild(StopPolicy::recording, [] {
        setStopAction(StopStage::giveTerminalBack, nullptr);  // given back the ordinary way
        endNowWithStatus(1);
    });
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.actions, "12");
}

TEST(StopSignals, ASignalIgnoredBeforeStaysIgnored) {
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        installStopSignals(StopPolicy::recording);
        raise(SIGHUP);
        _exit(stopSignalCaught() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace title1
