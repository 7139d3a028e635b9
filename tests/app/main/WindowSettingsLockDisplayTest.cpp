// The real program on a virtual display while another program, stopped (Ctrl-Z, a debugger), holds the settings'
// lock file: a SIGTERM that comes while the player's first settings write of its launch (on its main thread) waits
// for the lock ends the wait at once, and the player ends as SIGTERM ends it, with 143, saying in one line why the
// settings could not be saved, long before the other program lets the lock go. The other program is this test.
// Skipped when Xvfb is missing.
#include "tests/support/LibraryFixtures.h"
#include "tests/support/LockFiles.h"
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
    const testsupport::ProgramRun::End end = player.waitForEnd(60.0);
    ::close(held);
    const std::string errors = testsupport::readTextFile(err);
    EXPECT_TRUE(end.exitedWith(128 + SIGTERM)) << end.describe() << "\nerrors:\n" << errors;
    EXPECT_NE(errors.find("virelo: cannot save the settings in " + defaults.string() +
                          ": a signal came while another program held " + lock.string() + "\n"),
              std::string::npos)
        << errors;
}

// The window runs; another program takes the settings' lock and is stopped (Ctrl-Z) while the user switches the
// equaliser on through the watch remote: the window's write of it gives up. SIGTERM then closes the window, and the
// other program goes on (fg) a second later. The save as the window closes waits the whole bound again, so the switch
// reaches the file, and nothing is said of changes not saved.
TEST(WindowSettingsLock, TheSaveAsTheWindowClosesWaitsForAHolderStoppedOnlyForAWhile)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    const fs::path lock = defaults.string() + ".lock";
    fs::create_directories(defaults.parent_path());
    std::ofstream(defaults) << platform::PropertyValue(platform::PropertyValue::Dictionary{
                                                           {VRLSongListViewController::tutorialDisplayedKey, true}})
                                   .toJson();

    testsupport::VirtualDisplayServer server;
    ASSERT_TRUE(server.started());
    const fs::path out = sandbox.root() / "out.txt", err = sandbox.root() / "err.txt";
    testsupport::ProgramRun player({VIRELO_APP_PATH}, {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY"}, out, err);
    ASSERT_TRUE(player.started());
    const std::string cli = "'" VIRELO_CLI_PATH "' watch ";
    ASSERT_TRUE(librarytest::waitFor(
        [&] { return testsupport::runCommand(cli + "'{\"command\":\"retrieveVolume\"}' > /dev/null 2>&1") == 0; },
        std::chrono::seconds(60)))
        << "the window never served the remote\n"
        << testsupport::readTextFile(err);

    testsupport::StoppedLockHolder other(lock);
    ASSERT_TRUE(other.holds());
    ASSERT_EQ(testsupport::runCommand(cli + "'{\"command\":\"setEQSwitch\",\"value\":true}' > /dev/null 2>&1"), 0);
    ASSERT_TRUE(librarytest::waitFor(
        [&] { return testsupport::readTextFile(err).find("cannot save the settings") != std::string::npos; },
        std::chrono::seconds(60)))
        << "the window's write never gave up\n"
        << testsupport::readTextFile(err);
    ASSERT_EQ(::kill(player.pid(), SIGTERM), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    other.release();
    const testsupport::ProgramRun::End end = player.waitForEnd(60.0);
    const std::string errors = testsupport::readTextFile(err);
    EXPECT_TRUE(end.exitedWith(128 + SIGTERM)) << end.describe() << "\nerrors:\n" << errors;
    EXPECT_EQ(errors.find("not saved"), std::string::npos) << errors;
    std::ifstream in(defaults);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto stored = platform::PropertyValue::fromJson(text);
    ASSERT_TRUE(stored.has_value()) << text;
    const platform::PropertyValue* eqSwitch = stored->find("EQ:Switch");
    ASSERT_NE(eqSwitch, nullptr) << "the switch was lost\n" << text << errors;
    EXPECT_EQ(eqSwitch->toBool(), true) << text;
#endif
}

} // namespace
