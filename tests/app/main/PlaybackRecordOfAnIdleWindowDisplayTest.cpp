// Where playback stands, between a window that only shows the song it resumed and the command-line player that
// plays. The command-line player plays First and is stopped; the real program on a virtual display then resumes
// First, paused, and the user leaves it so. The command-line player plays Other beside it. Whatever the idle window
// saves meanwhile (a volume from the watch remote, Repeat tapped, its close) leaves the command-line player's record
// as it is, also when that player is killed after the window closed; only a play pressed in the window makes the
// window's record the one its saves store. Each case ends with the command-line player started without paths, which
// goes on where the record says. Skipped when Xvfb, xdotool or ImageMagick's import is missing.
#include "tests/app/main/WindowScript.h"

#include "app/browser/VRLSongListViewController.h"
#include "app/services/VRLSettingRecord.h"
#include "app/shell/VRLSongPlayerLayout.h"
#include "platform/foundation/PropertyValue.h"

#include "tests/app/host/HostTestSupport.h"
#include "tests/support/ParamName.h"
#include "tests/support/StoredPlayback.h"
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

/// First is 45 s long and the first run plays 6 s of it; Other is 120 s long and the second run plays 3 s of it: a
/// place of one read as the other's fraction is a place neither program stood at.
constexpr double kFirstSeconds = 45.0, kOtherSeconds = 120.0;
constexpr int kFirstPlayed = 6, kOtherPlayed = 3;

using testsupport::StoredPlayback;

enum class Idle { RemoteVolumeRepeatAndClose, CloseThenKillThePlayer, PlayPressedInTheWindow };

struct IdleCase {
    const char* name;
    Idle what;
};

void PrintTo(const IdleCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlaybackRecordOfAnIdleWindow : public ::testing::TestWithParam<IdleCase>
{
};

} // namespace

