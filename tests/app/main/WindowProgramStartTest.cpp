// The window programs (virelo and virelo-watch) started as a user starts them: without a display they say so in
// one line and exit 1 before anything starts; --help and -h print the usage and exit 0, an unknown option is named
// and exits 2, also without a display; on a virtual display SIGINT, SIGTERM and SIGHUP end them as the close button
// does, with status 128 plus the signal, the player's state saved; the end of their display's X server, at any moment
// from the start on, ends them with one line that names the display and status 1. Runs the built programs.
#include "app/main/VRLAppDelegate.h"

#include "platform/foundation/PropertyValue.h"
#include "platform/ui/ApplicationHandOff.h"

#include "tests/support/DroppingDisplay.h"
#include "tests/support/ParamName.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WindowWait.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(VIRELO_WATCH_PATH)

namespace
{

namespace fs = std::filesystem;

struct WindowProgram {
    const char* name; ///< as it names itself on the standard error
    const char* path;
};

const WindowProgram kPlayer{"virelo", VIRELO_APP_PATH};
const WindowProgram kRemote{"virelo-watch", VIRELO_WATCH_PATH};

/// One start of a program: its status and what it wrote.
struct StartResult {
    int status = -1;
    std::string out, err;

    std::string context() const { return "status " + std::to_string(status) + "\nout:\n" + out + "\nerr:\n" + err; }
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// A line JUCE writes only in a build with assertions (the sanitizer builds): its leak detector's count of the
/// objects a program ended without deleting (one that ends at its start leaves JUCE's own singletons standing),
/// its assertions, the X protocol errors it logs, and the line of its own X I/O error handler (in place while JUCE
/// sets up its connection). A release build writes none of them.
bool isDebugBuildDiagnostic(const std::string& line)
{
#ifdef NDEBUG
    (void)line;
    return false;
#else
    for (const char* start : {"*** Leaked objects detected", "JUCE Assertion failure", "ERROR: X returned",
                              "ERROR: connection to X server broken"})
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
#endif
}

/// libX11's own line when an extension's library sets up its events from a query the lost connection never
/// answered: the loss came inside that library's call, after JUCE had asked whether the extension is there, and
/// libX11 writes it itself (any build). It is the X library's, not the program's, and says nothing of the end.
bool isXlibLineOfAnUnansweredQuery(const std::string& line)
{
    return line.rfind("Xlib: ignoring invalid extension ", 0) == 0;
}

/// Starts the program with the environment changed by `environment` (arguments of env(1)) and the arguments (each
/// quoted), in the sandbox; a program that runs on is ended after 20 seconds (status 124).
StartResult startProgram(const testsupport::XdgSandbox& sandbox, const WindowProgram& program,
                         const std::string& environment, const std::vector<std::string>& arguments)
{
    const fs::path out = sandbox.root() / "out.txt", err = sandbox.root() / "err.txt";
    std::string command = "env " + environment + " timeout 20 '" + program.path + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " > '" + out.string() + "' 2> '" + err.string() + "' < /dev/null";
    StartResult result;
    result.status = testsupport::runCommand(command);
    result.out = testsupport::readTextFile(out);
    result.err = testsupport::readTextFile(err);
    return result;
}

/// The player left nothing of a start: the instance lock free, no hand-over socket, no marker of a running player,
/// no settings written. With `reachedTheLock` false not even the lock file was made (the start never came to it:
/// the remote has none).
void expectNothingOfThePlayer(const testsupport::XdgSandbox& sandbox, bool reachedTheLock, const std::string& context)
{
    const fs::path socket = sandbox.runtimeDir() / "virelo" / "app.sock";
    if (reachedTheLock) {
        platform::ui::ApplicationHandOff::InstanceLock lock;
        EXPECT_EQ(lock.tryLock(socket), platform::ui::ApplicationHandOff::InstanceLock::Result::taken) << context;
    } else {
        EXPECT_FALSE(fs::exists(platform::ui::ApplicationHandOff::lockPathFor(socket))) << context;
    }
    EXPECT_FALSE(fs::exists(socket)) << context;
    EXPECT_FALSE(fs::exists(VRLAppDelegate::crashMarkerPath())) << context;
    EXPECT_FALSE(fs::exists(sandbox.configHome() / "virelo" / "defaults.json")) << context;
}

// --- Without a display ---

struct NoDisplayCase {
    std::string name;
    const WindowProgram* program;
    std::string environment; ///< for env(1)
    std::string named;       ///< what the one line names
};

void PrintTo(const NoDisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowProgramWithoutDisplay : public ::testing::TestWithParam<NoDisplayCase>
{
};

TEST_P(WindowProgramWithoutDisplay, SaysSoInOneLineAndExitsOneBeforeAnythingStarts)
{
    const NoDisplayCase& c = GetParam();
    testsupport::XdgSandbox sandbox;
    const StartResult result = startProgram(sandbox, *c.program, c.environment, {});
    EXPECT_EQ(result.status, 1) << result.context();
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.context();
    EXPECT_EQ(lines[0].rfind(std::string(c.program->name) + ": ", 0), 0u) << result.context();
    EXPECT_NE(lines[0].find(c.named), std::string::npos) << result.context();
    EXPECT_EQ(result.out, "");
    expectNothingOfThePlayer(sandbox, c.program == &kPlayer, result.context());
    if (c.program == &kPlayer) {
        // A later start finds no player to hand its files to: it fails the same way, naming none.
        const StartResult again = startProgram(sandbox, *c.program, c.environment, {"song.flac"});
        EXPECT_EQ(again.status, 1) << again.context();
        EXPECT_EQ(again.err.find("already runs"), std::string::npos) << again.context();
        expectNothingOfThePlayer(sandbox, true, again.context());
    }
}

// The tests' own display name (set by ctest and the test program) has no colon: no X library connects to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowProgramWithoutDisplay,
    ::testing::Values(NoDisplayCase{"PlayerNoDisplaySet", &kPlayer, "-u DISPLAY -u WAYLAND_DISPLAY", "DISPLAY"},
                      NoDisplayCase{"PlayerOnlyAWaylandDisplay", &kPlayer, "-u DISPLAY WAYLAND_DISPLAY=wayland-7",
                                    "'wayland-7'"},
                      NoDisplayCase{"PlayerDisplayOfNoServer", &kPlayer, "DISPLAY=virelo-tests-draw-headless",
                                    "'virelo-tests-draw-headless'"},
                      NoDisplayCase{"RemoteNoDisplaySet", &kRemote, "-u DISPLAY -u WAYLAND_DISPLAY", "DISPLAY"},
                      NoDisplayCase{"RemoteDisplayOfNoServer", &kRemote, "DISPLAY=virelo-tests-draw-headless",
                                    "'virelo-tests-draw-headless'"}),
    testsupport::byName);

// --- Arguments ---

struct ArgumentsCase {
    std::string name;
    const WindowProgram* program;
    std::vector<std::string> arguments;
    int status;
    std::string errorLine; ///< the first line on the standard error ("" for a request for help)
};

void PrintTo(const ArgumentsCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowProgramArguments : public ::testing::TestWithParam<ArgumentsCase>
{
};

// Run without a display: the usage and the faults need none, and nothing starts.
TEST_P(WindowProgramArguments, HelpIsPrintedAndAFaultIsNamedBeforeAnythingStarts)
{
    const ArgumentsCase& c = GetParam();
    testsupport::XdgSandbox sandbox;
    const StartResult result = startProgram(sandbox, *c.program, "-u DISPLAY -u WAYLAND_DISPLAY", c.arguments);
    EXPECT_EQ(result.status, c.status) << result.context();
    const std::string usage = "usage: " + std::string(c.program->name);
    if (c.errorLine.empty()) {
        EXPECT_EQ(result.out.rfind(usage, 0), 0u) << result.context();
        EXPECT_EQ(result.err, "") << result.context();
    } else {
        EXPECT_EQ(result.out, "") << result.context();
        const std::vector<std::string> lines = linesOf(result.err);
        ASSERT_GE(lines.size(), 2u) << result.context();
        EXPECT_EQ(lines[0], c.errorLine) << result.context();
        EXPECT_EQ(lines[1].rfind(usage, 0), 0u) << result.context();
    }
    expectNothingOfThePlayer(sandbox, false, result.context());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowProgramArguments,
    ::testing::Values(
        ArgumentsCase{"PlayerHelp", &kPlayer, {"--help"}, 0, ""},
        ArgumentsCase{"PlayerShortHelp", &kPlayer, {"-h"}, 0, ""},
        ArgumentsCase{"PlayerHelpAfterAFile", &kPlayer, {"song.flac", "--help"}, 0, ""},
        ArgumentsCase{
            "PlayerUnknownOption", &kPlayer, {"song.flac", "--device"}, 2, "virelo: unknown option '--device'"},
        ArgumentsCase{"PlayerDashIsAnOption", &kPlayer, {"-x"}, 2, "virelo: unknown option '-x'"},
        ArgumentsCase{"RemoteHelp", &kRemote, {"--help"}, 0, ""},
        ArgumentsCase{"RemoteShortHelp", &kRemote, {"-h"}, 0, ""},
        ArgumentsCase{"RemoteUnknownOption", &kRemote, {"--bogus"}, 2, "virelo-watch: unknown option '--bogus'"},
        ArgumentsCase{
            "RemoteTakesNoFiles", &kRemote, {"song.flac"}, 2, "virelo-watch: unexpected argument 'song.flac'"}),
    testsupport::byName);

// --- Paths at the first start ---

// The first start given an empty name besides a missing file: both are named on the standard error as files that
// cannot be read, and the player starts all the same (its window shows) and ends by SIGTERM as it does. Skipped
// without Xvfb or xdotool.
TEST(WindowProgramPaths, AnEmptyNameAtTheFirstStartIsNamedAsAMissingFileIs)
{
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path missing = sandbox.root() / "gone.flac";
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   script = sandbox.root() / "run.sh";
    std::string text = "R='" + report.string() + "'\n" VIRELO_WAITWIN_FUNCTION;
    text += "'" VIRELO_APP_PATH "' '' '" + missing.string() + "' 2> '" + err.string() +
            "' &\n"
            "P=$!\n"
            "W=$(waitwin '^Virelo$' | head -1)\n"
            "[ -n \"$W\" ] || { kill $P; exit 3; }\n"
            // The missing file is named once the launch has looked at the paths, after the window shows.
            "i=0\n"
            "until grep -q 'cannot read .*gone.flac' '" +
            err.string() +
            "'; do i=$((i+1)); [ $i -gt 100 ] && break; sleep 0.1; done\n"
            "kill -TERM $P\n"
            "wait $P\n"
            "echo \"EXIT $?\" >> $R\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand("timeout 120 " + testsupport::virtualDisplayCommand() + " sh '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string errors = testsupport::readTextFile(err);
    const std::string context = testsupport::readTextFile(report) + "\nerrors:\n" + errors;
    ASSERT_EQ(status, 0) << context;
    EXPECT_EQ(testsupport::readKeyValueLines(report)["EXIT"], std::to_string(128 + SIGTERM)) << context;
    const std::vector<std::string> lines = linesOf(errors);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "virelo: cannot read ''"), 1) << context;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "virelo: cannot read " + missing.string()), 1) << context;
}

