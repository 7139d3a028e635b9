// The desktop's Quit (MPRIS) ends both players, the real window on a virtual display and the command-line player,
// whichever way it comes: as a method call that asks for no reply, and as `dbus-send` sends it without --print-reply
// or --type=method_call (a signal addressed to the player alone), the form key bindings and scripts use. The window
// ends as its close button ends it, the command-line player as its list's end does: both with status 0. The desktop
// is dbus-send on a private session bus. Skipped when Xvfb or dbus-daemon is missing.
#include "tests/app/host/HostTestSupport.h"
#include "tests/support/LibraryFixtures.h"
#include "tests/support/ParamName.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace desktopquit
{

namespace fs = std::filesystem;

constexpr const char* kPlayerName = "org.mpris.MediaPlayer2.virelo";

enum class Program { Window, CommandLine };

struct QuitCase {
    const char* name;
    Program program;
    const char* dbusSendForm; ///< how dbus-send sends Quit
};

void PrintTo(const QuitCase& c, std::ostream* os)
{
    *os << c.name;
}

class DesktopQuit : public ::testing::TestWithParam<QuitCase>
{
};

/// A player is on the bus and says that it can be quit.
bool playerTakesQuit()
{
    return testsupport::commandOutput(std::string("dbus-send --session --print-reply --dest=") + kPlayerName +
                                      " /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get "
                                      "string:org.mpris.MediaPlayer2 string:CanQuit 2>/dev/null")
               .find("boolean true") != std::string::npos;
}

TEST_P(DesktopQuit, EndsThePlayerWithStatusZero)
{
    const QuitCase& c = GetParam();
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    if (!testsupport::haveProgram("dbus-daemon") || !testsupport::haveProgram("dbus-send"))
        GTEST_SKIP() << "dbus-daemon or dbus-send is missing";
    testsupport::PrivateSessionBus bus;
    ASSERT_TRUE(bus.isRunning());
    testsupport::XdgSandbox sandbox;
    hosttest::writeToneWav(sandbox.documents() / "Desk" / "tone.wav", 16, 44100.0, 120.0, 440.0);
    testsupport::VirtualDisplayServer server;
    ASSERT_TRUE(server.started());

    const fs::path out = sandbox.root() / "out.txt", err = sandbox.root() / "err.txt";
    std::optional<testsupport::ProgramRun> player;
    if (c.program == Program::Window) {
        player.emplace(std::vector<std::string>{VIRELO_APP_PATH},
                       std::vector<std::string>{"DISPLAY=" + server.display(), "WAYLAND_DISPLAY"}, out, err);
    } else {
#if !defined(VIRELO_CLI_PATH)
        GTEST_SKIP() << "the command-line player is not built";
#else
        player.emplace(std::vector<std::string>{VIRELO_CLI_PATH, "play", "--device", "null", "Desk/tone.wav"},
                       std::vector<std::string>{}, out, err);
#endif
    }
    ASSERT_TRUE(player->started());
    const bool ready = librarytest::waitFor(
        [&] {
            return playerTakesQuit() && (c.program == Program::Window ||
                                         testsupport::readTextFile(out).find("playing ") != std::string::npos);
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(ready) << "the player never came up on the bus\n" << testsupport::readTextFile(err);

    ASSERT_EQ(testsupport::runCommand(std::string("dbus-send --session ") + c.dbusSendForm + " --dest=" + kPlayerName +
                                      " /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit"),
              0);
    const testsupport::ProgramRun::End end = player->waitForEnd(30.0);
    EXPECT_TRUE(end.exitedWith(0)) << end.describe() << "\nerrors:\n" << testsupport::readTextFile(err);
}

INSTANTIATE_TEST_SUITE_P(Forms, DesktopQuit,
                         ::testing::Values(QuitCase{"WindowAskedForNoReply", Program::Window, "--type=method_call"},
                                           QuitCase{"WindowSentAsKeyBindingsSendIt", Program::Window, ""},
                                           QuitCase{"CommandLineAskedForNoReply", Program::CommandLine,
                                                    "--type=method_call"},
                                           QuitCase{"CommandLineSentAsKeyBindingsSendIt", Program::CommandLine, ""}),
                         testsupport::byName);

} // namespace desktopquit
