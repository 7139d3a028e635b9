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

// Signals that came while the program ran: a wait gives up when the count moves.
std::atomic<unsigned> signalsArrived{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "counted in a signal handler");

} // namespace

FileLock::FileLock(const std::filesystem::path& lockFile, double patienceSeconds, Links links)
{
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    FileDescriptor file(::open(lockFile.c_str(), flags, 0600));
    if (!file.valid())
        return;
    const unsigned signals = signalsArrived.load();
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
        if (signalsArrived.load() != signals) {
            outcome_ = Outcome::SignalCame;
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

void FileLock::signalArrived() noexcept
{
    signalsArrived.fetch_add(1);
}

} // namespace platform
