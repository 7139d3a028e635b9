#include "platform/foundation/FileLock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

namespace platform
{

namespace
{

// Signals that came while the program ran: the wait of the save as it ends gives up when the count moves.
std::atomic<unsigned> signalsArrived{0};
// The program is ending: the other waits give up.
std::atomic<bool> ending{false};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "set in a signal handler");

} // namespace

FileLock::FileLock(const std::filesystem::path& lockFile, double patienceSeconds, Links links, WhileEnding whileEnding)
{
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    FileDescriptor file(::open(lockFile.c_str(), flags, 0600));
    if (!file.valid())
        return;
    const unsigned signals = signalsArrived.load();
    // Whether the program's end (or, for the save as it ends, a signal during its wait) ends the wait now.
    const auto giveUp = [&] {
        return whileEnding == WhileEnding::GiveUp ? ending.load() : signalsArrived.load() != signals;
    };
    const auto deadline =
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(patienceSeconds));
    for (;;) {
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            fd = std::move(file);
            outcome_ = Outcome::Held;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return; // cannot be locked here
        if (giveUp()) {
            outcome_ = Outcome::Ending;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome_ = Outcome::TooLong;
            return;
        }
        const timespec step{0, 1000000};
        ::nanosleep(&step, nullptr); // a signal ends the step early
    }
}

void FileLock::programEnding() noexcept
{
    ending.store(true);
}

void FileLock::signalArrived() noexcept
{
    ending.store(true);
    signalsArrived.fetch_add(1);
}

bool FileLock::isProgramEnding() noexcept
{
    return ending.load();
}

void FileLock::resetForTesting() noexcept
{
    ending.store(false);
}

} // namespace platform
