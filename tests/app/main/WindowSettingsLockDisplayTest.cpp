// The real program on a virtual display while another program, stopped (Ctrl-Z, a debugger), holds the settings' lock
// file, and the sockets' lock files too: a SIGTERM ends every wait for those locks at once, no wait starts after it but
// the save's as the player ends, and that save waits its bound once. A change the save then stores was never told as
// lost; one it cannot store is named in one line. The other program is this test. Skipped when Xvfb is missing.
#include "tests/support/LibraryFixtures.h"
#include "tests/support/LockFiles.h"
#include "tests/support/ParamName.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XdgSandbox.h"

#include "app/browser/VRLSongListViewController.h"
#include "platform/foundation/PropertyValue.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

/// True while the player of that process has the file open (a settings write has it open while it waits for the
/// lock).
bool playerOpens(pid_t pid, const fs::path& file)
{
    return testsupport::programOpens(pid, VIRELO_APP_PATH, file);
}

TEST(WindowSettingsLock, ASigtermWhileTheLaunchsSettingsWriteWaitsForTheLockEndsThePlayer)
{
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    const fs::path lock = defaults.string() + ".lock";
    fs::create_directories(defaults.parent_path());
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    testsupport::VirtualDisplayServer server;
    ASSERT_TRUE(server.started());
    const fs::path out = sandbox.root() / "out.txt", err = sandbox.root() / "err.txt";
    testsupport::ProgramRun player({VIRELO_APP_PATH}, {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY"}, out, err);
    ASSERT_TRUE(player.started());
    const bool waiting =
        librarytest::waitFor([&] { return playerOpens(player.pid(), lock); }, std::chrono::seconds(30));
    ASSERT_TRUE(waiting) << "the player never waited for the lock\n" << testsupport::readTextFile(err);
    ASSERT_EQ(::kill(player.pid(), SIGTERM), 0);
    const auto signalled = std::chrono::steady_clock::now();
    const testsupport::ProgramRun::End end = player.waitForEnd(60.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    ::close(held);
    const std::string errors = testsupport::readTextFile(err);
    EXPECT_TRUE(end.exitedWith(128 + SIGTERM)) << end.describe() << "\nerrors:\n" << errors;
    // The write the signal ended says nothing; the save as the player ends waits once, then names what it lost.
    EXPECT_EQ(errors.find("signal came"), std::string::npos) << errors;
    EXPECT_NE(errors.find("virelo: cannot save the settings in " + defaults.string() + ": another program has held " +
                          lock.string() + " for 5 s; not saved: "),
              std::string::npos)
        << errors;
    EXPECT_LT(seconds, platform::UserDefaults::kLockWaitSeconds * 2) << errors;
}

/// The settings file of the sandbox, and its lock file.
fs::path defaultsFile(const testsupport::XdgSandbox& sandbox)
{
    return sandbox.configHome() / "virelo" / "defaults.json";
}

fs::path lockFileOf(const fs::path& file)
{
    return file.string() + ".lock";
}

/// The settings as stored: the tutorial shown already, so that the window opens on the root screen.
void writeShownTutorial(const testsupport::XdgSandbox& sandbox)
{
    fs::create_directories(defaultsFile(sandbox).parent_path());
    std::ofstream(defaultsFile(sandbox)) << platform::PropertyValue(
                                                platform::PropertyValue::Dictionary{
                                                    {VRLSongListViewController::tutorialDisplayedKey, true}})
                                                .toJson();
}

/// The value stored under a key; nullopt when the file or the key is missing.
std::optional<platform::PropertyValue> storedValue(const testsupport::XdgSandbox& sandbox, const std::string& key)
{
    std::ifstream in(defaultsFile(sandbox));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto stored = platform::PropertyValue::fromJson(text);
    const platform::PropertyValue* value = stored ? stored->find(key) : nullptr;
    return value != nullptr ? std::optional<platform::PropertyValue>(*value) : std::nullopt;
}

#if defined(VIRELO_CLI_PATH)
/// Sends one request to the player as the watch remote does; true when it answered.
bool askThroughTheRemote(const std::string& request)
{
    return testsupport::runCommand("'" VIRELO_CLI_PATH "' watch '" + request + "' > /dev/null 2>&1") == 0;
}

/// The real window on a virtual display of its own, in a sandbox whose settings say that the tutorial was seen.
struct WindowRun {
    testsupport::XdgSandbox sandbox;
    const fs::path defaults = defaultsFile(sandbox);
    const fs::path lock = lockFileOf(defaults);
    const fs::path err = sandbox.root() / "err.txt";
    testsupport::VirtualDisplayServer server;
    std::optional<testsupport::ProgramRun> player;

    /// Starts the window; true once it serves the watch remote.
    bool startServing()
    {
        writeShownTutorial(sandbox);
        if (!server.started())
            return false;
        player.emplace(std::vector<std::string>{VIRELO_APP_PATH},
                       std::vector<std::string>{"DISPLAY=" + server.display(), "WAYLAND_DISPLAY"},
                       sandbox.root() / "out.txt", err);
        return player->started() &&
               librarytest::waitFor([] { return askThroughTheRemote(R"({"command":"retrieveVolume"})"); },
                                    std::chrono::seconds(60));
    }
    std::string errors() const { return testsupport::readTextFile(err); }
};
#endif

/// When SIGTERM closes the window, relative to its write of the switch that meets the held lock.
struct StoppedHolderCase {
    const char* name;
    bool afterTheWriteGaveUp; ///< after the write gave up and said so (else while it waits for the lock)
};

void PrintTo(const StoppedHolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowSettingsLockStoppedHolder : public ::testing::TestWithParam<StoppedHolderCase>
{
};

// The window runs; another program takes the settings' lock and is stopped (Ctrl-Z) while the user switches the
// equaliser on through the watch remote: the window's write of it waits. SIGTERM closes the window (after the write
// gave up, or while it waits), and the other program goes on (fg) a second later. The save as the window closes waits
// the whole bound again, so the switch reaches the file, and nothing is said of changes not saved; the write that gave
// up said that the change is kept for a later save, the one the signal ended nothing.
TEST_P(WindowSettingsLockStoppedHolder, TheSaveAsTheWindowClosesWaitsForAHolderStoppedOnlyForAWhile)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    const StoppedHolderCase& c = GetParam();
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    WindowRun window;
    ASSERT_TRUE(window.startServing()) << "the window never served the remote\n" << window.errors();
    const fs::path& defaults = window.defaults;
    const fs::path& lock = window.lock;

    testsupport::StoppedLockHolder other(lock);
    ASSERT_TRUE(other.holds());
    ASSERT_TRUE(askThroughTheRemote(R"({"command":"setEQSwitch","value":true})"));
    if (c.afterTheWriteGaveUp)
        ASSERT_TRUE(
            librarytest::waitFor([&] { return window.errors().find("cannot save the settings") != std::string::npos; },
                                 std::chrono::seconds(60)))
            << "the window's write never gave up\n"
            << window.errors();
    else
        ASSERT_TRUE(
            librarytest::waitFor([&] { return playerOpens(window.player->pid(), lock); }, std::chrono::seconds(60)))
            << "the window's write never waited for the lock\n"
            << window.errors();
    ASSERT_EQ(::kill(window.player->pid(), SIGTERM), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    other.release();
    const testsupport::ProgramRun::End end = window.player->waitForEnd(60.0);
    const std::string errors = window.errors();
    EXPECT_TRUE(end.exitedWith(128 + SIGTERM)) << end.describe() << "\nerrors:\n" << errors;
    EXPECT_EQ(errors.find("not saved"), std::string::npos) << errors;
    if (c.afterTheWriteGaveUp)
        EXPECT_NE(errors.find("virelo: cannot save the settings in " + defaults.string() +
                              ": another program has held " + lock.string() +
                              " for 5 s; the changes are kept for a later save\n"),
                  std::string::npos)
            << errors;
    else
        EXPECT_EQ(errors.find("cannot save the settings"), std::string::npos)
            << "a change that the save as the window closed stored was told as not saved\n"
            << errors;
    const std::optional<platform::PropertyValue> eqSwitch = storedValue(window.sandbox, "EQ:Switch");
    ASSERT_TRUE(eqSwitch.has_value()) << "the switch was lost\n" << errors;
    EXPECT_EQ(eqSwitch->toBool(), true);
#endif
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSettingsLockStoppedHolder,
                         ::testing::Values(StoppedHolderCase{"AfterTheWriteGaveUp", true},
                                           StoppedHolderCase{"WhileTheWriteWaits", false}),
                         testsupport::byName);

// The window serves the watch remote and takes files from other instances; then other programs, stopped, hold the
// lock files of both sockets and of the settings while the user switches the equaliser on through the remote. SIGTERM
// closes the window while its write of the switch waits: the socket stops give their turns up at once (the sockets are
// left for the next player, which finds them stale), and the end costs the one wait of the save as the window closes,
// which then names the switch as not saved.
TEST(WindowSettingsLock, TheEndCostsOneWaitWhenTheSocketsAndTheSettingsLocksAreHeld)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    WindowRun window;
    ASSERT_TRUE(window.startServing()) << "the window never served the remote\n" << window.errors();
    const fs::path& defaults = window.defaults;
    const fs::path& lock = window.lock;
    const fs::path sockets = window.sandbox.runtimeDir() / "virelo";
    ASSERT_TRUE(librarytest::waitFor([&] { return fs::exists(sockets / "app.sock"); }, std::chrono::seconds(60)))
        << "the window never took files from other instances\n"
        << window.errors();

    testsupport::StoppedLockHolder watchTurn(sockets / "watch.sock.lock");
    testsupport::StoppedLockHolder appTurn(sockets / "app.sock.lock");
    testsupport::StoppedLockHolder settings(lock);
    ASSERT_TRUE(watchTurn.holds() && appTurn.holds() && settings.holds());
    ASSERT_TRUE(askThroughTheRemote(R"({"command":"setEQSwitch","value":true})"));
    ASSERT_TRUE(librarytest::waitFor([&] { return playerOpens(window.player->pid(), lock); }, std::chrono::seconds(60)))
        << "the window's write never waited for the lock\n"
        << window.errors();
    ASSERT_EQ(::kill(window.player->pid(), SIGTERM), 0);
    const auto signalled = std::chrono::steady_clock::now();
    const testsupport::ProgramRun::End end = window.player->waitForEnd(60.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    const std::string errors = window.errors();
    EXPECT_TRUE(end.exitedWith(128 + SIGTERM)) << end.describe() << "\nerrors:\n" << errors;
    EXPECT_LT(seconds, platform::UserDefaults::kLockWaitSeconds * 2) << "the end waited more than once\n" << errors;
    EXPECT_EQ(errors.find("signal came"), std::string::npos) << errors;
    const std::string notSaved = "virelo: cannot save the settings in " + defaults.string() +
                                 ": another program has held " + lock.string() + " for 5 s; not saved: ";
    const size_t line = errors.find(notSaved);
    ASSERT_NE(line, std::string::npos) << errors;
    EXPECT_NE(errors.substr(line, errors.find('\n', line) - line).find("EQ:Switch"), std::string::npos) << errors;
#endif
}

} // namespace
