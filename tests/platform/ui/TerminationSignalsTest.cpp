// SIGINT, SIGTERM and SIGHUP taken from a window program's first instructions: until the run takes them over, one
// ends the program at once with 128 plus its number; from then on the run is told of each, and a handler that a
// library puts in place meanwhile never runs; SIGHUP ignored at the start (nohup) stays ignored; once the object is
// gone, a signal ends the program by itself. Each case runs in a child process, which signals itself as kill(1)
// does: the process, not one of its threads.
#include "platform/ui/TerminationSignals.h"

#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using platform::ui::TerminationSignals;

/// How a child process ended.
struct SignalledChildEnd {
    bool exited = false;
    int status = -1; ///< its exit status
    int signal = 0;  ///< the signal that ended it
};

/// Runs `body` in a child process, whose exit status is what it returns; it is killed after 20 s.
SignalledChildEnd inSignalledChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);
        ::_exit(body());
    }
    SignalledChildEnd end;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return end;
    end.exited = WIFEXITED(status);
    end.status = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

/// Waits up to 10 s for `condition` (the signals are taken on a thread of their own).
bool toldWithin10s(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::atomic<int> toldSignal{0};

extern "C" void libraryHandler(int)
{
    ::_exit(99);
}

struct TakenSignalCase {
    const char* name;
    int signal;
};

void PrintTo(const TakenSignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class TerminationSignalsTest : public ::testing::TestWithParam<TakenSignalCase>
{
};

// Before the run takes them over nothing is kept yet: the program ends at once, by its own exit.
TEST_P(TerminationSignalsTest, BeforeTheHandOverASignalEndsTheProgramWithItsStatus)
{
    const int signal = GetParam().signal;
    const SignalledChildEnd end = inSignalledChild([signal] {
        const TerminationSignals signals;
        ::kill(::getpid(), signal);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        return 0;
    });
    ASSERT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.status, 128 + signal);
}

// Taken over, a signal is told to the run, also after a library put a handler of its own in place (as JUCE's message
// manager does for SIGINT), which never runs.
TEST_P(TerminationSignalsTest, AfterTheHandOverTheRunIsToldAndNoOtherHandlerRuns)
{
    const int signal = GetParam().signal;
    const SignalledChildEnd end = inSignalledChild([signal] {
        const TerminationSignals signals;
        if (!TerminationSignals::taken())
            return 98;
        TerminationSignals::handOver([](int taken) { toldSignal.store(taken); });
        struct sigaction library {
        };
        library.sa_handler = libraryHandler;
        sigemptyset(&library.sa_mask);
        ::sigaction(signal, &library, nullptr);
        ::kill(::getpid(), signal);
        return toldWithin10s([] { return toldSignal.load() != 0; }) ? toldSignal.load() : 0;
    });
    ASSERT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.status, signal) << "99: the library's handler ran; 98: the signals were not taken";
}

// Once the object is gone (the program's status is decided), the default action is back: the signal ends the
// program by itself.
TEST_P(TerminationSignalsTest, OnceTheObjectIsGoneASignalEndsTheProgramByItself)
{
    const int signal = GetParam().signal;
    const SignalledChildEnd end = inSignalledChild([signal] {
        {
            const TerminationSignals signals;
            TerminationSignals::handOver([](int) {});
        }
        if (TerminationSignals::taken())
            return 3;
        ::kill(::getpid(), signal);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        return 0;
    });
    EXPECT_FALSE(end.exited) << "exited with " << end.status;
    EXPECT_EQ(end.signal, signal);
}

// A child process forked while the signals are taken (JUCE asks the desktop's settings through one) starts with
// none of them blocked, as programs started from a shell do.
TEST_P(TerminationSignalsTest, AProgramForkedMeanwhileHasTheSignalUnblocked)
{
    const int signal = GetParam().signal;
    const SignalledChildEnd end = inSignalledChild([signal] {
        const TerminationSignals signals;
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            sigset_t mask;
            ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            ::_exit(sigismember(&mask, signal) == 1 ? 1 : 0);
        }
        int status = 0;
        if (grandchild < 0 || ::waitpid(grandchild, &status, 0) != grandchild || !WIFEXITED(status))
            return 2;
        return WEXITSTATUS(status);
    });
    ASSERT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.status, 0) << "1: blocked in the forked program";
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalsTest,
                         ::testing::Values(TakenSignalCase{"SIGINT", SIGINT}, TakenSignalCase{"SIGTERM", SIGTERM},
                                           TakenSignalCase{"SIGHUP", SIGHUP}),
                         testsupport::byName);

// Started with SIGHUP ignored (nohup), the program leaves it so: a hang-up neither ends it nor is told, before the
// hand-over, after it, and once the object is gone.
TEST(TerminationSignalsHangUp, AHangUpIgnoredAtTheStartStaysIgnored)
{
    const SignalledChildEnd end = inSignalledChild([] {
        ::signal(SIGHUP, SIG_IGN);
        {
            const TerminationSignals signals;
            ::kill(::getpid(), SIGHUP);
            TerminationSignals::handOver([](int taken) { toldSignal.store(taken); });
            ::kill(::getpid(), SIGHUP);
            // A signal that is taken comes after the hang-ups: once it is told, they would have been too.
            ::kill(::getpid(), SIGTERM);
            if (!toldWithin10s([] { return toldSignal.load() != 0; }))
                return 2;
            if (toldSignal.load() != SIGTERM)
                return 3;
        }
        struct sigaction after {
        };
        ::sigaction(SIGHUP, nullptr, &after);
        if (after.sa_handler != SIG_IGN)
            return 4;
        ::kill(::getpid(), SIGHUP);
        return 0;
    });
    ASSERT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.status, 0);
}

} // namespace
