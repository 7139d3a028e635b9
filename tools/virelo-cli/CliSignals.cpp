#include "tools/virelo-cli/CliSignals.h"

#include "tools/virelo-cli/CliOptions.h"

#include <atomic>
#include <csignal>

namespace
{

std::atomic<int> receivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "written in a signal handler");

extern "C" void onSignal(int signal)
{
    receivedSignal.store(signal);
}

void setHandler(void (*handler)(int))
{
    struct sigaction action {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

void installCliSignalHandlers()
{
    setHandler(onSignal);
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
