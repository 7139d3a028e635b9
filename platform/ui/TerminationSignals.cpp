#include "platform/ui/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform::ui
{

namespace
{

std::atomic<bool> takingSignals{false};
// Who is told of a signal: empty until the run takes them over (a signal then ends the program).
std::mutex handlerMutex;
std::function<void(int)> signalHandler;
sigset_t takenSignals;

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t signalsToTake()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    struct sigaction hangUp {
    };
    if (::sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_IGN)
        sigaddset(&set, SIGHUP);
    return set;
}

// A program started from this one (JUCE asks the desktop's settings through a child process) gets the usual mask:
// the block is lifted in the child as it is forked (posix_spawn runs no fork handlers: its callers set the mask).
extern "C" void liftTheBlockInTheChild()
{
    if (takingSignals.load())
        ::pthread_sigmask(SIG_UNBLOCK, &takenSignals, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals()
{
    if (takingSignals.exchange(true))
        return;
    static const bool forkHandler = ::pthread_atfork(nullptr, nullptr, liftTheBlockInTheChild) == 0;
    (void)forkHandler;
    takenSignals = signalsToTake();
    if (::pthread_sigmask(SIG_BLOCK, &takenSignals, nullptr) == 0) {
        signals = ::signalfd(-1, &takenSignals, SFD_CLOEXEC | SFD_NONBLOCK);
        stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    }
    if (signals < 0 || stop < 0) {
        // No way to take them: they stay as they were, and the run puts its handlers in place as without an object.
        ::pthread_sigmask(SIG_UNBLOCK, &takenSignals, nullptr);
        if (signals >= 0)
            ::close(signals);
        if (stop >= 0)
            ::close(stop);
        signals = stop = -1;
        takingSignals.store(false);
        return;
    }
    owner = true;
    taker = std::thread([this] { take(); });
}

TerminationSignals::~TerminationSignals()
{
    if (!owner)
        return;
    [[maybe_unused]] const ssize_t written = ::eventfd_write(stop, 1);
    taker.join();
    {
        std::lock_guard<std::mutex> lock(handlerMutex);
        signalHandler = nullptr;
    }
    // In this order, so that none falls between the two: the default actions first, then the mask lifted.
    struct sigaction byDefault {
    };
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (const int signal : kTerminationSignals)
        if (sigismember(&takenSignals, signal) == 1)
            ::sigaction(signal, &byDefault, nullptr);
    ::pthread_sigmask(SIG_UNBLOCK, &takenSignals, nullptr);
    ::close(signals);
    ::close(stop);
    takingSignals.store(false);
}

bool TerminationSignals::taken()
{
    return takingSignals.load();
}

void TerminationSignals::handOver(std::function<void(int)> onSignal)
{
    std::lock_guard<std::mutex> lock(handlerMutex);
    signalHandler = std::move(onSignal);
}

void TerminationSignals::take()
{
    for (;;) {
        pollfd waits[2] = {{signals, POLLIN, 0}, {stop, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if ((waits[1].revents & POLLIN) != 0)
            return;
        signalfd_siginfo info{};
        while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            const int signal = static_cast<int>(info.ssi_signo);
            // Held while the program ends, so that a hand-over waits for that rather than launching meanwhile.
            std::lock_guard<std::mutex> lock(handlerMutex);
            if (!signalHandler)
                ::_exit(128 + signal);
            signalHandler(signal);
        }
    }
}

} // namespace platform::ui