TEST_P(PlaybackRecordOfAnIdleWindow, TheRecordIsThatOfTheProgramWhereTheUserLastMovedPlayback)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    const IdleCase& c = GetParam();
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    for (const char* tool : {"xdotool", "import"})
        if (!testsupport::haveProgram(tool))
            GTEST_SKIP() << tool << " is missing";
    testsupport::XdgSandbox sandbox;
    const std::vector<std::string> songs = {"Two/first.wav", "Two/other.wav"};
    hosttest::writeToneWav(sandbox.documents() / songs[0], 16, 22050.0, kFirstSeconds, 440.0, {{"INAM", "First"}});
    hosttest::writeToneWav(sandbox.documents() / songs[1], 16, 22050.0, kOtherSeconds, 550.0, {{"INAM", "Other"}});
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        // The tutorial was seen; the application's own volume is in use, so that a volume the remote sets is written.
        PropertyValue::Dictionary settings = {{"Master Volume Enabled", true}, {"Master Volume", 0.0}};
        std::ofstream(defaults) << PropertyValue(PropertyValue::Dictionary{
                                                     {VRLSongListViewController::tutorialDisplayedKey, true},
                                                     {VRLSettingRecord::kSettingsKey, std::move(settings)}})
                                       .toJson();
    }
    const VRLSongPlayerLayout player(CGRectMake(0, 0, kWindowWidth, kWindowHeight));
    const CGRect band = player.calcTransportViewFrame();
    const CGRect play = CGRectOffset(player.calcPlayButtonFrame(), CGRectGetMinX(band), CGRectGetMinY(band));
    const CGRect repeat = player.calcUtilsButtonFrame(1);

    const fs::path root = sandbox.root();
    const fs::path report = root / "report.txt", err = root / "err.txt", cliErr = root / "cli-err.txt";
    const std::string saved = "'" + defaults.string() + "'";
    auto snapshot = [&](const std::string& name) { return "cp " + saved + " '" + (root / name).string() + "'\n"; };

    std::string s = "R='" + report.string() + "'\nCLI='" VIRELO_CLI_PATH "'\n";
    s += kScreenFunctions;
    // cli OUT ARGS...: the command-line player in the background (C), its output in OUT.
    s += "cli() { o=\"$1\"; shift; \"$CLI\" play \"$@\" > \"$o\" 2>> '" + cliErr.string() + "' & C=$!; }\n";
    s += "until_for() { _end=$(( $(date +%s) + $1 )); shift; until \"$@\"; do [ $(date +%s) -ge $_end ] && return 1; "
         "sleep 0.1; done; }\n";
    s += "says() { grep -q \"$2\" \"$1\" 2>/dev/null; }\n";
    s += "stored() { tr -d ' \\n\\t' < " + saved + " 2>/dev/null | grep -qF \"$1\"; }\n";
    // The first run plays First for a while and is stopped: the record is First there.
    s += "cli '" + (root / "out1.txt").string() + "' '" + songs[0] + "'\n";
    s += "until_for 60 says '" + (root / "out1.txt").string() +
         "' '^playing Two/first.wav' || { echo 'NOFIRST 1' "
         ">> $R; kill $C; exit 3; }\n";
    s += "sleep " + std::to_string(kFirstPlayed) + "\nkill -INT $C\nwait $C\necho \"FIRST_EXIT $?\" >> $R\n";
    s += snapshot("after-first.json");
    // The window resumes First, paused (the watch remote, which it serves, finds a song loaded), and is left so.
    s += launchLines(err);
    s += "resumed() { \"$CLI\" watch '{\"command\":\"retrievePlayingState\"}' 2>/dev/null | grep -q "
         "'\"playable\":true'; }\n";
    s += "until_for 60 resumed || { echo 'NORESUME 1' >> $R; kill $P; exit 4; }\n";
    // The player screen is drawn: its play button, light grey (the pause button that shows while playing is light
    // blue).
    s += "grey() { import -window root -crop \"$1\" -depth 8 txt:- 2>/dev/null | "
         "awk -F'[(),]' 'NR>1 && $3+0>180 && $4+0>180 && $5+0>180 {n++} END {print n+0}'; }\n";
    s += waitInScript("[ $(grey " + contentRegion(play) + ") -gt 100 ]", "NOPLAYER", 5);
    // The second run plays Other beside it.
    s += "cli '" + (root / "out2.txt").string() + "' '" + songs[1] + "'\n";
    s += "until_for 60 says '" + (root / "out2.txt").string() +
         "' '^playing Two/other.wav' || { echo 'NOOTHER 1' "
         ">> $R; kill $C $P; exit 6; }\n";
    s += "sleep " + std::to_string(kOtherPlayed) + "\n";
    const std::string endWindow = "kill -TERM $P\nwait $P\necho \"WINDOW_EXIT $?\" >> $R\n";
    switch (c.what) {
    case Idle::RemoteVolumeRepeatAndClose:
        s += "kill -INT $C\nwait $C\necho \"OTHER_EXIT $?\" >> $R\n";
        s += snapshot("after-other.json");
        // The watch remote sets the volume (0.3 of its scale is -21 dB): the window serves it and saves.
        s += "\"$CLI\" watch '{\"command\":\"setMasterVolume\",\"masterVolume\":0.3}' > /dev/null 2>&1\n";
        s += "until_for 20 stored '\"MasterVolume\":{\"$real\":-21' || echo 'NOVOLUME 1' >> $R\n";
        s += snapshot("after-volume.json");
        // Repeat tapped in the window: it saves again.
        s += "xdotool mousemove " + contentPoint(middleOf(repeat)) + " click 1\n";
        s += "until_for 20 stored '\"Repeat\":1' || echo 'NOREPEAT 1' >> $R\n";
        s += snapshot("after-repeat.json");
        s += endWindow;
        break;
    case Idle::CloseThenKillThePlayer:
        // The window closes first; the command-line player is killed later, without its save as it ends.
        s += endWindow;
        s += "sleep 1\nkill -KILL $C\nwait $C\necho \"OTHER_EXIT $?\" >> $R\n";
        break;
    case Idle::PlayPressedInTheWindow:
        s += "kill -INT $C\nwait $C\necho \"OTHER_EXIT $?\" >> $R\n";
        s += snapshot("after-other.json");
        // The user presses play in the window: First plays on from where it was resumed.
        s += "xdotool mousemove " + contentPoint(middleOf(play)) + " click 1\n";
        s += waitInScript("[ $(blue " + contentRegion(play) + ") -gt 100 ]", "NOPLAY", 7);
        s += "sleep 2\n";
        s += endWindow;
        break;
    }
    s += snapshot("after-window.json");
    // The command-line player started without paths goes on where the record says.
    s += "cli '" + (root / "out3.txt").string() + "' --speed 20\n";
    s += "until_for 60 says '" + (root / "out3.txt").string() + "' '^playing' || echo 'NORESUMED 1' >> $R\n";
    s += "kill -INT $C\nwait $C\necho \"RESUMED $(head -n 1 '" + (root / "out3.txt").string() + "')\" >> $R\n";
    // The songs' identifiers, as the programs' library gives them.
    s += "\"$CLI\" library > '" + (root / "library.txt").string() + "' 2> /dev/null\n";

    const fs::path script = root / "run.sh";
    ASSERT_TRUE(testsupport::writeFile(script, s.data(), s.size()));
    const int status = testsupport::runCommand("timeout 200 " + testsupport::virtualDisplayCommand() + " bash '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string context = testsupport::readTextFile(report) + "\nwindow errors:\n" +
                                testsupport::readTextFile(err) + "\ncommand-line player:\n" +
                                testsupport::readTextFile(cliErr) + "\nsettings:\n" +
                                testsupport::readTextFile(defaults);
    ASSERT_EQ(status, 0) << context;
    std::map<std::string, std::string> reported = testsupport::readKeyValueLines(report);
    for (const char* missing : {"NOVOLUME", "NOREPEAT", "NORESUMED"})
        EXPECT_EQ(reported.count(missing), 0u) << missing << "\n" << context;
    EXPECT_EQ(reported["WINDOW_EXIT"], std::to_string(128 + SIGTERM)) << context;

    const std::map<std::string, uint64_t> ids = testsupport::libraryIdentifiersIn(root / "library.txt");
    const uint64_t first = ids.count(songs[0]) ? ids.at(songs[0]) : 0,
                   other = ids.count(songs[1]) ? ids.at(songs[1]) : 0;
    ASSERT_NE(first, 0u);
    ASSERT_NE(other, 0u);
    const StoredPlayback afterFirst = testsupport::storedPlaybackIn(root / "after-first.json");
    ASSERT_EQ(afterFirst.current, first) << context;

    // Other, in the second run's list, at a place Other reached in the second run (its first seconds).
    auto isTheSecondRuns = [&](const StoredPlayback& r) {
        return r.current == other && r.order == std::vector<uint64_t>{other} && r.position >= 0 &&
               r.position * kOtherSeconds < kOtherPlayed + 2.0;
    };
    auto describe = [](const StoredPlayback& r) {
        return "song " + std::to_string(r.current) + ", " + std::to_string(r.order.size()) + " in the list, at " +
               std::to_string(r.position);
    };
    const StoredPlayback atEnd = testsupport::storedPlaybackIn(root / "after-window.json");
    if (c.what == Idle::PlayPressedInTheWindow) {
        ASSERT_TRUE(isTheSecondRuns(testsupport::storedPlaybackIn(root / "after-other.json"))) << context;
        // The window's saves store its own record from the play on: First, on from where the window resumed it.
        EXPECT_EQ(atEnd.current, first) << describe(atEnd) << "\n" << context;
        EXPECT_GT(atEnd.position, afterFirst.position) << describe(atEnd) << "\n" << context;
        EXPECT_EQ(reported["RESUMED"].rfind("playing Two/first.wav", 0), 0u) << context;
        return;
    }
    if (c.what == Idle::RemoteVolumeRepeatAndClose) {
        const StoredPlayback afterOther = testsupport::storedPlaybackIn(root / "after-other.json");
        ASSERT_TRUE(isTheSecondRuns(afterOther)) << describe(afterOther) << "\n" << context;
        for (const char* name : {"after-volume.json", "after-repeat.json", "after-window.json"}) {
            const StoredPlayback r = testsupport::storedPlaybackIn(root / name);
            EXPECT_EQ(r.current, afterOther.current) << name << ": " << describe(r) << "\n" << context;
            EXPECT_EQ(r.order, afterOther.order) << name << "\n" << context;
            EXPECT_EQ(r.position, afterOther.position) << name << "\n" << context;
        }
    }
    EXPECT_TRUE(isTheSecondRuns(atEnd)) << describe(atEnd) << "\n" << context;
    EXPECT_EQ(reported["RESUMED"].rfind("playing Two/other.wav", 0), 0u) << context;
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaybackRecordOfAnIdleWindow,
                         ::testing::Values(IdleCase{"RemoteVolumeRepeatAndClose", Idle::RemoteVolumeRepeatAndClose},
                                           IdleCase{"CloseThenKillThePlayer", Idle::CloseThenKillThePlayer},
                                           IdleCase{"PlayPressedInTheWindow", Idle::PlayPressedInTheWindow}),
                         testsupport::byName);
