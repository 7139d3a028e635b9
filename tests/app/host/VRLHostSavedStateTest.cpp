// The host's saved state through the settings: what a run stores is what the next run reads (across a real
// write and re-read of the user defaults), with and without "resume playback".
#include "app/host/VRLHostSavedState.h"

#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingDataManager.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/ParamName.h"
#include "tests/support/StoredPlayback.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The id alone fixes the path, play order and playlist ID, so two songs of different ids never
// match in those fields. For id 2 they are Album/2.flac, play order 2 (2 % 3) and playlist ID 22;
// id 3 gives play order 0 and playlist ID 33.
VRLSongIdentifier song(uint64_t id, bool mediaItem = false, uint8_t listType = VRLSongListTypeSongs)
{
    VRLSongIdentifier s;
    s.isEmpty = false;
    s.isiPodLibrary = mediaItem;
    s.songID = id;
    s.filePath = "Album/" + std::to_string(id) + ".flac";
    s.playlistInfo.isEmpty = false;
    s.playlistInfo.songListType = listType;
    s.playlistInfo.playlistPlayOrder = id % 3;
    s.playlistInfo.playlistID = id * 11;
    return s;
}

/// A song record as the settings give it back: stored without its empty flag and path.
VRLSongIdentifier asStored(VRLSongIdentifier s)
{
    // The record came in by value, so the caller's song keeps its own flag and path and can still
    // be saved or compared afterwards.
    s.isEmpty = true;
    s.filePath.clear();
    return s;
}

// Keeps the order and length of the list, so comparing with the result also checks the order in
// which the songs were stored. An empty list stays empty.
std::vector<VRLSongIdentifier> asStored(const std::vector<VRLSongIdentifier>& list)
{
    std::vector<VRLSongIdentifier> stored;
    for (const VRLSongIdentifier& s : list)
        stored.push_back(asStored(s));
    return stored;
}

// Each test starts as a fresh run, because SetUp goes through the same relaunch the tests use
// later. The singletons outlive a test body, so TearDown drops them and no settings leak into the
// next test.
class VRLHostSavedStateTest : public ::testing::Test
{
protected:
    void SetUp() override { relaunch(); }
    void TearDown() override
    {
        VRLSettingController::deleteInstance();
        VRLAudioDeviceManager::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
    }

    /// What a new run sees: the user defaults read again from their file, a new data manager and controller.
    VRLSettingController& relaunch()
    {
        // The old controller and data manager go and the defaults are reset before the new
        // controller is created; created earlier, it could still see values held in memory and not
        // what the file holds. References to the previous controller are invalid from here on.
        VRLSettingController::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
        platform::UserDefaults::resetStandardForTesting();
        settings = VRLSettingController::createInstance();
        return *settings;
    }
    /// Saves the state, writes the settings and reads them in a new run.
    VRLHostSavedState roundTrip(const VRLHostSavedState& state)
    {
        VRLHostSavedState::save(*settings, state);
        // save only hands the state to the settings; this call writes them out. Without it the
        // relaunch would read the previous file. EXPECT is used because an ASSERT needs a function
        // returning void.
        EXPECT_TRUE(VRLSettingDataManager::sharedManager()->saveData());
        return VRLHostSavedState::read(relaunch());
    }

