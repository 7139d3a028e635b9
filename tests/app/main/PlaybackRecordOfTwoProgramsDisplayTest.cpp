// Where playback stands, stored by two programs that play at once: the real program on a virtual display plays the
// first song of its songs page (tapped there, as a person would), and the command-line player plays another song of
// the library beside it; both are ended by SIGTERM, in either order. The next launch resumes the song, its list and
// its place of the program that ended last, never one program's song at the other's place. Skipped when Xvfb,
// xdotool or ImageMagick's import is missing.
#include "tests/app/main/LaunchedApp.h"
#include "tests/app/main/WindowScript.h"

#include "app/browser/VRLSongListViewController.h"
#include "app/host/VRLHost.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongLibraryHelper.h"
#include "app/shell/VRLSongPlayerLayout.h"
#include "platform/foundation/PropertyValue.h"

#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using namespace windowscript;
using platform::PropertyValue;

struct EndingCase {
    const char* name;
    bool windowEndsLast;
};

void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaybackRecordOfTwoPrograms : public ::testing::TestWithParam<EndingCase>
{
};

TEST_P(PlaybackRecordOfTwoPrograms, TheNextLaunchResumesTheSongAndPlaceOfTheProgramThatEndedLast)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    const EndingCase& c = GetParam();
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    for (const char* tool : {"xdotool", "import"})
        if (!testsupport::haveProgram(tool))
            GTEST_SKIP() << tool << " is missing";
    testsupport::XdgSandbox sandbox;
    // The songs page lists First, then Other: the window plays First (a minute long), the command-line player Other
    // (two minutes), so that a place of one read as the other's fraction is a place neither program stood at.
    const std::vector<std::string> songs = {"Two/first.wav", "Two/other.wav"};
    hosttest::writeToneWav(sandbox.documents() / songs[0], 16, 22050.0, 60.0, 440.0, {{"INAM", "First"}});
    hosttest::writeToneWav(sandbox.documents() / songs[1], 16, 22050.0, 120.0, 550.0, {{"INAM", "Other"}});
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        // The tutorial was seen.
        std::ofstream(defaults) << PropertyValue(PropertyValue::Dictionary{
                                                     {VRLSongListViewController::tutorialDisplayedKey, true}})
                                       .toJson();
    }
    const SongsListPlaces list = songsListPlaces();
    const VRLSongPlayerLayout player(CGRectMake(0, 0, kWindowWidth, kWindowHeight));
    const CGRect band = player.calcTransportViewFrame();
    const CGRect play = CGRectOffset(player.calcPlayButtonFrame(), CGRectGetMinX(band), CGRectGetMinY(band));

    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt",
                   cliOut = sandbox.root() / "cli-out.txt", cliErr = sandbox.root() / "cli-err.txt";
    const std::string cli = "'" VIRELO_CLI_PATH "'";
    const std::string now = "$(date +%s%N)";
    const auto elapsedMs = [](const std::string& since) { return "$(( ($(date +%s%N) - " + since + ") / 1000000 ))"; };

    std::string s = "R='" + report.string() + "'\n";
    s += kScreenFunctions;
    s += launchLines(err);
    // The songs page lists both songs once the library's catalogue holds them.
    s += waitForSongsInCatalogue("[a-z]*\\.wav", 2);
    // The window's song can have played no longer than since TW when it ends.
    s += "TW=" + now + "\n";
    s += playFirstHiResSongLines(list);
    s += waitInScript("[ $(blue " + contentRegion(play) + ") -gt 100 ]", "NOPLAYER", 6);
    // The command-line player plays the other song beside it (no longer than since TC when it ends).
    s += "TC=" + now + "\n";
    s += cli + " play '" + songs[1] + "' > '" + cliOut.string() + "' 2> '" + cliErr.string() + "' &\nC=$!\n";
    s += waitInScript("grep -q '^playing Two/other.wav' '" + cliOut.string() + "'", "NOCLI", 14);
    // Both play for a moment, then one ends; the other plays on a moment more and ends too.
    s += "sleep 2\n";
    const std::string endWindow = "kill -TERM $P\nwait $P\necho \"WINDOW_EXIT $?\" >> $R\n";
    const std::string endCli = "kill -TERM $C\nwait $C\necho \"CLI_EXIT $?\" >> $R\n";
    s += c.windowEndsLast ? endCli : endWindow;
    s += "sleep 1\n";
    s += c.windowEndsLast ? endWindow : endCli;
    s += "echo \"WINDOW_MS " + elapsedMs("$TW") + "\" >> $R\n";
    s += "echo \"CLI_MS " + elapsedMs("$TC") + "\" >> $R\n";

    const fs::path script = sandbox.root() / "run.sh";
    ASSERT_TRUE(testsupport::writeFile(script, s.data(), s.size()));
    const int status = testsupport::runCommand("timeout 150 " + testsupport::virtualDisplayCommand() + " bash '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string context = testsupport::readTextFile(report) + "\nwindow errors:\n" +
                                testsupport::readTextFile(err) + "\ncommand-line player:\n" +
                                testsupport::readTextFile(cliOut) + testsupport::readTextFile(cliErr) +
                                "\nsettings:\n" + testsupport::readTextFile(defaults);
    ASSERT_EQ(status, 0) << context;
    std::map<std::string, std::string> reported = testsupport::readKeyValueLines(report);
    EXPECT_EQ(reported["WINDOW_EXIT"], std::to_string(128 + SIGTERM)) << context;
    EXPECT_EQ(reported["CLI_EXIT"], std::to_string(128 + SIGTERM)) << context;

    // The next launch, as the program launches: the song list's screen resumes the stored song.
    launchtest::LaunchedApp app(sandbox, false,
                                [] { return VRLSongListViewController::makeRootNavigationController(); });
    ASSERT_TRUE(app.launch());
    VRLHost* host = VRLHost::getInstance();
    ASSERT_NE(host, nullptr);
    const std::vector<VRLSongIdentifier> entries = hosttest::songEntries(songs);
    for (const VRLSongIdentifier& song : entries)
        ASSERT_NE(song.songID, 0u) << song.filePath << " is not in the library";
    ASSERT_TRUE(hosttest::pumpUntil([&] { return !host->getSongList().empty(); })) << "nothing was resumed\n"
                                                                                   << context;
    // The window's list is its songs page (First, Other) at First; the command-line player's is Other alone.
    const std::vector<uint64_t> expectedList =
        c.windowEndsLast ? hosttest::songIdsOf(entries) : std::vector<uint64_t>{entries[1].songID};
    const VRLSongIdentifier& expectedSong = c.windowEndsLast ? entries[0] : entries[1];
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, expectedSong.songID)
        << "resumed " << host->getCurrentSongIdentifier().filePath << " instead of " << expectedSong.filePath << "\n"
        << context;
    EXPECT_EQ(hosttest::songIdsOf(host->getSongList()), expectedList) << context;
    // At a place that program's song had reached: it played for seconds, and no longer than since it started (the
    // output's buffer may hold a little more than was heard).
    const double position = host->getPlayPosition();
    const double playedAtMost = std::stod(reported[c.windowEndsLast ? "WINDOW_MS" : "CLI_MS"]) / 1000.0 + 1.0;
    EXPECT_GT(position, 1.0) << context;
    EXPECT_LE(position, playedAtMost) << context;
#endif
}

INSTANTIATE_TEST_SUITE_P(Endings, PlaybackRecordOfTwoPrograms,
                         ::testing::Values(EndingCase{"TheWindowEndsLast", true},
                                           EndingCase{"TheCommandLinePlayerEndsLast", false}),
                         testsupport::byName);

} // namespace
