// The real command-line player while another process keeps the watch socket's lock file (<socket>.lock, through
// which players take turns at the socket) for the whole run: the run plays at once, waits a bounded time for its turn
// meanwhile, says in one line that it does not serve the socket, and plays and ends as it would; a signal that comes
// while it waits ends the run at once with 128 plus its number. The other process is this test, which takes the lock
// before the run starts. Songs are made by sox and played into ALSA's `file` plugin.
#include "tests/support/LibraryFixtures.h"
#include "tests/support/LockFiles.h"
#include "tests/support/ParamName.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include "platform/watchlink/WatchKitServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace cliwatchlock
{

namespace fs = std::filesystem;

using clitest::CliResult;
using clitest::CliWorld;

fs::path socketFile(const CliWorld& world)
{
    return world.file("runtime") / "virelo" / "watch.sock";
}

fs::path lockFile(const CliWorld& world)
{
    fs::path lock = socketFile(world);
    lock += ".lock";
    return lock;
}

/// Holds the watch socket's lock of the world (in the private folder the player makes), as a process that keeps it,
/// until it goes.
testsupport::HeldLockFile holdSocketLock(const CliWorld& world)
{
    const fs::path folder = socketFile(world).parent_path();
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    return testsupport::HeldLockFile(lockFile(world));
}

/// True while the command-line player of that process has the file open (it does while it waits for its turn).
bool playerOpens(pid_t pid, const fs::path& file)
{
    return testsupport::programOpens(pid, VIRELO_CLI_PATH, file);
}

/// The lines of the run's errors that are about the watch.
std::vector<std::string> watchLines(const CliResult& result)
{
    return clitest::errorLinesWith(result, "watch");
}

// The lock stays held for the whole run: the turn does not come within its bound, the run says so in one line naming
// the lock file, leaves the socket alone and plays the song to its end.
TEST(CliWatchLockCrosscheck, ARunWhoseTurnAtTheWatchSocketDoesNotComePlaysWithoutServingIt)
{
    CliWorld world;
    clitest::makeAlbumTone(world, 1.0);
    const testsupport::HeldLockFile other = holdSocketLock(world);
    ASSERT_TRUE(other.isHeld());

    const pid_t run = world.start(CliWorld::playArgs({"Album/a1.wav"}));
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(90));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "playing Album/a1.wav (44.1 kHz)\n");
    const std::vector<std::string> said = watchLines(result);
    ASSERT_EQ(said.size(), 1u) << result.err;
    EXPECT_EQ(said[0], "virelo-cli: the watch bridge is not served: another process has held " +
                           lockFile(world).string() + " for 5 s")
        << result.err;
    EXPECT_FALSE(fs::exists(socketFile(world))) << "the socket was made without the turn";
    EXPECT_FALSE(world.captured().empty()) << "the song played";
}

// The turn at the socket never holds up the music: by the time the run waits for its turn, it has said that the song
// plays.
TEST(CliWatchLockCrosscheck, TheSongPlaysBeforeTheRunWaitsForItsTurnAtTheWatchSocket)
{
    CliWorld world;
    clitest::makeAlbumTone(world, 30.0);
    const testsupport::HeldLockFile other = holdSocketLock(world);
    ASSERT_TRUE(other.isHeld());

    const pid_t run = world.start({"play", "--device", testsupport::kCapturePcm, "--speed", "1", "Album/a1.wav"});
    const bool waiting =
        librarytest::waitFor([&] { return playerOpens(run, lockFile(world)); }, std::chrono::seconds(60));
    const std::string saidThen = clitest::readText(world.file("out.txt"));
    kill(run, SIGTERM);
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(60));
    ASSERT_TRUE(waiting) << "the run never waited for its turn\n" << result.err;
    EXPECT_EQ(saidThen, "playing Album/a1.wav (44.1 kHz)\n") << "the song waited for the turn at the socket";
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
    EXPECT_FALSE(fs::exists(socketFile(world))) << "the socket was made without the turn";
}

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliWatchLockSignalCrosscheck : public ::testing::TestWithParam<SignalCase>
{
};

// A signal comes while the run waits for its turn at the socket: the wait ends at once (saying that the socket is not
// served as the program ends), and the run ends as the signal ends it, long before the other process lets the lock go.
TEST_P(CliWatchLockSignalCrosscheck, ASignalWhileTheRunWaitsForItsTurnAtTheWatchSocketEndsTheRun)
{
    const SignalCase& c = GetParam();
    CliWorld world;
    clitest::makeAlbumTone(world, 30.0);
    const testsupport::HeldLockFile other = holdSocketLock(world);
    ASSERT_TRUE(other.isHeld());

    const pid_t run = world.start({"play", "--device", testsupport::kCapturePcm, "Album/a1.wav"});
    const bool waiting =
        librarytest::waitFor([&] { return playerOpens(run, lockFile(world)); }, std::chrono::seconds(30));
    if (!waiting)
        kill(run, SIGKILL);
    ASSERT_TRUE(waiting) << "the run never waited for its turn\n" << world.waitAtMost(run, std::chrono::seconds(5)).err;
    ASSERT_EQ(kill(run, c.signal), 0);
    const auto signalled = std::chrono::steady_clock::now();
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    ASSERT_EQ(result.status, 128 + c.signal) << result.out << result.err;
    const std::vector<std::string> said = watchLines(result);
    ASSERT_EQ(said.size(), 1u) << result.err;
    EXPECT_EQ(said[0],
              "virelo-cli: the watch bridge is not served: the program is ending while another process holds " +
                  lockFile(world).string())
        << result.err;
    EXPECT_LT(seconds, watchkit::WatchKitServer::kTurnWaitSeconds * 2) << result.err;
    EXPECT_FALSE(fs::exists(socketFile(world)));
}

INSTANTIATE_TEST_SUITE_P(Signals, CliWatchLockSignalCrosscheck,
                         ::testing::Values(SignalCase{"Sigint", SIGINT}, SignalCase{"Sigterm", SIGTERM}),
                         testsupport::byName);

} // namespace cliwatchlock
