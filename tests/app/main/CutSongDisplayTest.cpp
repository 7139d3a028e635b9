// A song file cut short in place while the real window plays it (a copy still being written, a file replaced): the
// window names the song in one line on the standard error, as virelo-cli does, with where its data ended. The real
// program on a virtual display, its first song played by a click as a person plays it. Skipped when Xvfb, xdotool or
// ImageMagick's import is missing.
#include "tests/app/host/HostTestSupport.h"
#include "tests/app/main/WindowScript.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// The song: 192 kHz, which the player reads about five seconds ahead of what it plays (the output following the
// song's rate), so that a cut made as it plays is met within seconds; long enough for the cut to be well inside it.
constexpr double kCutSongRate = 192000;
constexpr double kCutSongSeconds = 20;

TEST(MainWindowCutSong, ASongCutShortWhileItPlaysIsNamedInOneLineOnTheStandardError)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    using namespace windowscript;
    if (!testsupport::haveVirtualDisplay() || !testsupport::haveProgram("xdotool") ||
        !testsupport::haveProgram("import"))
        GTEST_SKIP() << "Xvfb, xdotool or import is missing";
    testsupport::XdgSandbox sandbox;
    const fs::path song = sandbox.documents() / "Cut" / "first.wav";
    hosttest::writeToneWav(song, 24, kCutSongRate, kCutSongSeconds, 440.0);
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        // The tutorial was seen; the output follows the song's rate, so the player's read-ahead is its own rate's.
        std::ofstream(defaults) << R"({"Tutorial Already displayed": true, )"
                                   R"("Virelo Settings": {"Synchronize SampleRate": true}})";
    }
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   script = sandbox.root() / "run.sh";
    std::string s = "R='" + report.string() + "'\n";
    s += kScreenFunctions;
    s += launchLines(err);
    s += playFirstHiResSongLines(songsListPlaces());
    s += waitInScript("'" VIRELO_CLI_PATH "' watch '{\"command\":\"retrievePlayingState\"}' 2>/dev/null | "
                      "grep -q '\"playing\":true'",
                      "NOPLAY", 6);
    // Cut to a tenth (two seconds of the twenty) as it plays: less than the player has read by now.
    s += "truncate -s " + std::to_string(fs::file_size(song) / 10) + " '" + song.string() + "'\n";
    // The line comes once the player has played what it had read (about five seconds).
    s += "i=0\nuntil grep -q 'could not be played whole' '" + err.string() +
         "'; do i=$((i+1)); [ $i -gt 300 ] && break; sleep 0.1; done\n";
    s += "kill -TERM $P\nwait $P\necho \"EXIT $?\" >> $R\n";
    ASSERT_TRUE(testsupport::writeFile(script, s.data(), s.size()));
    const int status = testsupport::runCommand("timeout 150 " + testsupport::virtualDisplayCommand() + " bash '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string errors = testsupport::readTextFile(err);
    const std::string context = testsupport::readTextFile(report) + "\nerrors:\n" + errors;
    ASSERT_EQ(status, 0) << context;
    EXPECT_EQ(testsupport::readKeyValueLines(report)["EXIT"], std::to_string(128 + SIGTERM)) << context;
    // One line, in virelo-cli's words: the song named relative to Documents, where its data ended (past the cut,
    // which the player had read beyond before the cut) and its stated length.
    std::vector<std::string> reports;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);)
        if (line.find("could not be played whole") != std::string::npos)
            reports.push_back(line);
    ASSERT_EQ(reports.size(), 1u) << context;
    std::smatch where;
    ASSERT_TRUE(std::regex_match(reports[0], where,
                                 std::regex("virelo: Cut/first\\.wav could not be played whole: its data ends after "
                                            "([0-9]+\\.[0-9]) s of 20\\.0 s")))
        << reports[0];
    EXPECT_GT(std::stod(where[1].str()), 0.0) << reports[0];
    EXPECT_LT(std::stod(where[1].str()), kCutSongSeconds) << reports[0];
#endif
}

} // namespace
