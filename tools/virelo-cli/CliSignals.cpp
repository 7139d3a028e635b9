#include "tools/virelo-cli/CliSignals.h"

#include "tools/virelo-cli/CliOptions.h"

#include "platform/foundation/FileLock.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "written in a signal handler");
// The wake-up pipe, made once and kept to the end of the process (both ends non-blocking: a full pipe is awake).
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};

void writeWakeUp()
{
    const int fd = wakeWrite.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

extern "C" void onSignal(int signal)
{
    const int savedErrno = errno;
    receivedSignal.store(signal);
    writeWakeUp(); // write() is async-signal-safe
    // A wait for another program's lock (a settings write as the run saves, the watch socket's turn as it starts)
    // gives up.
    platform::FileLock::signalArrived();
    errno = savedErrno;
}

// SIGHUP as the program found it: ignored (nohup) it stays so, since whoever started the program asked for it to
// outlive its terminal.
std::atomic<bool> hangUpIgnored{false};

void setHandler(void (*handler)(int))
{
    struct sigaction action {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (!hangUpIgnored.load())
        sigaction(SIGHUP, &action, nullptr);
}

} // namespace

void installCliSignalHandlers()
{
    if (wakeRead.load() < 0) {
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeRead.store(fds[0]);
            wakeWrite.store(fds[1]);
        }
    }
    struct sigaction hangUp {
    };
    if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler == SIG_IGN)
        hangUpIgnored.store(true);
    setHandler(onSignal);
}

int cliWakeUpFd()
{
    return wakeRead.load();
}

void cliWakeUp()
{
    writeWakeUp();
}

int cliReceivedSignal()
{
    return receivedSignal.load();
}

int cliExitStatusAfterSignals(int status)
{
    // In this order, so that no signal falls between the two: one that came before is in the flag, one that comes
    // after ends the program by itself.
    setHandler(SIG_DFL);
    const int signal = receivedSignal.load();
    if (signal != 0 && status == kExitPlayedToEnd)
        return 128 + signal;
    return status;
}
