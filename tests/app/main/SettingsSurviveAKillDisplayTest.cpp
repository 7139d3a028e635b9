// The real program on a virtual display, used as a person uses it, then killed: the buffer size chosen on the
// settings screen, repeat switched on on the player screen, and the volume, an equaliser preset and the equaliser
// switch set through the watch are still there at the next launch, though the program never saved at an exit
// (SIGKILL two seconds after the last change). So is where playback stood, as one whole: the stored defaults hold
// an earlier list (its songs since deleted, so the launch has nothing to resume), the user plays the first song of
// the songs page and the watch moves on to the next; the next launch resumes that song, in the songs page's list
// and order, at a place it had reached, never that song with the earlier list's order or place. ScreenPlaces on the
// screen come from the screens' own layouts. Skipped when Xvfb, xdotool or ImageMagick's import is missing.
#include "tests/app/main/LaunchedApp.h"
#include "tests/app/main/WindowScript.h"

#include "app/browser/VRLSongListViewController.h"
#include "app/host/VRLAppleWatchController.h"
#include "app/host/VRLHost.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongLibraryHelper.h"
#include "app/services/VRLEQManager.h"
#include "app/settings/VRLAudioSettingsValueSelectViewController.h"
#include "app/settings/VRLAudioSettingsViewController.h"
#include "app/shell/VRLSongPlayerLayout.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "platform/foundation/PropertyValue.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

#include "tests/support/TempDir.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using namespace windowscript;
using platform::PropertyValue;

const std::vector<std::string> kBufferSizes = {"256 Samples", "512 Samples", "1024 Samples", "2048 Samples",
                                               "4096 Samples"};
constexpr int kChosenSize = 3; // "2048 Samples"

/// Shell lines that wait until the region shows something else than the signature in $BEFORE and has stopped
/// moving (the same twice, 0.3 s apart): a screen that slid in has arrived.
[[maybe_unused]] std::string waitForNewStill(CGRect r, const std::string& tag, int code)
{
    const std::string g = contentRegion(r);
    return "i=0\nwhile :; do\n  a=$(sig " + g + "); sleep 0.3; b=$(sig " + g +
           ")\n  [ \"$a\" = \"$b\" ] && [ \"$a\" != \"$BEFORE\" ] && break\n  i=$((i+1)); [ $i -gt 100 ] && { echo '" +
           tag + " 1' >> $R; kill $P; exit " + std::to_string(code) + "; }\ndone\n";
}

/// Where things are on the screens, from their layouts (content coordinates, 375 x 667).
struct ScreenPlaces {
    SongsListPlaces list;
    CGRect play, repeat, settings;
    CGPoint bufferSizeRow;
    CGRect chosenSizeRow;
    CGRect settingsTable; ///< where the settings screen's rows show
};

[[maybe_unused]] ScreenPlaces screenPlaces()
{
    ScreenPlaces p;
    p.list = songsListPlaces();

    // The player screen fills the window.
    const VRLSongPlayerLayout player(CGRectMake(0, 0, kWindowWidth, kWindowHeight));
    const CGRect band = player.calcTransportViewFrame();
    p.play = CGRectOffset(player.calcPlayButtonFrame(), CGRectGetMinX(band), CGRectGetMinY(band));
    p.repeat = player.calcUtilsButtonFrame(1);
    p.settings = player.calcUtilsButtonFrame(3);

    // The settings screen in its navigation controller over the whole window, and the buffer sizes' list pushed
    // onto it, laid out as the program lays them out.
    UIApplication::sharedApplication().resetForTesting();
    {
        auto window = UIWindow::create(CGRectMake(0, 0, kWindowWidth, kWindowHeight));
        auto screen = std::make_shared<VRLAudioSettingsViewController>();
        auto navigation = UINavigationController::initWithRootViewController(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        UITableView* table = screen->tableView();
        const CGRect row = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
        p.bufferSizeRow = table->convertPointToView(middleOf(row), nullptr);
        const CGPoint top = table->convertPointToView(CGPointMake(0, 0), nullptr);
        p.settingsTable = CGRectMake(0, top.y, kWindowWidth, 120);

        auto list = std::make_shared<VRLAudioSettingsValueSelectViewController>();
        list->setValues(kBufferSizes);
        list->setEnables(kBufferSizes);
        list->setCurrentValue(kBufferSizes[0]);
        navigation->pushViewController(list, false);
        window->layoutIfNeeded();
        UITableView* sizes = list->tableView();
        const CGRect chosen = sizes->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(kChosenSize, 0));
        const CGPoint origin = sizes->convertPointToView(chosen.origin, nullptr);
        p.chosenSizeRow = CGRectMake(origin.x, origin.y, chosen.size.width, chosen.size.height);
        window->setRootViewController(nullptr);
    }
    UIApplication::sharedApplication().resetForTesting();
    VRLAudioDeviceManager::deleteInstance(); // the screen asked for it; the relaunch makes its own
    return p;
}