    // The two lists hold the same three songs in different orders (1, 2, 3 and 3, 1, 2), so a
    // mix-up of the lists shows in a comparison. The volume and position are exact in binary
    // floating point.
    static VRLHostSavedState sample()
    {
        VRLHostSavedState state;
        state.playerMode = VRLPlayerMode::OneShuffledSong;
        state.repeat = true;
        state.synchronizeSampleRate = true;
        state.highQualityConversion = true;
        state.masterVolume = -17.5f;
        state.masterVolumeEnabled = true;
        state.position = 0.375f;
        state.currentSong = song(2, false, VRLSongListTypeAlbum);
        state.songOrder = {song(1), song(2, false, VRLSongListTypeAlbum), song(3, true)};
        state.shuffledSongOrder = {song(3, true), song(1), song(2, false, VRLSongListTypeAlbum)};
        return state;
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it is there
    // for as long as the singletons are.
    testsupport::XdgSandbox sandbox;
    // Replaced by every relaunch, and so by every roundTrip; tests go through this member and keep
    // no copy of the pointer across those calls.
    VRLSettingController* settings = nullptr;
};

TEST_F(VRLHostSavedStateTest, WithResumeEverythingComesBack)
{
    settings->setResumePlayback(true);
    const VRLHostSavedState saved = sample();
    const VRLHostSavedState read = roundTrip(saved);
    EXPECT_EQ(read.playerMode, saved.playerMode);
    EXPECT_TRUE(read.repeat);
    EXPECT_TRUE(read.synchronizeSampleRate);
    EXPECT_TRUE(read.highQualityConversion);
    EXPECT_FLOAT_EQ(read.masterVolume, -17.5f);
    EXPECT_TRUE(read.masterVolumeEnabled);
    EXPECT_FLOAT_EQ(read.position, 0.375f);
    EXPECT_EQ(read.currentSong, asStored(saved.currentSong));
    EXPECT_EQ(read.songOrder, asStored(saved.songOrder));
    EXPECT_EQ(read.shuffledSongOrder, asStored(saved.shuffledSongOrder));
}

TEST_F(VRLHostSavedStateTest, WithoutResumeTheChoicesStayAndWherePlaybackStoodIsCleared)
{
    settings->setResumePlayback(true);
    // Leaves a real song, position and lists in the file first. The empty values expected below
    // therefore show that the second save overwrote them, not merely that nothing was ever stored.
    roundTrip(sample()); // a run that resumed
    // Acts on the controller that roundTrip has just created, since the one used above is gone.
    settings->setResumePlayback(false);
    const VRLHostSavedState read = roundTrip(sample());
    EXPECT_EQ(read.playerMode, VRLPlayerMode::OneShuffledSong);
    EXPECT_TRUE(read.repeat);
    EXPECT_TRUE(read.synchronizeSampleRate);
    EXPECT_TRUE(read.highQualityConversion);
    EXPECT_FLOAT_EQ(read.masterVolume, -17.5f);
    EXPECT_TRUE(read.masterVolumeEnabled);
    EXPECT_EQ(read.position, 0.0f);
    EXPECT_EQ(read.currentSong, VRLSongIdentifier{});
    EXPECT_EQ(read.songOrder, std::vector<VRLSongIdentifier>{VRLSongIdentifier{}}) << "one empty record";
    EXPECT_EQ(read.shuffledSongOrder, std::vector<VRLSongIdentifier>{VRLSongIdentifier{}});
}

TEST_F(VRLHostSavedStateTest, TheStoredValuesAreTheSettingsOwnNumbers)
{
    settings->setResumePlayback(true);
    VRLHostSavedState state = sample();
    VRLHostSavedState::save(*settings, state);
    // Read straight from the controller, with no write or relaunch between, so these are the
    // numbers save itself sets.
    EXPECT_EQ(settings->getPlayerMode(), 3u);
    EXPECT_EQ(settings->getRepeat(), 1u);
    EXPECT_EQ(settings->getRealTimeConversion(), 1u);
    // The second save goes over the first, so the zeros below show that switching off replaces an
    // earlier 1.
    state.repeat = false;
    state.highQualityConversion = false;
    state.playerMode = VRLPlayerMode::OneSong;
    VRLHostSavedState::save(*settings, state);
    EXPECT_EQ(settings->getPlayerMode(), 0u);
    EXPECT_EQ(settings->getRepeat(), 0u);
    EXPECT_EQ(settings->getRealTimeConversion(), 0u);
}

class VRLHostSavedStateModes : public VRLHostSavedStateTest, public ::testing::WithParamInterface<VRLPlayerMode>
{
};

TEST_P(VRLHostSavedStateModes, EveryModeComesBack)
{
    VRLHostSavedState state;
    state.playerMode = GetParam();
    EXPECT_EQ(roundTrip(state).playerMode, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Modes, VRLHostSavedStateModes,
                         ::testing::Values(VRLPlayerMode::OneSong, VRLPlayerMode::ListOrder, VRLPlayerMode::Shuffle,
                                           VRLPlayerMode::OneShuffledSong),
                         [](const ::testing::TestParamInfo<VRLPlayerMode>& info) {
                             return testsupport::paramName(info.index, {std::to_string(static_cast<int>(info.param))});
                         });

TEST_F(VRLHostSavedStateTest, ADamagedModeReadsAsListOrderAndOtherRepeatNumbersAsOff)
{
    // Bypasses save to plant numbers it would not produce: 9 is no mode's number, and 2 and 7 are
    // neither 0 nor 1. A plain non-zero test in read would report repeat and conversion as on and
    // fail here.
    settings->setPlayerMode(9);
    settings->setRepeat(2);
    settings->setRealTimeConversion(7);
    const VRLHostSavedState read = VRLHostSavedState::read(*settings);
    EXPECT_EQ(read.playerMode, VRLPlayerMode::ListOrder);
    EXPECT_FALSE(read.repeat);
    EXPECT_FALSE(read.highQualityConversion);
}

struct SaveAfterOtherCase {
    const char* name;
    bool resume;      ///< "Resume Playback"
    bool hasPlayback; ///< the host has a list of this run
    bool background;  ///< the deferred save's background write (else the save at the end)
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the struct;
// without it a failing case would be printed as raw bytes.
void PrintTo(const SaveAfterOtherCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLHostSavedStateBesideAnotherProgram : public VRLHostSavedStateTest,
                                              public ::testing::WithParamInterface<SaveAfterOtherCase>
{
};

// This program plays its list, another program stores its own place, then this one saves again with only its
// position moved on. Where playback stands is one record: a host that owns it stores it whole (its song, its lists,
// the list's type and sort, at its position), and one with no list of its own yet leaves the other's whole; without
// "Resume Playback" the empty record is stored. Never the other's song at this one's position.
TEST_P(VRLHostSavedStateBesideAnotherProgram, WherePlaybackStandsIsOneProgramsWhole)
{
    const SaveAfterOtherCase& c = GetParam();
    settings->setResumePlayback(c.resume);
    // Type 1 and sort 3 differ from the 0 and 1 expected when the other program's record survives,
    // so the checks at the end can tell whose values were kept.
    settings->setSongListType(1);
    settings->setSongListSortType(3);
    VRLHostSavedState state = sample();
    state.position = 0.25f;
    VRLHostSavedState::save(*settings, state);
    ASSERT_TRUE(VRLSettingDataManager::sharedManager()->saveData());

    const VRLSongIdentifier other = song(77);
    // Goes to the file behind the back of the running settings, which still hold this program's
    // first save. The positions tell the writes apart: 0.25 is the first save, 0.75 the other
    // program, 0.5 the last save.
    testsupport::storeOtherProgramsPlayback(platform::UserDefaults::standard().filePath(), other, 0.75f);

    state.position = 0.5f;
    state.hasPlayback = c.hasPlayback;
    VRLHostSavedState::save(*settings, state);
    if (c.background) {
        ASSERT_TRUE(VRLSettingDataManager::sharedManager()->saveDataInBackground());
        // The relaunch below reads the file again, so the background write has to be finished by
        // then.
        platform::UserDefaults::waitForBackgroundWritesForTesting();
    } else {
        ASSERT_TRUE(VRLSettingDataManager::sharedManager()->saveData());
    }

    VRLSettingController& next = relaunch();
    const VRLHostSavedState read = VRLHostSavedState::read(next);
    const std::string file = platform::UserDefaults::standard().filePath().string();
    // Comes before the check of hasPlayback because without resume the outcome is the same whether
    // or not the host has a list.
    if (!c.resume) {
        EXPECT_EQ(read.position, 0.0f);
        EXPECT_EQ(read.currentSong, VRLSongIdentifier{});
        EXPECT_EQ(read.songOrder, std::vector<VRLSongIdentifier>{VRLSongIdentifier{}}) << "one empty record";
        EXPECT_EQ(read.shuffledSongOrder, std::vector<VRLSongIdentifier>{VRLSongIdentifier{}});
    } else if (c.hasPlayback) {
        EXPECT_FLOAT_EQ(read.position, 0.5f);
        EXPECT_EQ(read.currentSong, asStored(state.currentSong));
        EXPECT_EQ(read.songOrder, asStored(state.songOrder));
        EXPECT_EQ(read.shuffledSongOrder, asStored(state.shuffledSongOrder));
    } else {
        EXPECT_FLOAT_EQ(read.position, 0.75f);
        EXPECT_EQ(read.currentSong, asStored(other));
        EXPECT_EQ(read.songOrder, asStored(std::vector<VRLSongIdentifier>{other}));
        // Truly empty here, unlike the case without resume, where the list holds one empty record.
        EXPECT_TRUE(read.shuffledSongOrder.empty());
    }
    // Without resume the place is cleared, yet the list's type and sort are still this program's:
    // resume off and no list gives own = true, hence 1 and 3. Only resume on with no list gives
    // false, hence 0 and 1.
    const bool own = !c.resume || c.hasPlayback;
    EXPECT_EQ(next.getSongListType(), own ? 1 : 0);
    EXPECT_EQ(next.getSongListSortType(), own ? 3 : 1);
    EXPECT_FLOAT_EQ(read.masterVolume, -17.5f) << "the choices are stored as ever";
}

// With resume, both list states go through both kinds of save. Without it, one case saves in the
// foreground with a list and the other in the background with none.
INSTANTIATE_TEST_SUITE_P(Saves, VRLHostSavedStateBesideAnotherProgram,
                         ::testing::Values(SaveAfterOtherCase{"AListOfItsOwn", true, true, false},
                                           SaveAfterOtherCase{"AListOfItsOwnInTheBackground", true, true, true},
                                           SaveAfterOtherCase{"NoListOfItsOwnYet", true, false, false},
                                           SaveAfterOtherCase{"NoListOfItsOwnYetInTheBackground", true, false, true},
                                           SaveAfterOtherCase{"WithoutResume", false, true, false},
                                           SaveAfterOtherCase{"WithoutResumeNoListOfItsOwn", false, false, true}),
                         testsupport::byName);

} // namespace
