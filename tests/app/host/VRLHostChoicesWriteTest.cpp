// The user's choices made through the host (the player screen, the settings screen, the watch, the desktop, the
// command line) reach the user defaults file a moment later, without a clean save: nothing is written at the change
// itself (nor in the watch's reply), and the file holds the choice soon after. Every such write holds one consistent
// state of playback (a list, one of its songs and a position), so a killed program resumes the list that played;
// song changes within a list, and the output rate following them, write nothing.
#include "tests/app/host/HostTestSupport.h"

#include "app/host/VRLAppleWatchController.h"
#include "platform/foundation/PropertyValue.h"

#include "tests/support/ParamName.h"

#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

using namespace hosttest;

namespace
{

using platform::PropertyValue;

/// The settings record in the user defaults file now (empty when there is none).
PropertyValue::Dictionary storedRecord(const std::filesystem::path& configHome)
{
    std::ifstream in(configHome / "virelo" / "defaults.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto parsed = PropertyValue::fromJson(text.str());
    const PropertyValue* record = parsed ? parsed->find("Virelo Settings") : nullptr;
    return record != nullptr && record->dictionaryIf() != nullptr ? *record->dictionaryIf()
                                                                  : PropertyValue::Dictionary();
}

bool storedIs(const PropertyValue::Dictionary& record, const std::string& key, double value)
{
    auto found = record.find(key);
    return found != record.end() && found->second.toDouble() == value;
}

/// Where playback stood in a stored record: the current song and the song order, as song identifiers (0: none).
struct StoredPlayback {
    uint64_t current = 0;
    std::vector<uint64_t> order;
    bool operator==(const StoredPlayback&) const = default;
};

StoredPlayback storedPlayback(const PropertyValue::Dictionary& record)
{
    StoredPlayback playback;
    auto current = record.find("Current Song Info");
    if (current != record.end() && current->second.dataIf() != nullptr)
        playback.current = VRLSettingController::decodeSongRecord(*current->second.dataIf()).songID;
    auto order = record.find("Song Order");
    if (order != record.end() && order->second.arrayIf() != nullptr) {
        for (const PropertyValue& item : *order->second.arrayIf())
            playback.order.push_back(
                item.dataIf() != nullptr ? VRLSettingController::decodeSongRecord(*item.dataIf()).songID : 0);
    }
    return playback;
}

std::vector<uint64_t> songIds(const std::vector<std::string>& paths)
{
    std::vector<uint64_t> ids;
    for (const VRLSongIdentifier& entry : songEntries(paths))
        ids.push_back(entry.songID);
    return ids;
}

struct ChoiceCase {
    std::string name;
    std::function<void(VRLHost&)> change;
    std::function<bool(const PropertyValue::Dictionary&)> stored; ///< the choice is in the stored record
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

/// A request of the watch, answered before the function returns.
void watchRequest(PropertyValue::Dictionary request)
{
    VRLAppleWatchController controller;
    bool answered = false;
    controller.handleWatchKitExtensionRequest(
        request, [&answered](const std::optional<PropertyValue::Dictionary>&) { answered = true; });
    EXPECT_TRUE(answered);
}

class VRLHostChoicesWrite : public HostSuite<VRLHostChoicesWrite>, public ::testing::WithParamInterface<ChoiceCase>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / "Choices/1.wav", 16, 44100.0, 2.0, 440.0);
    }
};

} // namespace

TEST_P(VRLHostChoicesWrite, AChoiceReachesTheFileSoonWithoutACleanSave)
{
    const ChoiceCase& c = GetParam();
    VRLHost& host = rig.up();
    ASSERT_TRUE(host.playSong(songEntry("Choices/1.wav"), false));
    pump(); // the launch's own changes (restoring, the first song's rate) are written first
    ASSERT_FALSE(c.stored(storedRecord(sandbox->configHome()))) << "the case must change something";

    c.change(host);
    EXPECT_FALSE(c.stored(storedRecord(sandbox->configHome()))) << "nothing is written at the change itself";
    EXPECT_TRUE(pumpUntil([&] { return c.stored(storedRecord(sandbox->configHome())); }, 10.0))
        << "the choice never reached the file";
}

