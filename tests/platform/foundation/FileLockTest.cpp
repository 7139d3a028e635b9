// The bounded lock on a lock file: taken at once when free, given up after its patience while another process holds
// it, given up at once once the program is ending (but for the save as it ends, which a signal during its wait ends),
// and unavailable where the lock file cannot be made.
// The other process is a forked child that takes the lock and keeps it until it is told to let it go.
#include "platform/foundation/FileLock.h"

#include "tests/support/LibraryFixtures.h"
#include "tests/support/LockFiles.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform
{
// Outcomes by name in failure messages.
void PrintTo(FileLock::Outcome outcome, std::ostream* os)
{
    static const char* const names[] = {"Held", "TooLong", "Ending", "Unavailable"};
    *os << names[static_cast<int>(outcome)];
}
} // namespace platform

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace filelocktest
{

namespace fs = std::filesystem;
using platform::FileLock;

using OtherHolder = testsupport::StoppedLockHolder;

/// This process has the file open (a wait for its lock keeps it open).
bool opens(const fs::path& file)
{
    return testsupport::processOpens(::getpid(), file);
}

/// Another open of the file could lock it now.
bool lockableElsewhere(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    const bool lockable = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return lockable;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

extern "C" void countSignal(int)
{
    FileLock::signalArrived();
}

TEST(FileLock, AFreeLockIsTakenAtOnceAndHeldUntilTheObjectGoes)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("shared.lock");
    {
        const FileLock lock(file, 0.0);
        EXPECT_TRUE(lock.isHeld());
        EXPECT_EQ(lock.outcome(), FileLock::Outcome::Held);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(lockableElsewhere(file)) << "not held";
    }
    EXPECT_TRUE(lockableElsewhere(file)) << "still held after the object went";
    EXPECT_TRUE(fs::exists(file)) << "the lock file stays";
}

// The other process keeps the lock: the wait ends after the patience, without the lock; once the other lets it go,
// the next wait gets it.
TEST(FileLock, ALockAnotherProcessHoldsIsGivenUpAfterThePatience)
{
    testsupport::TempDir dir;
    const fs::path file = dir.file("shared.lock");
    OtherHolder other(file);
    ASSERT_TRUE(other.holds());

    constexpr double kPatience = 0.3;
    const auto start = std::chrono::steady_clock::now();
    {
        const FileLock lock(file, kPatience);
        const double waited = secondsSince(start);
        EXPECT_FALSE(lock.isHeld());
        EXPECT_EQ(lock.outcome(), FileLock::Outcome::TooLong);
        EXPECT_GE(waited, kPatience) << "gave up before its patience";
    }
    EXPECT_FALSE(opens(file)) << "a lock given up keeps no descriptor";

    other.release();
    const FileLock later(file, 10.0);
    EXPECT_EQ(later.outcome(), FileLock::Outcome::Held);
}

// How the program's end comes to a wait for a lock that another process keeps.
enum class EndComes {
    Signal,      ///< a signal that ends the program (its handler calls signalArrived)
    EndOfTheRun, ///< the program's own end begins (programEnding: a window closed, a quit)
};
enum class When {
    BeforeTheWait, ///< before the wait starts
    DuringTheWait, ///< while the lock is waited for
};

struct EndingCase {
    const char* name;
    FileLock::WhileEnding whileEnding;
    EndComes comes;
    When when;
    bool endsTheWait; ///< the wait gives up at once (else it waits its whole patience)
};

void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileLockEnding : public ::testing::TestWithParam<EndingCase>
{
};

// Once the program is ending, a wait gives up at once, also one that starts after the end began; but the save as the
// program ends (WhileEnding::Wait) waits its whole patience, unless a signal comes during that wait.
TEST_P(FileLockEnding, AWaitGivesUpAtOnceOnlyWhenTheProgramsEndCallsForIt)
{
    const EndingCase& c = GetParam();
    testsupport::TempDir dir;
    const fs::path file = dir.file("shared.lock");
    OtherHolder other(file);
    ASSERT_TRUE(other.holds());
    struct sigaction counting = {}, before = {};
    counting.sa_handler = countSignal;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &counting, &before), 0);

    // A wait that is to give up at once has a patience no run of the test reaches; one that is not, a short one.
    const double patience = c.endsTheWait ? 60.0 : 0.3;
    std::atomic<bool> done{false};
    FileLock::Outcome outcome = FileLock::Outcome::Held;
    double waited = 0;
    const auto endComes = [&](std::thread* waiter) {
        if (c.comes == EndComes::EndOfTheRun)
            FileLock::programEnding();
        else if (waiter != nullptr)
            ::pthread_kill(waiter->native_handle(), SIGUSR1);
        else
            ::raise(SIGUSR1); // handled before it returns
    };
    if (c.when == When::BeforeTheWait)
        endComes(nullptr);
    std::thread waiter([&] {
        const auto start = std::chrono::steady_clock::now();
        const FileLock lock(file, patience, FileLock::Links::Follow, c.whileEnding);
        waited = secondsSince(start);
        outcome = lock.outcome();
        done = true;
    });
    const bool waiting = librarytest::waitFor([&] { return opens(file) || done.load(); }, std::chrono::seconds(20));
    if (c.when == When::DuringTheWait)
        endComes(&waiter);
    const bool ended = librarytest::waitFor([&] { return done.load(); }, std::chrono::seconds(30));
    if (!ended)
        other.release(); // so that the waiter can be joined
    waiter.join();
    ::sigaction(SIGUSR1, &before, nullptr);
    EXPECT_TRUE(waiting) << "the lock was not waited for";
    ASSERT_TRUE(ended) << "the wait did not end";
    EXPECT_TRUE(FileLock::isProgramEnding()) << "the program's end was forgotten";
    if (c.endsTheWait) {
        EXPECT_EQ(outcome, FileLock::Outcome::Ending);
        EXPECT_LT(waited, patience / 2) << "the end did not end the wait";
    } else {
        EXPECT_EQ(outcome, FileLock::Outcome::TooLong);
        EXPECT_GE(waited, patience) << "gave up before its patience";
    }
}