// --- Signals ---

/// Writes the sandbox's settings file with the player's own volume in use, at full level; returns its path (empty
/// when it could not be written).
[[maybe_unused]] fs::path withPlayersOwnVolume(const testsupport::XdgSandbox& sandbox)
{
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    const std::string settings = R"({"Virelo Settings": {"Master Volume Enabled": 1, "Master Volume": 0.0}})";
    return testsupport::writeFile(defaults, settings.data(), settings.size()) ? defaults : fs::path();
}

/// A setting from a user-defaults file: its number, or NaN.
[[maybe_unused]] double savedMasterVolume(const fs::path& defaults)
{
    const auto saved = platform::PropertyValue::fromJson(testsupport::readTextFile(defaults));
    const platform::PropertyValue* settings = saved ? saved->find("Virelo Settings") : nullptr;
    const platform::PropertyValue* volume = settings != nullptr ? settings->find("Master Volume") : nullptr;
    if (volume == nullptr)
        return std::nan("");
    if (volume->realIf() != nullptr)
        return *volume->realIf();
    return volume->integerIf() != nullptr ? static_cast<double>(*volume->integerIf()) : std::nan("");
}

// The player on a virtual display, ended by a signal once its window shows and it serves the watch bridge, through
// which the volume is changed: by SIGINT and by SIGHUP (the terminal it was started from closed; the window tests of
// MainWindowDisplayTest end it by SIGTERM and look at its status and what it saved). A signal that killed it would
// leave its marker of a running player and lose the volume, so the shell's status suffices here. Skipped when Xvfb
// or xdotool is missing.
TEST(WindowProgramSignals, SigintAndSighupEndThePlayerAsTheCloseButtonDoesWithTheirOwnStatus)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path defaults = withPlayersOwnVolume(sandbox);
    ASSERT_FALSE(defaults.empty());
    const fs::path marker = VRLAppDelegate::crashMarkerPath();
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   script = sandbox.root() / "run.sh";
    // The player: the volume set through the watch bridge (to a quarter) once it answers;
    // whether its marker of a running player is there then, and still there once it has ended.
    std::string text = "R='" + report.string() + "'\nM='" + marker.string() + "'\n" VIRELO_WAITWIN_FUNCTION;
    const std::pair<const char*, const char*> runs[] = {{"INT", "0.25"}, {"HUP", "0.5"}};
    for (const auto& [signal, volume] : runs) {
        const std::string s = signal;
        text += "'" VIRELO_APP_PATH "' 2>> '" + err.string() +
                "' &\n"
                "P=$!\n"
                "W=$(waitwin '^Virelo$' | head -1)\n"
                "[ -n \"$W\" ] || { kill $P; exit 3; }\n"
                "i=0\n"
                "until '" VIRELO_CLI_PATH "' watch '{\"command\":\"setMasterVolume\",\"masterVolume\":" +
                volume +
                "}' > /dev/null 2>&1; do\n"
                "  i=$((i+1)); [ $i -gt 150 ] && { kill $P; exit 4; }; sleep 0.1\n"
                "done\n"
                "[ -e \"$M\" ] && echo 'PLAYER_MARKED_" +
                s +
                " yes' >> $R\n"
                "kill -" +
                s +
                " $P\n"
                "wait $P\n"
                "echo \"PLAYER_" +
                s +
                " $?\" >> $R\n"
                "[ -e \"$M\" ] && echo 'PLAYER_MARKER_LEFT_" +
                s +
                " yes' >> $R\n"
                "cp \"" +
                defaults.string() + "\" \"" + defaults.string() + "." + s + "\" 2> /dev/null\n";
    }
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand("timeout 150 " + testsupport::virtualDisplayCommand() + " sh '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string context = testsupport::readTextFile(report) + "\nerrors:\n" + testsupport::readTextFile(err);
    ASSERT_EQ(status, 0) << context;
    auto lines = testsupport::readKeyValueLines(report);
    EXPECT_EQ(lines["PLAYER_INT"], std::to_string(128 + SIGINT)) << context;
    EXPECT_EQ(lines["PLAYER_HUP"], std::to_string(128 + SIGHUP)) << context;
    // The player ended cleanly (its marker gone, as after a close) with the volume of its run saved.
    for (const auto& [signal, volume] : runs) {
        const std::string s = signal;
        EXPECT_EQ(lines["PLAYER_MARKED_" + s], "yes") << context;
        EXPECT_EQ(lines.count("PLAYER_MARKER_LEFT_" + s), 0u) << "SIG" << s << " left the marker\n" << context;
        const double level = savedMasterVolume(defaults.string() + "." + s);
        // The remote's level 0 to 1 is -30 to 0 dB of the player's own volume.
        const double expected = 30.0 * std::stod(volume) - 30.0;
        EXPECT_NEAR(level, expected, 0.01) << "SIG" << s << "\n" << context;
    }
#endif
}

