// The real command-line player while another program, stopped (Ctrl-Z, a debugger), holds the settings' lock file: the
// run plays and ends as it would, with one line saying that the settings could not be saved yet and are kept for a
// later save, each write having waited a bounded time; the save as the run ends waits the bound once more and names
// what it could not save. A signal ends a write's wait at once, and no wait for a lock starts after it but the save's
// as the run ends. The other program is this test, which takes the lock and lets it go when the case says. Songs are
// made by sox and played into ALSA's `file` plugin.
#include "tests/support/LibraryFixtures.h"
#include "tests/support/LockFiles.h"
#include "tests/support/ParamName.h"
#include "tests/tools/virelo-cli/CliRun.h"

#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingRecord.h"
#include "platform/foundation/PropertyValue.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace clisettingslock
{

namespace fs = std::filesystem;

using clitest::CliResult;
using clitest::CliWorld;

fs::path defaultsFile(const CliWorld& world)
{
    return world.file("config") / "virelo" / "defaults.json";
}

fs::path lockFile(const CliWorld& world)
{
    fs::path lock = defaultsFile(world);
    lock += ".lock";
    return lock;
}

/// True while the command-line player of that process has the file open: a settings write has it open from just
/// before it waits for the lock to just after it has written.
bool playerOpens(pid_t pid, const fs::path& file)
{
    return testsupport::programOpens(pid, VIRELO_CLI_PATH, file);
}

/// The lines of the run's errors that are about the settings.
std::vector<std::string> settingsLines(const CliResult& result)
{
    return clitest::errorLinesWith(result, "settings");
}

// The lock stays held for the whole run: every write gives up after its bounded wait, the song plays to its end, and
// one line says that the settings could not be saved, naming the file and the lock; the save as the run ends waits
// the whole bound once more and one more line names what was not saved.
TEST(CliSettingsLockCrosscheck, ARunWhoseSettingsLockStaysHeldPlaysToTheEndAndNamesWhatWasNotSaved)
{
    CliWorld world;
    clitest::makeAlbumTone(world, 1.0);
    const testsupport::HeldLockFile other(lockFile(world));
    ASSERT_TRUE(other.isHeld());

    const pid_t run = world.start(CliWorld::playArgs({"Album/a1.wav"}));
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(120));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "playing Album/a1.wav (44.1 kHz)\n");
    const std::vector<std::string> said = settingsLines(result);
    ASSERT_EQ(said.size(), 2u) << result.err;
    const std::string held = "virelo: cannot save the settings in " + defaultsFile(world).string() +
                             ": another program has held " + lockFile(world).string() + " for 5 s";
    EXPECT_EQ(said[0], held + "; the changes are kept for a later save") << result.err;
    EXPECT_EQ(said[1].rfind(held + "; not saved: ", 0), 0u) << result.err;
    for (const char* change : {"Virelo Settings (", "Current Song Info", "Song Order", "virelo-cli Output Device"})
        EXPECT_NE(said[1].find(change), std::string::npos) << change << " is not named\n" << result.err;
    EXPECT_FALSE(fs::exists(defaultsFile(world))) << "nothing was written without the lock";
    EXPECT_FALSE(world.captured().empty()) << "the song played";
}

/// The song the stored settings name as current (0 when none).
uint64_t storedCurrentSong(const CliWorld& world)
{
    const auto stored = platform::PropertyValue::fromJson(clitest::readText(defaultsFile(world)));
    const platform::PropertyValue* record = stored ? stored->find(VRLSettingRecord::kSettingsKey) : nullptr;
    const platform::PropertyValue* current = record != nullptr ? record->find("Current Song Info") : nullptr;
    return current != nullptr && current->dataIf() != nullptr
               ? VRLSettingController::decodeSongRecord(*current->dataIf()).songID
               : 0;
}

/// When the signal that ends the run comes, relative to the run's writes that meet the held lock.
struct StoppedHolderCase {
    const char* name;
    bool afterAWriteGaveUp; ///< after a write gave up and said so (else while a write waits for the lock)
};