/// Song records as the settings store them.
PropertyValue songRecord(const VRLSongIdentifier& song)
{
    const VRLSettingController::SongRecord record = VRLSettingController::encodeSongRecord(song);
    return PropertyValue::Data(record.begin(), record.end());
}

[[maybe_unused]] PropertyValue songRecords(const std::vector<VRLSongIdentifier>& songs)
{
    PropertyValue::Array records;
    for (const VRLSongIdentifier& song : songs)
        records.push_back(songRecord(song));
    return records;
}

} // namespace

TEST(SettingsSurviveAKill, ChangesMadeByHandAreKeptThoughTheProgramIsKilled)
{
#if !defined(VIRELO_CLI_PATH)
    GTEST_SKIP() << "the command-line player is not built";
#else
    if (!testsupport::haveVirtualDisplay())
        GTEST_SKIP() << "Xvfb is missing";
    for (const char* tool : {"xdotool", "import"})
        if (!testsupport::haveProgram(tool))
            GTEST_SKIP() << tool << " is missing";
    testsupport::XdgSandbox sandbox;
    // The songs page lists B1, B2, B3: the list the user plays from.
    const std::vector<std::string> songs = {"Kill/B1.wav", "Kill/B2.wav", "Kill/B3.wav"};
    hosttest::writeToneWav(sandbox.documents() / songs[0], 16, 44100.0, 30.0, 440.0);
    hosttest::writeToneWav(sandbox.documents() / songs[1], 16, 44100.0, 30.0, 550.0);
    hosttest::writeToneWav(sandbox.documents() / songs[2], 16, 44100.0, 5.0, 660.0);
    // The earlier list, as a songs page passed it: songs of an earlier library (identifiers no record has now).
    std::vector<VRLSongIdentifier> listA(3);
    for (size_t i = 0; i < listA.size(); ++i) {
        listA[i].isEmpty = false;
        listA[i].songID = 0x5eed0000u + i;
        listA[i].playlistInfo.isEmpty = false;
        listA[i].playlistInfo.songListType = VRLSongListTypeSongs;
    }
    const fs::path defaults = sandbox.configHome() / "virelo" / "defaults.json";
    fs::create_directories(defaults.parent_path());
    {
        // The tutorial was seen; the application's own volume is in use. The earlier list was at nine tenths of
        // its second song.
        PropertyValue::Dictionary settings = {{"Master Volume Enabled", true},
                                              {"Master Volume", 0.0},
                                              {"Repeat", 0},
                                              {"Resume Playback", true},
                                              {"Current Song Info", songRecord(listA[1])},
                                              {"Current TimeBar Position", 0.9},
                                              {"Song Order", songRecords(listA)},
                                              {"Shuffled Song Order", songRecords({listA[2], listA[0], listA[1]})}};
        std::ofstream(defaults) << PropertyValue(PropertyValue::Dictionary{
                                                     {VRLSongListViewController::tutorialDisplayedKey, true},
                                                     {"Virelo Settings", std::move(settings)}})
                                       .toJson();
    }
    const ScreenPlaces p = screenPlaces();
    const fs::path report = sandbox.root() / "report.txt", err = sandbox.root() / "err.txt";
    const std::string cli = "'" VIRELO_CLI_PATH "'";

    std::string s = "R='" + report.string() + "'\n";
    s += kScreenFunctions;
    s += launchLines(err);
    // The songs page lists every song once the library's catalogue holds them: the list the user plays from is
    // then the whole of B1, B2, B3.
    s += waitForSongsInCatalogue("B[123]\\.wav", 3);
    s += playFirstHiResSongLines(p.list);
    // The player screen plays the song (its pause button in light blue); pause it.
    s += waitInScript("[ $(blue " + contentRegion(p.play) + ") -gt 100 ]", "NOPLAYER", 6);
    // The watch moves on to the list's next song, which plays from its start (T0 is before that: B2 cannot have
    // played longer than the time since); its reply names the song.
    s += "i=0\nuntil " + cli +
         " watch '{\"command\":\"retrievePlayingState\"}' > /dev/null 2>&1; do\n"
         "  i=$((i+1)); [ $i -gt 100 ] && { echo 'NOWATCH 1' >> $R; kill $P; exit 12; }; sleep 0.1\ndone\n";
    s += "T0=$(date +%s%N)\n";
    s += "echo \"FORWARD $(" + cli + " watch '{\"command\":\"forward\"}' | tr -d '\\n')\" >> $R\n";
    s += "xdotool mousemove " + contentPoint(middleOf(p.play)) + " click 1\n";
    s += waitInScript("[ $(blue " + contentRegion(p.play) + ") -lt 20 ]", "NOPAUSE", 7);
    // Repeat on: its button turns light blue.
    s += "xdotool mousemove " + contentPoint(middleOf(p.repeat)) + " click 1\n";
    s += waitInScript("[ $(blue " + contentRegion(p.repeat) + ") -gt 30 ]", "NOREPEAT", 8);
    // The settings screen, its Buffer Size row, then 2048 samples (the check mark moves there).
    s += "BEFORE=$(sig " + contentRegion(p.settingsTable) + ")\n";
    s += "xdotool mousemove " + contentPoint(middleOf(p.settings)) + " click 1\n";
    s += waitForNewStill(p.settingsTable, "NOSETTINGS", 9);
    s += "BEFORE=$(sig " + contentRegion(p.settingsTable) + ")\n";
    s += "xdotool mousemove " + contentPoint(p.bufferSizeRow) + " click 1\n";
    s += waitForNewStill(p.settingsTable, "NOSIZES", 10);
    const CGRect checkmark = CGRectMake(CGRectGetMaxX(p.chosenSizeRow) - 45, CGRectGetMinY(p.chosenSizeRow), 40,
                                        p.chosenSizeRow.size.height);
    s += "xdotool mousemove " + contentPoint(middleOf(p.chosenSizeRow)) + " click 1\n";
    s += waitInScript("[ $(white " + contentRegion(checkmark) + ") -gt 10 ]", "NOSIZE", 11);
    // The watch: the volume at a quarter, the first factory preset, the equaliser on.
    s += "i=0\nuntil " + cli +
         " watch '{\"command\":\"setMasterVolume\",\"masterVolume\":0.25}' > /dev/null 2>&1; do\n"
         "  i=$((i+1)); [ $i -gt 100 ] && { echo 'NOWATCH 1' >> $R; kill $P; exit 12; }; sleep 0.1\ndone\n";
    s += cli + " watch '{\"command\":\"selectPresetEQ\",\"index\":0}' > /dev/null\n";
    s += cli + " watch '{\"command\":\"setEQSwitch\",\"value\":true}' > /dev/null\n";
    // Two seconds later the program dies without a word.
    s += "sleep 2\nkill -KILL $P\nwait $P\necho \"EXIT $?\" >> $R\n";
    s += "echo \"SINCE_FORWARD_MS $(( ($(date +%s%N) - T0) / 1000000 ))\" >> $R\n";

    const fs::path script = sandbox.root() / "run.sh";
    ASSERT_TRUE(testsupport::writeFile(script, s.data(), s.size()));
    const int status = testsupport::runCommand("timeout 150 " + testsupport::virtualDisplayCommand() + " bash '" +
                                               script.string() + "' > /dev/null 2>&1");
    const std::string context = testsupport::readTextFile(report) + "\nerrors:\n" + testsupport::readTextFile(err);
    ASSERT_EQ(status, 0) << context;
    std::map<std::string, std::string> reported = testsupport::readKeyValueLines(report);
    EXPECT_EQ(reported["EXIT"], std::to_string(128 + SIGKILL)) << context;
    ASSERT_NE(reported["FORWARD"].find("B2"), std::string::npos) << "the watch moved on to B2\n" << context;

    // The next launch, as the program launches: the song list's screen resumes the stored song.
    launchtest::LaunchedApp app(sandbox, false,
                                [] { return VRLSongListViewController::makeRootNavigationController(); });
    ASSERT_TRUE(app.launch());
    VRLHost* host = VRLHost::getInstance();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isRepeat()) << "repeat was lost\n" << testsupport::readTextFile(defaults);
    juce::iOSAudioDSDIODevice* device = VRLAudioDeviceManager::getInstance()->getCurrentDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 2048) << "the buffer size was lost\n"
                                                           << testsupport::readTextFile(defaults);
    EXPECT_TRUE(host->isMasterVolumeEnabled());
    EXPECT_FLOAT_EQ(host->getMasterVolume(), VRLAppleWatchController::convertWALevelToHostLevel(0.25f))
        << "the volume was lost\n"
        << testsupport::readTextFile(defaults);
    // The equaliser as the next launch's model reads it.
    VRLEQManager equaliser(nullptr, platform::UserDefaults::standard(), VRLEQManager::userPresetsFilePath());
    EXPECT_EQ(equaliser.currentSettingName(), "Bass Booster") << testsupport::readTextFile(defaults);
    EXPECT_EQ(equaliser.retrieveEQGain(0), 5.0f);
    EXPECT_TRUE(equaliser.eqSwitch()) << "the equaliser switch was lost\n" << testsupport::readTextFile(defaults);

    // Where playback stood, as one whole: B2, in the songs page's list and order (neither the earlier list nor a
    // mix of the two), at a place B2 had reached before the kill.
    const std::vector<VRLSongIdentifier> listB = hosttest::songEntries(songs);
    for (const VRLSongIdentifier& song : listB)
        ASSERT_NE(song.songID, 0u) << song.filePath << " is not in the library";
    ASSERT_TRUE(hosttest::pumpUntil([&] { return !host->getSongList().empty(); }))
        << "nothing was resumed\n"
        << testsupport::readTextFile(defaults);
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, listB[1].songID)
        << host->getCurrentSongIdentifier().filePath << "\n"
        << testsupport::readTextFile(defaults);
    EXPECT_EQ(hosttest::songIdsOf(host->getSongList()), hosttest::songIdsOf(listB))
        << testsupport::readTextFile(defaults);
    const std::vector<uint64_t> order = hosttest::songIdsOf(listB),
                                shuffled = hosttest::songIdsOf(host->getShuffledSongList());
    EXPECT_TRUE(shuffled.empty() || std::is_permutation(shuffled.begin(), shuffled.end(), order.begin(), order.end()))
        << "the shuffled order is one of the same list";
    const double position = host->getPlayPosition();
    EXPECT_GE(position, 0.0);
    // The output's buffer may hold a little more than was heard.
    EXPECT_LE(position, std::stod(reported["SINCE_FORWARD_MS"]) / 1000.0 + 1.0)
        << "B2 resumes where it was, not at the earlier list's place\n"
        << testsupport::readTextFile(defaults);
#endif
}