// The remote on a virtual display of its own, ended by each signal once its window shows; started by the test itself,
// so that its own wait status tells an orderly exit with 128 plus the signal from a death by the signal (which a
// shell reports with the same number). Skipped when Xvfb or xdotool is missing.
struct RemoteSignalCase {
    std::string name;
    int signal;
};

void PrintTo(const RemoteSignalCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowProgramRemoteSignals : public ::testing::TestWithParam<RemoteSignalCase>
{
};

TEST_P(WindowProgramRemoteSignals, EndsTheRemoteByItsOwnExitWithTheSignalsStatus)
{
    const RemoteSignalCase& c = GetParam();
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::XdgSandbox sandbox;
    testsupport::VirtualDisplayServer server;
    ASSERT_TRUE(server.started());
    const fs::path out = sandbox.root() / "out.txt", err = sandbox.root() / "err.txt",
                   script = sandbox.root() / "wait.sh";
    testsupport::ProgramRun remote({kRemote.path}, {"DISPLAY=" + server.display(), "WAYLAND_DISPLAY"}, out, err);
    ASSERT_TRUE(remote.started());
    const std::string text = VIRELO_WAITWIN_FUNCTION "waitwin '^Virelo Watch$' > /dev/null\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    ASSERT_EQ(testsupport::runCommand("DISPLAY='" + server.display() + "' timeout 60 sh '" + script.string() + "'"), 0)
        << "the remote's window did not show\nerrors:\n"
        << testsupport::readTextFile(err);
    ASSERT_EQ(::kill(remote.pid(), c.signal), 0);
    const testsupport::ProgramRun::End end = remote.waitForEnd(20.0);
    EXPECT_TRUE(end.exitedWith(128 + c.signal)) << "SIG" << c.name << ": " << end.describe() << "\nerrors:\n"
                                                << testsupport::readTextFile(err);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowProgramRemoteSignals,
                         ::testing::Values(RemoteSignalCase{"INT", SIGINT}, RemoteSignalCase{"TERM", SIGTERM},
                                           RemoteSignalCase{"HUP", SIGHUP}),
                         testsupport::byName);

// --- A display that goes away ---
// The X server of their display ends under the programs: both end as their close button ends them, with one line
// that names the display and status 1, the player's settings saved and its marker of a running player removed.

#if defined(VIRELO_CLI_PATH)

/// window named `title`; `code` is the script's status when the window never shows.
std::string startWindowProgram(const char* path, const fs::path& err, const std::string& var, const char* title,
                               int code)
{
    return std::string("'") + path + "' 2> '" + err.string() + "' &\n" + var + "=$!\n" + "W=$(waitwin '" + title +
           "' | head -1)\n" + "[ -n \"$W\" ] || { kill $P $Q 2> /dev/null; exit " + std::to_string(code) + "; }\n";
}

// The player and the remote on one virtual display; the volume is set through the watch bridge and at once (before
// the player's own deferred save) the display's server is ended. Skipped when Xvfb or xdotool is missing.
TEST(WindowProgramDisplayLoss, BothProgramsEndAsTheirCloseButtonDoesWhenTheXServerEnds)
{
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path defaults = withPlayersOwnVolume(sandbox);
    ASSERT_FALSE(defaults.empty());
    const fs::path marker = VRLAppDelegate::crashMarkerPath();
    const fs::path report = sandbox.root() / "report.txt", playerErr = sandbox.root() / "player-err.txt",
                   remoteErr = sandbox.root() / "remote-err.txt", script = sandbox.root() / "run.sh";
    std::string text = "R='" + report.string() + "'\nM='" + marker.string() + "'\nP=\nQ=\n" VIRELO_WAITWIN_FUNCTION;
    text += "echo \"DISPLAY $DISPLAY\" >> $R\n";
    text += startWindowProgram(VIRELO_APP_PATH, playerErr, "P", "^Virelo$", 3);
    text += startWindowProgram(VIRELO_WATCH_PATH, remoteErr, "Q", "^Virelo Watch$", 4);
    // A program that does not end by itself is killed after a while, so that the script goes on to tell.
    text += "( sleep 40; kill -KILL $P $Q 2> /dev/null ) > /dev/null 2>&1 &\n"
            "i=0\n"
            "until '" VIRELO_CLI_PATH "' watch '{\"command\":\"setMasterVolume\",\"masterVolume\":0.25}' "
            "> /dev/null 2>&1; do\n"
            "  i=$((i+1)); [ $i -gt 150 ] && { kill $P $Q; exit 5; }; sleep 0.1\n"
            "done\n"
            "[ -e \"$M\" ] && echo 'MARKED yes' >> $R\n"
            "kill -TERM $VIRELO_XVFB_PID\n"
            "wait $P\n"
            "echo \"PLAYER $?\" >> $R\n"
            "wait $Q\n"
            "echo \"REMOTE $?\" >> $R\n"
            "[ -e \"$M\" ] && echo 'MARKER_LEFT yes' >> $R\n"
            "exit 0\n";
    ASSERT_TRUE(testsupport::writeFile(script, text.data(), text.size()));
    const int status = testsupport::runCommand("timeout 150 " + testsupport::virtualDisplayCommand() + " sh '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string playerErrors = testsupport::readTextFile(playerErr),
                      remoteErrors = testsupport::readTextFile(remoteErr);
    const std::string context =
        testsupport::readTextFile(report) + "\nplayer:\n" + playerErrors + "\nremote:\n" + remoteErrors;
    ASSERT_EQ(status, 0) << context;
    auto lines = testsupport::readKeyValueLines(report);
    const std::string display = lines["DISPLAY"];
    ASSERT_FALSE(display.empty()) << context;
    EXPECT_EQ(lines["PLAYER"], "1") << context;
    EXPECT_EQ(lines["REMOTE"], "1") << context;
    // One line each that names the display (the player also says how it plays: no sound card, no session bus
    // here), and nothing of Xlib's.
    const std::pair<const char*, std::string> programs[] = {{"virelo: ", playerErrors},
                                                            {"virelo-watch: ", remoteErrors}};
    for (const auto& [name, errors] : programs) {
        std::vector<std::string> naming;
        for (const std::string& line : linesOf(errors)) {
            if (line.find("'" + display + "'") != std::string::npos || line.find(display + " ") != std::string::npos)
                naming.push_back(line);
            EXPECT_EQ(line.rfind(name, 0), 0u) << context;
        }
        ASSERT_EQ(naming.size(), 1u) << name << "\n" << context;
    }
    // The player ended cleanly (its marker gone, as after a close) with the volume set just before saved: the
    // remote's level 0 to 1 is -30 to 0 dB of the player's own volume.
    EXPECT_EQ(lines["MARKED"], "yes") << context;
    EXPECT_EQ(lines.count("MARKER_LEFT"), 0u) << "the display's loss left the marker\n" << context;
    EXPECT_NEAR(savedMasterVolume(defaults), 30.0 * 0.25 - 30.0, 0.01) << context;
}

#endif // VIRELO_CLI_PATH

// --- A display that goes away while the program starts ---
// The server ends at a moment of the start, each time on a server of its own: before the program has looked at its
// display, while it connects, while it builds its window, or once it runs; and once on a server that drops each
// connection the moment after it has taken it. Whenever it is, the program ends as "cannot open display" or "lost the
// display" says: one line that names the display, status 1, nothing of Xlib's, no crash and no hang, the instance
// lock free and no marker of a running player left, so that a later start is not told that a player runs.

/// Milliseconds from the program's start to the server's end: every ten over the first fifth of a second, where a
/// start on an idle machine connects and builds its window, then wider apart for a loaded one.
constexpr int kLossMoments[] = {0,   10,  20,  30,  40,  50,  60,  70,  80,  90,  100, 110,
                                120, 130, 140, 150, 160, 170, 180, 190, 200, 300, 450, 700};

/// The moment of the one start whose server drops each connection the moment after it has taken it
/// (DroppingDisplay), rather than ending at a moment of the start: a server that ends at a chosen moment rarely meets
/// the X calls that follow a connection's set-up (the display check's, and JUCE's as it opens its own), which every
/// connection to this one meets.
constexpr int kEachConnectionDropped = -1;

/// What became of one start whose server ended at `moment`.
struct StartOnALostDisplay {
    int moment = 0;
    bool serverStarted = false;
    std::string display;
    int droppedConnections = 0; ///< for kEachConnectionDropped
    testsupport::ProgramRun::End end;
    std::string errors;
    bool lockFree = true, markerLeft = false, socketLeft = false;
    testsupport::ProgramRun::End secondEnd; ///< a later start of the player (without a display), for the player
    std::string secondErrors;

    std::string context() const
    {
        const std::string when =
            moment == kEachConnectionDropped
                ? "server dropped each connection as it took it (" + std::to_string(droppedConnections) + ")"
                : "server ended " + std::to_string(moment) + " ms after the start";
        return when + " on " + display + ": " + end.describe() + "\nerrors:\n" + errors;
    }
};

/// Makes the XDG folders of one start in `dir` (data, config, cache, runtime, Music) and returns the environment
/// changes that point the program at them, with no Wayland display.
std::vector<std::string> foldersOfItsOwn(const fs::path& dir)
{
    std::vector<std::string> environment = {"WAYLAND_DISPLAY"};
    for (const auto& [variable, folder] : {std::pair<const char*, const char*>{"XDG_DATA_HOME", "data"},
                                           {"XDG_CONFIG_HOME", "config"},
                                           {"XDG_CACHE_HOME", "cache"},
                                           {"XDG_RUNTIME_DIR", "runtime"},
                                           {"XDG_MUSIC_DIR", "Music"}}) {
        fs::create_directories(dir / folder);
        fs::permissions(dir / folder, fs::perms::owner_all, fs::perm_options::replace);
        environment.push_back(std::string(variable) + "=" + (dir / folder).string());
    }
    return environment;
}

/// Starts the program in `dir` (its own XDG folders there) on a server of its own and ends the server `moment`
/// milliseconds later (kEachConnectionDropped: the server drops each connection as it takes it). `markerInData` is
/// where the marker of a running player lies under XDG_DATA_HOME, `socketInRuntime` the player's socket under
/// XDG_RUNTIME_DIR.
StartOnALostDisplay startOnALostDisplay(const WindowProgram& program, int moment, const fs::path& dir,
                                        const fs::path& markerInData, const fs::path& socketInRuntime)
{
    StartOnALostDisplay result;
    result.moment = moment;
    std::vector<std::string> environment = foldersOfItsOwn(dir);
    if (moment == kEachConnectionDropped) {
        testsupport::VirtualDisplayServer server;
        testsupport::DroppingDisplay dropping(server.display());
        result.serverStarted = server.started() && dropping.started();
        if (!result.serverStarted)
            return result;
        result.display = dropping.display();
        environment.push_back("DISPLAY=" + dropping.display());
        testsupport::ProgramRun run({program.path}, environment, dir / "out.txt", dir / "err.txt");
        result.end = run.waitForEnd(10.0);
        result.droppedConnections = dropping.dropped();
    } else {
        testsupport::VirtualDisplayServer server;
        result.serverStarted = server.started();
        if (!result.serverStarted)
            return result;
        result.display = server.display();
        environment.push_back("DISPLAY=" + server.display());
        testsupport::ProgramRun run({program.path}, environment, dir / "out.txt", dir / "err.txt");
        // The moment is the point of the test: the loss comes then, whatever the program is doing.
        std::this_thread::sleep_for(std::chrono::milliseconds(moment));
        server.end();
        result.end = run.waitForEnd(10.0);
    }
    result.errors = testsupport::readTextFile(dir / "err.txt");
    const fs::path socket = dir / "runtime" / socketInRuntime;
    platform::ui::ApplicationHandOff::InstanceLock lock;
    // (The remote takes no lock: its lock file is never made.)
    result.lockFree = lock.tryLock(socket) != platform::ui::ApplicationHandOff::InstanceLock::Result::heldElsewhere;
    lock.release();
    result.socketLeft = fs::exists(socket);
    result.markerLeft = fs::exists(dir / "data" / markerInData);
    if (&program == &kPlayer) {
        environment.back() = "DISPLAY";
        testsupport::ProgramRun second({program.path, (dir / "song.flac").string()}, environment, dir / "out2.txt",
                                       dir / "err2.txt");
        result.secondEnd = second.waitForEnd(20.0);
        result.secondErrors = testsupport::readTextFile(dir / "err2.txt");
    }
    return result;
}

struct ProgramCase {
    std::string name;
    const WindowProgram* program;
};

void PrintTo(const ProgramCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowProgramDisplayLossAtStart : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P(WindowProgramDisplayLossAtStart, EndsInOrderWhateverTheMomentTheServerEnds)
{
    const WindowProgram& program = *GetParam().program;
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path markerInData = VRLAppDelegate::crashMarkerPath().lexically_relative(sandbox.dataHome());
    const fs::path socketInRuntime =
        platform::ui::ApplicationHandOff::defaultSocketPath().lexically_relative(sandbox.runtimeDir());
    ASSERT_FALSE(markerInData.empty());
    ASSERT_FALSE(socketInRuntime.empty());
    // A few starts at once (no more than the cores, up to four): each has its own server and folders. The start
    // whose server drops each connection comes first.
    std::vector<int> moments = {kEachConnectionDropped};
    moments.insert(moments.end(), std::begin(kLossMoments), std::end(kLossMoments));
    std::vector<StartOnALostDisplay> results(moments.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned cores = std::thread::hardware_concurrency();
    for (unsigned w = 0; w < std::clamp(cores, 2u, 4u); ++w)
        workers.emplace_back([&] {
            for (size_t i = next++; i < results.size(); i = next++)
                results[i] =
                    startOnALostDisplay(program, moments[i], sandbox.root() / ("at-" + std::to_string(moments[i])),
                                        markerInData, socketInRuntime);
        });
    for (std::thread& worker : workers)
        worker.join();

    for (const StartOnALostDisplay& r : results) {
        const std::string context = r.context();
        ASSERT_TRUE(r.serverStarted) << context;
        if (r.moment == kEachConnectionDropped) {
            EXPECT_GE(r.droppedConnections, 1) << "the program never connected\n" << context;
        }
        EXPECT_TRUE(r.end.exitedWith(1)) << context;
        // One line that names the display, and every line the program's own.
        size_t naming = 0;
        for (const std::string& line : linesOf(r.errors)) {
            if (isDebugBuildDiagnostic(line) || isXlibLineOfAnUnansweredQuery(line))
                continue;
            EXPECT_EQ(line.rfind(std::string(program.name) + ": ", 0), 0u) << context;
            for (const char* says : {": cannot open display '", ": lost the display '"})
                if (line.find(says + r.display + "'") != std::string::npos)
                    ++naming;
        }
        EXPECT_EQ(naming, 1u) << context;
        EXPECT_TRUE(r.lockFree) << "the instance lock is still held\n" << context;
        EXPECT_FALSE(r.socketLeft) << "the player's socket is left\n" << context;
        EXPECT_FALSE(r.markerLeft) << "the marker of a running player is left\n" << context;
        if (&program == &kPlayer) {
            // A later start (here without a display) finds no player: it fails as a start without one does.
            EXPECT_TRUE(r.secondEnd.exitedWith(1)) << r.secondEnd.describe() << "\n" << r.secondErrors << context;
            EXPECT_EQ(r.secondErrors.find("already runs"), std::string::npos) << r.secondErrors << context;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowProgramDisplayLossAtStart,
                         ::testing::Values(ProgramCase{"Player", &kPlayer}, ProgramCase{"Remote", &kRemote}),
                         testsupport::byName);

// --- A signal at any moment of the start ---
// SIGINT, SIGTERM or SIGHUP at a moment of the start, counted from the program's first instructions (once it is
// loaded: the handler of broken connections that it puts in place before anything else is there; a signal while
// the system still loads it ends it by itself), each start with folders of its own, all on one virtual display.
// Whenever the signal comes (before the program has looked at its display, while it connects, while it builds its
// window, or once it runs), the program ends by its own exit with 128 plus the signal, rather than as a closed
// window after the rest of its start or killed by the signal, with every line on the standard error its own and
// nothing of its start left: the instance lock free, no socket and no marker of a running player, and the settings
// stored before still there as they were.

/// Milliseconds from the program's first instructions to the signal: close together over the first tenth of a
/// second, where a start on an idle machine takes its lock, looks at its display, connects and launches, then wider
/// apart through the rest of the launch, for a loaded machine. The moments take the three signals in turn.
constexpr int kSignalMoments[] = {0,  2,  4,  6,   8,   10,  13,  16,  20,  25,  30,  35,  40,   50,
                                  60, 70, 85, 100, 120, 150, 200, 250, 300, 400, 500, 700, 1000, 1500};
constexpr int kStartSignals[] = {SIGINT, SIGTERM, SIGHUP};
/// The player's own volume stored before each start (in dB), which the start must leave as it was.
constexpr double kStoredVolume = -6.0;

/// What became of one start signalled at `moment`.
struct SignalledStart {
    int moment = 0;
    int signal = 0;
    bool reachedItsCode = false;
    testsupport::ProgramRun::End end;
    double secondsToTheEnd = 0;
    std::string errors;
    bool lockFree = true, markerLeft = false, socketLeft = false;
    double storedVolume = 0;

    std::string context() const
    {
        return std::string("SIG") + sigabbrev_np(signal) + " " + std::to_string(moment) +
               " ms after the start: " + end.describe() + ", " + std::to_string(secondsToTheEnd) +
               " s after the signal\nerrors:\n" + errors;
    }
};

/// Starts the program in `dir` (its own XDG folders there, the player's own volume stored) on the display and sends
/// it `signal` `moment` milliseconds after its first instructions.
SignalledStart signalAStart(const WindowProgram& program, const std::string& display, int moment, int signal,
                            const fs::path& dir, const fs::path& markerInData, const fs::path& socketInRuntime)
{
    SignalledStart result;
    result.moment = moment;
    result.signal = signal;
    std::vector<std::string> environment = foldersOfItsOwn(dir);
    environment.push_back("DISPLAY=" + display);
    const fs::path defaults = dir / "config" / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    const std::string settings =
        R"({"Virelo Settings": {"Master Volume Enabled": 1, "Master Volume": )" + std::to_string(kStoredVolume) + "}}";
    testsupport::writeFile(defaults, settings.data(), settings.size());
    {
        testsupport::ProgramRun run({program.path}, environment, dir / "out.txt", dir / "err.txt");
        result.reachedItsCode = run.waitUntilItCatches(SIGPIPE, 30.0);
        if (result.reachedItsCode) {
            // The moment is the point of the test: the signal comes then, whatever the program is doing.
            std::this_thread::sleep_for(std::chrono::milliseconds(moment));
            ::kill(run.pid(), signal);
        }
        const auto sent = std::chrono::steady_clock::now();
        result.end = run.waitForEnd(20.0);
        result.secondsToTheEnd = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    }
    result.errors = testsupport::readTextFile(dir / "err.txt");
    const fs::path socket = dir / "runtime" / socketInRuntime;
    platform::ui::ApplicationHandOff::InstanceLock lock;
    // (The remote takes no lock: its lock file is never made.)
    result.lockFree = lock.tryLock(socket) != platform::ui::ApplicationHandOff::InstanceLock::Result::heldElsewhere;
    lock.release();
    result.socketLeft = fs::exists(socket);
    result.markerLeft = fs::exists(dir / "data" / markerInData);
    result.storedVolume = savedMasterVolume(defaults);
    return result;
}

class WindowProgramSignalAtStart : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P(WindowProgramSignalAtStart, EndsAtOnceWithTheSignalsStatusWhateverTheMoment)
{
    const WindowProgram& program = *GetParam().program;
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path markerInData = VRLAppDelegate::crashMarkerPath().lexically_relative(sandbox.dataHome());
    const fs::path socketInRuntime =
        platform::ui::ApplicationHandOff::defaultSocketPath().lexically_relative(sandbox.runtimeDir());
    ASSERT_FALSE(markerInData.empty());
    ASSERT_FALSE(socketInRuntime.empty());
    testsupport::VirtualDisplayServer server;
    ASSERT_TRUE(server.started());
    // A few starts at once (no more than the cores, up to four), each with its own folders.
    std::vector<SignalledStart> results(std::size(kSignalMoments));
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned cores = std::thread::hardware_concurrency();
    for (unsigned w = 0; w < std::clamp(cores, 2u, 4u); ++w)
        workers.emplace_back([&] {
            for (size_t i = next++; i < results.size(); i = next++)
                results[i] = signalAStart(
                    program, server.display(), kSignalMoments[i], kStartSignals[i % std::size(kStartSignals)],
                    sandbox.root() / ("at-" + std::to_string(kSignalMoments[i])), markerInData, socketInRuntime);
        });
    for (std::thread& worker : workers)
        worker.join();

    for (const SignalledStart& r : results) {
        const std::string context = r.context();
        ASSERT_TRUE(r.reachedItsCode) << "the program never put its own handler of broken connections in place\n"
                                      << context;
        EXPECT_TRUE(r.end.exitedWith(128 + r.signal)) << context;
        for (const std::string& line : linesOf(r.errors)) {
            if (!isDebugBuildDiagnostic(line)) {
                EXPECT_EQ(line.rfind(std::string(program.name) + ": ", 0), 0u) << context;
            }
        }
        EXPECT_TRUE(r.lockFree) << "the instance lock is still held\n" << context;
        EXPECT_FALSE(r.socketLeft) << "the player's socket is left\n" << context;
        EXPECT_FALSE(r.markerLeft) << "the marker of a running player is left\n" << context;
        EXPECT_NEAR(r.storedVolume, kStoredVolume, 0.01) << "the stored settings changed\n" << context;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowProgramSignalAtStart,
                         ::testing::Values(ProgramCase{"Player", &kPlayer}, ProgramCase{"Remote", &kRemote}),
                         testsupport::byName);

} // namespace

#endif // VIRELO_WATCH_PATH