using WhileEnding = FileLock::WhileEnding;
INSTANTIATE_TEST_SUITE_P(
    Cases, FileLockEnding,
    ::testing::Values(
        EndingCase{"SignalDuringTheWait", WhileEnding::GiveUp, EndComes::Signal, When::DuringTheWait, true},
        EndingCase{"SignalBeforeTheWait", WhileEnding::GiveUp, EndComes::Signal, When::BeforeTheWait, true},
        EndingCase{"EndOfTheRunDuringTheWait", WhileEnding::GiveUp, EndComes::EndOfTheRun, When::DuringTheWait, true},
        EndingCase{"EndOfTheRunBeforeTheWait", WhileEnding::GiveUp, EndComes::EndOfTheRun, When::BeforeTheWait, true},
        EndingCase{"ExitSaveWithASignalDuringItsWait", WhileEnding::Wait, EndComes::Signal, When::DuringTheWait, true},
        EndingCase{"ExitSaveAfterASignal", WhileEnding::Wait, EndComes::Signal, When::BeforeTheWait, false},
        EndingCase{"ExitSaveAsTheRunEnds", WhileEnding::Wait, EndComes::EndOfTheRun, When::BeforeTheWait, false},
        EndingCase{"ExitSaveWhileTheRunEnds", WhileEnding::Wait, EndComes::EndOfTheRun, When::DuringTheWait, false}),
    testsupport::byName);

// Where the lock file cannot be made (its folder is missing), or is a link that may not be followed, nothing is
// waited for: the lock is unavailable. A link that may be followed locks the file it names.
TEST(FileLock, ALockFileThatCannotBeOpenedIsUnavailable)
{
    testsupport::TempDir dir;
    const FileLock missing(dir.file("no-such-folder") / "shared.lock", 10.0);
    EXPECT_FALSE(missing.isHeld());
    EXPECT_EQ(missing.outcome(), FileLock::Outcome::Unavailable);

    const fs::path target = dir.file("target.lock");
    const fs::path link = dir.file("link.lock");
    fs::create_symlink(target, link);
    {
        const FileLock refused(link, 10.0, FileLock::Links::Refuse);
        EXPECT_EQ(refused.outcome(), FileLock::Outcome::Unavailable);
        EXPECT_FALSE(fs::exists(target)) << "the link was followed";
    }
    const FileLock followed(link, 10.0, FileLock::Links::Follow);
    EXPECT_EQ(followed.outcome(), FileLock::Outcome::Held);
    EXPECT_FALSE(lockableElsewhere(target));
}

} // namespace filelocktest
