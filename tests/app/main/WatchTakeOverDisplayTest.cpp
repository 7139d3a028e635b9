// Two real players side by side, the window on a virtual display and `virelo-cli play`: the one started second
// finds the watch socket served, says so in one line, and serves it once the first has ended (terminated, or
// killed), so that `virelo-cli watch` reaches it. Skipped when Xvfb or bash is missing.
#include "tests/app/host/HostTestSupport.h"
#include "tests/support/AlsaTestPcm.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

struct TakeOverCase {
    const char* name;
    bool windowFirst; ///< the window serves first and `virelo-cli play` starts beside it; else the other way round
    int signal;       ///< what ends the first
};

void PrintTo(const TakeOverCase& c, std::ostream* os)
{
    *os << c.name;
}

class WatchTakeOver : public ::testing::TestWithParam<TakeOverCase>
{
};

// Only the run with the command-line player uses this.
#if defined(VIRELO_CLI_PATH)
/// How many lines of the text hold `part`.
int linesWith(const std::string& text, const std::string& part)
{
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}
#endif

} // namespace

TEST_P(WatchTakeOver, TheSecondPlayerServesTheWatchOnceTheFirstHasEnded)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("bash"))
        GTEST_SKIP() << "Xvfb or bash is missing";
    const TakeOverCase& c = GetParam();
    testsupport::XdgSandbox sandbox;
    // The command-line player repeats a short song into ALSA's file plugin over null.
    hosttest::writeToneWav(sandbox.documents() / "tone.wav", 16, 44100.0, 5.0, 440.0);
    const fs::path alsa = sandbox.root() / "asound.conf";
    const std::string config = testsupport::captureConfiguration("/dev/null");
    ASSERT_TRUE(testsupport::writeFile(alsa, config.data(), config.size()));
    const fs::path report = sandbox.root() / "report.txt", errWindow = sandbox.root() / "err-window.txt",
                   errCli = sandbox.root() / "err-cli.txt", script = sandbox.root() / "run.sh";
    const std::string first = c.windowFirst ? "window" : "cli", second = c.windowFirst ? "cli" : "window";
    const fs::path& errSecond = c.windowFirst ? errCli : errWindow;

    // Each player is started once the one before serves (or has said that it cannot yet); `served` asks the
    // socket's player for its volume, as a remote does. `until_for N CONDITION` waits at most N seconds of the clock
    // for the condition (each look at the socket takes a while on a loaded machine).
    std::string s = "R='" + report.string() + "'\nCLI='" VIRELO_CLI_PATH "'\n";
    s += "served() { \"$CLI\" watch '{\"command\":\"retrieveVolume\"}' > /dev/null 2>&1; }\n";
    s += "until_for() { _end=$(( $(date +%s) + $1 )); shift; until \"$@\"; do [ $(date +%s) -ge $_end ] && return 1; "
         "sleep 0.1; done; }\n";
    s += "window() { '" VIRELO_APP_PATH "' 2>> '" + errWindow.string() + "' & }\n";
    s += "cli() { ALSA_CONFIG_PATH='" + alsa.string() + "' \"$CLI\" play --device " + testsupport::kCapturePcm +
         " --speed 1 --repeat > /dev/null 2>> '" + errCli.string() + "' & }\n";
    s += first + "\nFIRST=$!\n";
    s += "until_for 60 served || { echo 'NOFIRST 1' >> $R; kill $FIRST; exit 3; }\n";
    s += second + "\nSECOND=$!\n";
    s += "until_for 60 grep -q 'watch bridge' '" + errSecond.string() +
         "' || { echo 'NOSECOND 1' >> $R; kill $FIRST $SECOND; exit 4; }\n";
    s += "kill -" + std::to_string(c.signal) + " $FIRST\nwait $FIRST\necho \"FIRST_EXIT $?\" >> $R\n";
    // The second serves within a few seconds; it is given thirty.
    s += "T0=$(date +%s%N)\n";
    s += "until_for 30 served\n";
    s += "echo \"TAKEN_OVER_MS $(( ($(date +%s%N) - T0) / 1000000 ))\" >> $R\n";
    s += "echo \"REPLY $(\"$CLI\" watch '{\"command\":\"retrieveVolume\"}' 2>&1)\" >> $R\n";
    s += "kill -0 $SECOND 2> /dev/null && echo 'SECOND running' >> $R\n";
    s += "kill -TERM $SECOND\nwait $SECOND\necho \"SECOND_EXIT $?\" >> $R\n";
    s += "served || echo 'AFTERWARDS unserved' >> $R\n";
    ASSERT_TRUE(testsupport::writeFile(script, s.data(), s.size()));

    const int status = testsupport::runCommand("timeout 240 " + testsupport::virtualDisplayCommand() + " bash '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string context = testsupport::readTextFile(report) + "\nwindow's errors:\n" +
                                testsupport::readTextFile(errWindow) + "\nvirelo-cli's errors:\n" +
                                testsupport::readTextFile(errCli);
    ASSERT_EQ(status, 0) << context;
    auto lines = testsupport::readKeyValueLines(report);
    EXPECT_EQ(lines["FIRST_EXIT"], std::to_string(128 + c.signal)) << context;
    EXPECT_EQ(lines["REPLY"].rfind("{\"masterVolume\":", 0), 0u) << "the remaining player was not reached\n" << context;
    EXPECT_EQ(lines["SECOND"], "running") << context;
    EXPECT_EQ(lines["SECOND_EXIT"], std::to_string(128 + SIGTERM)) << context;
    EXPECT_EQ(lines["AFTERWARDS"], "unserved") << "the socket went with the second player\n" << context;
    // The second said once, at its start, that another process serves the socket and that it serves it after
    // that; it said nothing more about the watch when it took the socket over.
    const std::string said = testsupport::readTextFile(errSecond);
    EXPECT_EQ(linesWith(said, "watch bridge"), 1) << context;
    EXPECT_EQ(linesWith(said, "another process already serves"), 1) << context;
    EXPECT_EQ(linesWith(said, "served here once that process ends"), 1) << context;
#endif
}

INSTANTIATE_TEST_SUITE_P(Players, WatchTakeOver,
                         ::testing::Values(TakeOverCase{"WindowFirstTerminated", true, SIGTERM},
                                           TakeOverCase{"WindowFirstKilled", true, SIGKILL},
                                           TakeOverCase{"CliFirstTerminated", false, SIGTERM}),
                         testsupport::byName);
