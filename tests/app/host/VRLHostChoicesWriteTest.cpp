// The user's choices made through the host (the player screen, the settings screen, the watch, the desktop, the
// command line) reach the user defaults file a moment later, without a clean save: nothing is written at the change
// itself (nor in the watch's reply), and the file holds the choice soon after. Every such write holds one consistent
// state of playback (a list, one of its songs and a position), so a killed program resumes the list that played;
// song changes within a list, and the output rate following them, write nothing. A level the user sets is stored also
// when this program held it already and another program has stored another since. Where playback stands is stored
// by a program only once its user changed it there.
#include "tests/app/host/HostTestSupport.h"

#include "app/host/VRLAppleWatchController.h"
#include "platform/foundation/PropertyValue.h"

#include "tests/support/ParamName.h"
#include "tests/support/StoredPlayback.h"

#include <cmath>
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

/// The level the user sets again in this program, after another program stored another one in the same file: this
/// program's copy holds it already (it stored it itself).
constexpr float kVolumeSetAgain = -14.0f;

void setVolumeAgainAfterAnotherProgramStoredAnother(VRLHost& host)
{
    const std::filesystem::path file = platform::UserDefaults::standard().filePath();
    const std::filesystem::path configHome = file.parent_path().parent_path(); // <config>/virelo/defaults.json
    host.setMasterVolumeEnabled(true);
    host.setMasterVolume(kVolumeSetAgain);
    ASSERT_TRUE(pumpUntil([&] { return storedIs(storedRecord(configHome), "Master Volume", kVolumeSetAgain); }));
    {
        // Another program's store on the same file stores another level.
        platform::UserDefaults other(file);
        PropertyValue::Dictionary record =
            other.dictionaryForKey(VRLSettingRecord::kSettingsKey).value_or(PropertyValue::Dictionary());
        record["Master Volume"] = -3.0;
        other.setObject(record, VRLSettingRecord::kSettingsKey);
    }
    ASSERT_TRUE(storedIs(storedRecord(configHome), "Master Volume", -3.0));
    host.setMasterVolume(kVolumeSetAgain);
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
        ChoiceCase{"VolumeSetAgainAfterAnotherProgramStoredAnother", setVolumeAgainAfterAnotherProgramStoredAnother,
                   [](const auto& r) { return storedIs(r, "Master Volume", kVolumeSetAgain); }},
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

namespace
{

const std::vector<std::string> kMine = {"Mine/1.wav", "Mine/2.wav", "Mine/3.wav"};
constexpr const char* kTheirs = "Theirs/1.wav";
/// The position another program stored its song at.
constexpr float kTheirPosition = 0.75f;

struct OwnerCase {
    const char* name;
    std::function<void(VRLHost&)> action;
    /// The song current after the action, as the save stores it once this program owns where playback stands
    /// (nullptr: the action does not make it this program's, and the other program's record stays).
    const char* current;
    double position = -1.0; ///< the stored position after the action (-1: not looked at)
};

void PrintTo(const OwnerCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLHostPlaybackOwner : public HostSuite<VRLHostPlaybackOwner>, public ::testing::WithParamInterface<OwnerCase>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (const std::string& path : kMine)
            writeToneWav(documents / path, 16, 44100.0, 2.0, 440.0);
        writeToneWav(documents / kTheirs, 16, 44100.0, 2.0, 660.0);
    }

protected:
    testsupport::StoredPlayback stored() const
    {
        return testsupport::storedPlaybackIn(platform::UserDefaults::standard().filePath());
    }
    bool storedIsTheirs() const
    {
        const testsupport::StoredPlayback now = stored();
        return now.current == songEntry(kTheirs).songID && now.order == std::vector<uint64_t>{now.current} &&
               std::abs(now.position - kTheirPosition) < 1e-6;
    }
};

} // namespace

// An earlier run stored its list at its second song; this launch resumes it as the root screen does (the song, its
// lists, its position), and another program then stores its own place in the file. Until the user changes where
// playback stands in this program, its saves leave the other program's record as it is: the resume is no change of
// the user's. Each action of the user that changes it makes this program's record the one its saves store whole; the
// other choices do not.
TEST_P(VRLHostPlaybackOwner, ASaveStoresThisProgramsPlaybackOnlyOnceItsUserChangedIt)
{
    const OwnerCase& c = GetParam();
    const std::vector<VRLSongIdentifier> mine = songEntries(kMine);
    {
        VRLHost& earlier = rig.up();
        ASSERT_TRUE(earlier.playSong(mine[1], false));
        earlier.setSongList(mine);
        rig.settings->save();
        rig.down();
    }
    platform::UserDefaults::resetStandardForTesting();
    VRLHost& host = rig.up();
    ASSERT_TRUE(host.playSong(mine[1], false));
    host.restoreSongLists();
    host.restorePlayPosition();
    ASSERT_EQ(songIdsOf(host.getSongList()), songIdsOf(mine));
    ASSERT_FALSE(isShuffleMode(host.getPlayerMode()));
    testsupport::storeOtherProgramsPlayback(platform::UserDefaults::standard().filePath(), songEntry(kTheirs),
                                            kTheirPosition);
    rig.settings->save();
    ASSERT_TRUE(storedIsTheirs()) << "the resume made where playback stands this program's";

    c.action(host);
    rig.settings->save();
    if (c.current == nullptr) {
        EXPECT_TRUE(storedIsTheirs()) << "the other program's record was replaced";
        return;
    }
    const testsupport::StoredPlayback now = stored();
    EXPECT_EQ(now.current, songEntry(c.current).songID) << "the other program's record stayed";
    EXPECT_EQ(now.order, songIdsOf(mine));
    if (c.position >= 0.0) {
        EXPECT_NEAR(now.position, c.position, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, VRLHostPlaybackOwner,
    ::testing::Values(
        OwnerCase{"Play", [](VRLHost& h) { h.setPlayerStatus(VRLPlayerStatus::Play); }, "Mine/2.wav"},
        OwnerCase{"ListChosen", [](VRLHost& h) { h.setSongList(songEntries(kMine)); }, "Mine/2.wav"},
        OwnerCase{"Next", [](VRLHost& h) { ASSERT_TRUE(h.selectNextSong(true)); }, "Mine/3.wav"},
        OwnerCase{"Previous", [](VRLHost& h) { ASSERT_TRUE(h.selectPreviousSong(true)); }, "Mine/1.wav"},
        OwnerCase{"Seek", [](VRLHost& h) { h.setPlayPosition(0.5); }, "Mine/2.wav", 0.5},
        OwnerCase{"Restart", [](VRLHost& h) { h.restartCurrentSong(); }, "Mine/2.wav", 0.0},
        OwnerCase{"Scan", [](VRLHost& h) { h.setScanMode(VRLScanMode::FastForward); }, "Mine/2.wav"},
        OwnerCase{"Audition", [](VRLHost& h) { h.setAuditionMode(VRLAuditionMode::Forward); }, "Mine/2.wav"},
        OwnerCase{"Shuffle", [](VRLHost& h) { h.setPlayerMode(VRLPlayerMode::Shuffle); }, "Mine/2.wav"},
        // Choices that leave where playback stands as it is.
        OwnerCase{"RepeatIsNoChangeOfIt", [](VRLHost& h) { h.setRepeat(true); }, nullptr},
        OwnerCase{"ScanReleasedIsNoChangeOfIt", [](VRLHost& h) { h.setScanMode(VRLScanMode::None); }, nullptr}),
    testsupport::byName);