INSTANTIATE_TEST_SUITE_P(
    Choices, VRLHostChoicesWrite,
    ::testing::Values(
        ChoiceCase{"Repeat", [](VRLHost& h) { h.setRepeat(true); },
                   [](const auto& r) { return storedIs(r, "Repeat", 1); }},
        ChoiceCase{"Shuffle", [](VRLHost& h) { h.setPlayerMode(VRLPlayerMode::Shuffle); },
                   [](const auto& r) { return storedIs(r, "Player Mode", 2); }},
        ChoiceCase{"VolumeControl", [](VRLHost& h) { h.setMasterVolumeEnabled(true); },
                   [](const auto& r) { return storedIs(r, "Master Volume Enabled", 1); }},
        ChoiceCase{"Volume",
                   [](VRLHost& h) {
                       h.setMasterVolumeEnabled(true);
                       pump();
                       for (float dB = -1.0f; dB >= -20.0f; dB -= 1.0f) // a dragged slider
                           h.setMasterVolume(dB);
                   },
                   [](const auto& r) { return storedIs(r, "Master Volume", -20.0); }},
        ChoiceCase{
            "VolumeFromTheWatch",
            [](VRLHost& h) {
                h.setMasterVolumeEnabled(true);
                pump();
                watchRequest({{"command", PropertyValue("setMasterVolume")}, {"masterVolume", PropertyValue(0.25)}});
            },
            [](const auto& r) {
                return storedIs(r, "Master Volume", VRLAppleWatchController::convertWALevelToHostLevel(0.25f));
            }},
        ChoiceCase{"SampleRateFollowsTheSong", [](VRLHost& h) { h.setSynchronizeSampleRate(true); },
                   [](const auto& r) { return storedIs(r, "Synchronize SampleRate", 1); }},
        ChoiceCase{"ConversionQuality", [](VRLHost& h) { h.setHighQualityConversion(true); },
                   [](const auto& r) { return storedIs(r, "Real-Time Conversion", 1); }},
        ChoiceCase{"FixedSampleRate", [](VRLHost& h) { h.applyOutputSampleRate(96000.0); },
                   [](const auto& r) {
                       auto found = r.find("SampleRate");
                       if (found == r.end() || found->second.dictionaryIf() == nullptr)
                           return false;
                       for (const auto& [port, rate] : *found->second.dictionaryIf())
                           if (rate.toDouble() == 96000.0)
                               return true;
                       return false;
                   }}),
    testsupport::byName);

namespace
{

const std::vector<std::string> kListA = {"A/1.wav", "A/2.wav"};
const std::vector<std::string> kListB = {"B/1.wav", "B/2.wav"}; // the second at 96 kHz

class VRLHostPlaybackWrite : public HostSuite<VRLHostPlaybackWrite>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / kListA[0], 16, 44100.0, 0.5, 440.0);
        writeToneWav(documents / kListA[1], 16, 44100.0, 2.0, 550.0);
        writeToneWav(documents / kListB[0], 16, 44100.0, 2.0, 660.0);
        writeToneWav(documents / kListB[1], 16, 96000.0, 2.0, 770.0);
    }

protected:
    PropertyValue::Dictionary stored() const { return storedRecord(sandbox->configHome()); }
    /// A list chosen on a screen: the tapped song is loaded (paused, so that the test moves from song to song
    /// itself), then the list is set.
    static void choose(VRLHost& host, const std::vector<std::string>& paths, size_t tapped)
    {
        const auto list = songEntries(paths);
        ASSERT_TRUE(host.playSong(list[tapped], false));
        host.setSongList(list);
    }
};

} // namespace

// List A played and saved cleanly, then list B chosen: B is written soon, whole, with its song. B's second song, at
// 96 kHz, takes the output to its rate; neither the song change nor the rate writes anything (the record stays
// B's), and a later choice of the user writes list B with the song it plays then.
TEST_F(VRLHostPlaybackWrite, AListIsWrittenWithItsSongAndSongChangesWriteNothing)
{
    auto state = rig.route.testPcm("Test DAC");
    state->rates = {44100, 96000};
    VRLHost& host = rig.up();
    host.setSynchronizeSampleRate(true); // the output follows each song's rate
    choose(host, kListA, 0);
    ASSERT_TRUE(host.selectNextSong(true));
    rig.settings->save(); // Ctrl-C
    ASSERT_EQ(storedPlayback(stored()), (StoredPlayback{songIds(kListA)[1], songIds(kListA)}));

    choose(host, kListB, 0);
    const StoredPlayback listB{songIds(kListB)[0], songIds(kListB)};
    ASSERT_TRUE(pumpUntil([&] { return storedPlayback(stored()) == listB; }))
        << "the chosen list never reached the file";
    const PropertyValue::Dictionary written = stored();

    ASSERT_TRUE(host.selectNextSong(true));
    ASSERT_TRUE(pumpUntil([&] {
        juce::AudioIODevice* device = VRLAudioDeviceManager::getInstance()->getCurrentDevice();
        return device != nullptr && device->getCurrentSampleRate() == 96000.0 && !host.isRateChangePending();
    })) << "the output follows the song to 96 kHz";
    pump(2.0 * VRLDeferredSave::kDelaySeconds + 0.2);
    EXPECT_EQ(PropertyValue(stored()).toJson(), PropertyValue(written).toJson())
        << "a song change and the rate that follows it are no choice of the user";

    host.setPlayPosition(0.5);
    host.setRepeat(true);
    const StoredPlayback atB2{songIds(kListB)[1], songIds(kListB)};
    ASSERT_TRUE(pumpUntil([&] { return storedIs(stored(), "Repeat", 1); }));
    EXPECT_EQ(storedPlayback(stored()), atB2) << "the list with the song it plays now";
    EXPECT_NEAR(stored().at("Current TimeBar Position").toDouble().value_or(0.0), 0.5, 0.01) << "and the position";
}