void PrintTo(const StoppedHolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliSettingsLockStoppedHolderCrosscheck : public ::testing::TestWithParam<StoppedHolderCase>
{
};

// A run played a.wav and saved it. The next run plays b.wav while another program, stopped for a while (Ctrl-Z, then
// fg), holds the lock, and SIGTERM ends it: after one of its writes gave up on the lock, or while one waits for it. The
// save as it ends waits the whole bound again, so the holder that goes on a moment later costs nothing: the file names
// b.wav, and nothing is said of changes not saved. A write that gave up said once that the changes are kept for a
// later save; one that the signal ended says nothing, since the save as the run ends stores its change.
TEST_P(CliSettingsLockStoppedHolderCrosscheck, TheSaveAsARunEndsWaitsForAHolderStoppedOnlyForAWhile)
{
    const StoppedHolderCase& c = GetParam();
    CliWorld world;
    fs::create_directories(world.documents() / "Album");
    for (const char* name : {"a.wav", "b.wav"})
        clitest::tool("sox -n -r 44100 -b 16 -c 2 " + clitest::quoted(world.documents() / "Album" / name) +
                      " synth 60 sine 440 vol 0.3");
    const pid_t first = world.start({"play", "--device", testsupport::kCapturePcm, "Album/a.wav"});
    ASSERT_TRUE(librarytest::waitFor([&] { return !world.captured().empty(); }, std::chrono::seconds(30)));
    kill(first, SIGTERM);
    ASSERT_EQ(world.waitAtMost(first, std::chrono::seconds(60)).status, 128 + SIGTERM);
    const uint64_t a = storedCurrentSong(world);
    ASSERT_NE(a, 0u) << clitest::readText(defaultsFile(world));

    fs::create_directories(defaultsFile(world).parent_path());
    testsupport::StoppedLockHolder other(lockFile(world));
    ASSERT_TRUE(other.holds());
    const pid_t run = world.start({"play", "--device", testsupport::kCapturePcm, "Album/b.wav"});
    if (c.afterAWriteGaveUp) {
        // The run's first writes give up on the lock; it plays meanwhile.
        ASSERT_TRUE(librarytest::waitFor(
            [&] {
                return clitest::readText(world.file("err.txt")).find("cannot save the settings") != std::string::npos;
            },
            std::chrono::seconds(60)))
            << clitest::readText(world.file("err.txt"));
        ASSERT_TRUE(librarytest::waitFor([&] { return !world.captured().empty(); }, std::chrono::seconds(30)));
    } else {
        const bool waiting =
            librarytest::waitFor([&] { return playerOpens(run, lockFile(world)); }, std::chrono::seconds(30));
        if (!waiting)
            kill(run, SIGKILL);
        ASSERT_TRUE(waiting) << "the run never waited for the lock\n"
                             << world.waitAtMost(run, std::chrono::seconds(5)).err;
    }
    kill(run, SIGTERM);
    // The holder goes on a second later: longer than a write's retry during the run waits.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    other.release();
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(60));
    ASSERT_EQ(result.status, 128 + SIGTERM) << result.err;
    const uint64_t b = storedCurrentSong(world);
    EXPECT_NE(b, 0u) << clitest::readText(defaultsFile(world));
    EXPECT_NE(b, a) << "the run's place was lost: the file still names a.wav\n" << result.err;
    EXPECT_EQ(result.err.find("not saved"), std::string::npos) << result.err;
    const std::vector<std::string> said = settingsLines(result);
    if (c.afterAWriteGaveUp) {
        ASSERT_EQ(said.size(), 1u) << result.err;
        EXPECT_EQ(said[0], "virelo: cannot save the settings in " + defaultsFile(world).string() +
                               ": another program has held " + lockFile(world).string() +
                               " for 5 s; the changes are kept for a later save")
            << result.err;
    } else {
        EXPECT_TRUE(said.empty()) << "a change that the save as the run ended stored was told as not saved\n"
                                  << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSettingsLockStoppedHolderCrosscheck,
                         ::testing::Values(StoppedHolderCase{"AfterAWriteGaveUp", true},
                                           StoppedHolderCase{"WhileAWriteWaits", false}),
                         testsupport::byName);

struct SignalCase {
    const char* name;
    int signal;
    bool watchLockHeldToo; ///< the watch socket's lock file is held as well, so the run's turn there cannot come
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliSettingsLockSignalCrosscheck : public ::testing::TestWithParam<SignalCase>
{
};

// A signal comes while the run's first settings write (as it starts, with no settings stored yet) waits for the lock:
// the wait ends at once, saying nothing, and no wait for a lock starts after it (not even for the watch socket's turn
// when that lock is held too) but the save's as the run ends, which waits the bound once and then names what it could
// not save. The run ends with 128 plus the signal's number after that one bound, long before the other program lets
// the lock go.
TEST_P(CliSettingsLockSignalCrosscheck, ASignalWhileASettingsWriteWaitsForTheLockEndsTheRunAfterOneBound)
{
    const SignalCase& c = GetParam();
    CliWorld world;
    clitest::makeAlbumTone(world, 30.0);
    const testsupport::HeldLockFile other(lockFile(world));
    ASSERT_TRUE(other.isHeld());
    const fs::path watchLock = world.file("runtime") / "virelo" / "watch.sock.lock";
    std::optional<testsupport::HeldLockFile> watchHolder;
    if (c.watchLockHeldToo) {
        fs::create_directories(watchLock.parent_path());
        fs::permissions(watchLock.parent_path(), fs::perms::owner_all);
        watchHolder.emplace(watchLock);
        ASSERT_TRUE(watchHolder->isHeld());
    }

    const pid_t run = world.start({"play", "--device", testsupport::kCapturePcm, "Album/a1.wav"});
    const bool waiting =
        librarytest::waitFor([&] { return playerOpens(run, lockFile(world)); }, std::chrono::seconds(30));
    if (!waiting)
        kill(run, SIGKILL);
    ASSERT_TRUE(waiting) << "the run never waited for the lock\n" << world.waitAtMost(run, std::chrono::seconds(5)).err;
    ASSERT_EQ(kill(run, c.signal), 0);
    const auto signalled = std::chrono::steady_clock::now();
    const CliResult result = world.waitAtMost(run, std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    ASSERT_EQ(result.status, 128 + c.signal) << result.out << result.err;
    const std::vector<std::string> said = settingsLines(result);
    ASSERT_EQ(said.size(), 1u) << result.err;
    EXPECT_EQ(said[0].rfind("virelo: cannot save the settings in " + defaultsFile(world).string() +
                                ": another program has held " + lockFile(world).string() + " for 5 s; not saved: ",
                            0),
              0u)
        << result.err;
    EXPECT_TRUE(clitest::errorLinesWith(result, "watch").empty()) << result.err;
    EXPECT_LT(seconds, platform::UserDefaults::kLockWaitSeconds * 1.5) << "the end waited more than once\n"
                                                                       << result.err;
    EXPECT_FALSE(fs::exists(defaultsFile(world))) << "nothing was written without the lock";
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSettingsLockSignalCrosscheck,
                         ::testing::Values(SignalCase{"Sigint", SIGINT, false}, SignalCase{"Sigterm", SIGTERM, false},
                                           SignalCase{"Sighup", SIGHUP, false},
                                           SignalCase{"SigtermWithTheWatchLockHeldToo", SIGTERM, true}),
                         testsupport::byName);

} // namespace clisettingslock