// Before the user changes where playback stands in this program (a launch whose resume waits for the library, or
// has resumed), a choice of the user writes the stored playback as it was: nothing is lost and the root screen
// still finds the song to resume.
TEST_F(VRLHostPlaybackWrite, BeforeAListIsTakenWritesKeepTheStoredPlayback)
{
    VRLHost& host = rig.up();
    choose(host, kListA, 1);
    rig.settings->save();
    const StoredPlayback saved{songIds(kListA)[1], songIds(kListA)};
    ASSERT_EQ(storedPlayback(stored()), saved);

    rig.down();
    platform::UserDefaults::resetStandardForTesting();
    VRLHost& relaunched = rig.up();
    relaunched.setRepeat(true);
    ASSERT_TRUE(pumpUntil([&] { return storedIs(stored(), "Repeat", 1); }));
    EXPECT_EQ(storedPlayback(stored()), saved);
    EXPECT_EQ(rig.settings->getCurrentSongInfo().songID, saved.current);

    // The resume as the root screen makes it: the song, then its lists. That is no change of the user's: the
    // stored playback stays as it is until the user moves in the list, from then on the host's own is written.
    VRLSongIdentifier resumed = songEntries(kListA)[1];
    ASSERT_TRUE(relaunched.playSong(resumed, false));
    relaunched.restoreSongLists();
    relaunched.setRepeat(false);
    ASSERT_TRUE(pumpUntil([&] { return storedIs(stored(), "Repeat", 0); }));
    EXPECT_EQ(storedPlayback(stored()), saved);
    ASSERT_TRUE(relaunched.selectPreviousSong(true));
    relaunched.setRepeat(true);
    ASSERT_TRUE(pumpUntil([&] { return storedIs(stored(), "Repeat", 1); }));
    EXPECT_EQ(storedPlayback(stored()), (StoredPlayback{songIds(kListA)[0], songIds(kListA)}));
}

// A launch whose resume waits for the library (it does not list the stored song yet) has made the stored song
// current, without its lists or its position. A quit then (the clean save, as at a minimise) keeps the stored
// playback as it was, and the next launch, with the library listing the songs again, resumes the list whole: its
// song, both orders and the position.
TEST_F(VRLHostPlaybackWrite, AQuitWhileTheResumeWaitsForTheLibraryKeepsTheStoredList)
{
    std::vector<std::string> paths = kListA;
    paths.insert(paths.end(), kListB.begin(), kListB.end());
    VRLHost& host = rig.up();
    host.setPlayerMode(VRLPlayerMode::Shuffle);
    host.setRepeat(true); // next always has a song to go to, wherever the shuffle put the current one
    choose(host, paths, 1);
    host.setPlayPosition(0.5);
    rig.settings->save();
    const VRLHostSavedState saved = VRLHostSavedState::read(*rig.settings);
    ASSERT_EQ(saved.currentSong.songID, songIds(paths)[1]);
    ASSERT_EQ(songIdsOf(saved.songOrder), songIds(paths));
    ASSERT_EQ(saved.shuffledSongOrder.size(), paths.size());
    ASSERT_NEAR(saved.position, 0.5, 0.01);

    // The next launch: the library has not loaded its catalogue yet and lists nothing. The resume tries the stored
    // song, as the root screen does (no path: the library did not find it), and fails; the window is closed.
    rig.down();
    platform::UserDefaults::resetStandardForTesting();
    {
        VRLDocumentsFileMonitor monitor;
        HighResolutionSongLibrary loading(monitor);
        HighResolutionSongLibrary::setSharedInstanceForTesting(&loading);
        VRLHost& waiting = rig.up();
        VRLSongIdentifier stored = rig.settings->getCurrentSongInfo();
        stored.isEmpty = false;
        const bool loaded = waiting.playSong(stored, false);
        rig.settings->save();
        rig.down();
        HighResolutionSongLibrary::setSharedInstanceForTesting(&library->get());
        ASSERT_FALSE(loaded) << "the library lists nothing yet";
    }
    platform::UserDefaults::resetStandardForTesting();

    // The launch after: the resume as the root screen makes it, the song, then its lists and the position.
    VRLHost& resumed = rig.up();
    VRLSongIdentifier song = songEntry(paths[1]);
    song.playlistInfo = rig.settings->getCurrentSongInfo().playlistInfo;
    ASSERT_EQ(rig.settings->getCurrentSongInfo().songID, song.songID);
    ASSERT_TRUE(resumed.playSong(song, false));
    resumed.restoreSongLists();
    resumed.restorePlayPosition();
    EXPECT_EQ(resumed.getCurrentSongIdentifier().songID, songIds(paths)[1]);
    EXPECT_EQ(songIdsOf(resumed.getSongList()), songIds(paths)) << "the list";
    EXPECT_EQ(songIdsOf(resumed.getShuffledSongList()), songIdsOf(saved.shuffledSongOrder)) << "its shuffled order";
    EXPECT_NEAR(resumed.getPlayPosition(), 1.0, 0.05) << "half of the 2 s song";
    VRLSongIdentifier next;
    EXPECT_TRUE(resumed.getAdjacentSong(true, next)) << "next has somewhere to go";
    EXPECT_NE(next.songID, song.songID);
}
