// The now-playing part on its own, publishing into a manager of its own (no session bus): what an update shows
// of a library song, the volume mapping, the rate kept in step with the host's status on a timer tick, and the
// artwork read in the background and applied on the main queue only while the part still wants it. Then the
// host's information as the desktop reads it over MPRIS (playerctl on a private session bus).
#include "app/host/VRLHostNowPlaying.h"

#include "app/library/VRLSongInfo.h"
#include "app/services/VRLNowPlayingInfoManager.h"
#include "app/services/VRLRemoteControlEventHandler.h"

#include "platform/mediaplayer/NowPlayingInfoCenter.h"
#include "platform/session/AudioSession.h"

#include "tests/app/host/HostTestSupport.h"
#include "tests/app/host/MusicFolderLibrary.h"
#include "tests/support/ParamName.h"
#include "tests/support/PrivateSessionBus.h"

#include <string>

using namespace hosttest;

namespace
{

const std::string kSong = "Now Playing/a.wav";
constexpr double kSeconds = 0.5;

class VRLHostNowPlayingTest : public LibrarySuite<VRLHostNowPlayingTest>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / kSong, 24, 44100.0, kSeconds, 440.0);
    }

protected:
    void TearDown() override { pump(0.02); } // queued blocks run (and do nothing) before the manager goes

    VRLNowPlayingInfoManager manager{[] { return nullptr; }};
    VRLHostNowPlaying part{"org.virelo.player.test.nowplaying", [this] { return &manager; }};
};

TEST_F(VRLHostNowPlayingTest, AnUpdateShowsTheSongPositionRateAndVolume)
{
    const VRLSongIdentifier song = songEntry(kSong);
    ASSERT_NE(song.songID, 0u);
    part.update(song, 0.125, kSeconds, true, 0.75, (sandbox->documents() / kSong).string(), true);
    const VRLSongInfo info(song);
    EXPECT_EQ(manager.title(), info.title());
    EXPECT_EQ(manager.artist(), info.validatedArtist());
    EXPECT_EQ(manager.album(), info.validatedAlbumTitle());
    EXPECT_EQ(manager.totalTime(), kSeconds);
    EXPECT_EQ(manager.currentTime(), 0.125);
    EXPECT_EQ(manager.rate(), 1.0);
    EXPECT_EQ(manager.volume(), 0.75);
    EXPECT_EQ(part.artworkRequests(), 1u);

    part.update(song, 0.25, 0.375, false, 1.0, std::string(), false);
    EXPECT_EQ(manager.totalTime(), 0.375) << "the length it is given, whatever the library lists";
    EXPECT_EQ(manager.currentTime(), 0.25);
    EXPECT_EQ(manager.rate(), 0.0) << "not playing";
    EXPECT_EQ(manager.volume(), 1.0);
    EXPECT_EQ(part.artworkRequests(), 2u);
}

TEST_F(VRLHostNowPlayingTest, TheArtworkArrivesOnTheMainQueue)
{
    const VRLSongIdentifier song = songEntry(kSong);
    part.update(song, 0.0, kSeconds, false, 1.0, (sandbox->documents() / kSong).string(), true);
    EXPECT_FALSE(manager.artwork().isValid()) << "read in the background, not at once";
    ASSERT_TRUE(pumpUntil([this] { return manager.artwork().isValid(); }))
        << "a file without a picture shows the default artwork";
}

TEST_F(VRLHostNowPlayingTest, ArtworkStillOnItsWayIsDroppedOnceCancelledAndNoneIsAskedFor)
{
    part.requestArtwork(std::string(), VRLSongIdentifier{}, false);
    EXPECT_EQ(part.artworkRequests(), 1u);
    part.cancelPending();
    part.requestArtwork(std::string(), VRLSongIdentifier{}, false); // none is made any more
    pump(0.5);
    EXPECT_FALSE(manager.artwork().isValid());
    EXPECT_EQ(part.artworkRequests(), 0u);
}

TEST_F(VRLHostNowPlayingTest, PublishVolumeChangesOnlyTheVolume)
{
    manager.setTitle("kept");
    manager.setVolume(0.5);
    part.publishVolume(0.25);
    EXPECT_EQ(manager.volume(), 0.25);
    EXPECT_EQ(manager.title(), "kept");
    EXPECT_EQ(part.artworkRequests(), 0u) << "no artwork request";
}

TEST(VRLHostNowPlaying, TheVolumeIsTheApplicationVolumeWhileItIsInUse)
{
    EXPECT_EQ(VRLHostNowPlaying::volumeFor(false, -20.0f), 1.0);
    EXPECT_EQ(VRLHostNowPlaying::volumeFor(false, 0.0f), 1.0);
    EXPECT_EQ(VRLHostNowPlaying::volumeFor(true, -20.0f), VRLRemoteControlEventHandler::volumeForMasterVolume(-20.0f));
    EXPECT_EQ(VRLHostNowPlaying::volumeFor(true, 0.0f), 1.0) << "0 dB is full";
    EXPECT_LT(VRLHostNowPlaying::volumeFor(true, -20.0f), 1.0);
}

// The real host publishing to the desktop on a private session bus, read by playerctl, a real MPRIS client.
class VRLHostNowPlayingDesktop : public HostSuite<VRLHostNowPlayingDesktop>
{
public:
    static void writeDocuments(const std::filesystem::path&) {}

protected:
    void SetUp() override
    {
        if (!testsupport::haveProgram("playerctl") || !testsupport::haveProgram("dbus-daemon"))
            GTEST_SKIP() << "playerctl or dbus-daemon is not installed";
        ASSERT_TRUE(bus.isRunning());
        HostSuite::SetUp();
        // Real time: a song plays on for as long as the test looks at it.
        session::AudioSession::sharedInstance().setPacingSpeed(1.0);
        VRLNowPlayingInfoManager::reopenForTesting(); // the host's centre connects to this test's bus
    }
    void TearDown() override
    {
        rig.down();
        platform::NowPlayingInfoCenter::resetDefaultCenterForTesting(); // off this test's bus before it goes
    }
    /// What the desktop reads once the host's last update is on the bus: the host publishes an update when the
    /// song's artwork has been read, on the main queue.
    static std::string shown(const std::string& format)
    {
        VRLNowPlayingInfoManager* manager = VRLNowPlayingInfoManager::sharedManager();
        platform::NowPlayingInfoCenter* center = platform::NowPlayingInfoCenter::defaultCenter();
        if (center == nullptr)
            return "no centre";
        pump(); // the host's queued updates
        pumpUntil([&] {
            const std::optional<platform::NowPlayingInfo> published = center->nowPlayingInfo();
            const platform::NowPlayingInfo set = manager->nowPlayingInfo();
            return published && published->elapsedPlaybackTime == set.elapsedPlaybackTime &&
                   published->playbackDuration == set.playbackDuration && published->playbackRate == set.playbackRate;
        });
        center->waitUntilPublished();
        return testsupport::commandOutput("playerctl --player=virelo metadata --format '" + format + "' 2>/dev/null");
    }

    testsupport::PrivateSessionBus bus;
    MusicFolderLibrary music;
};

// A Music-folder song whose file is deleted while it plays: the library reads the folder again and lists it no
// longer, while the song plays on from its open file. When the desktop is told of it again (here on a pause), it
// keeps the song's 20 seconds.
TEST_F(VRLHostNowPlayingDesktop, KeepsTheLengthOfASongWhoseFileLeftTheMusicFolder)
{
    writeToneWav(music.file("gone.wav"), 16, 44100.0, 20.0, 440.0);
    ASSERT_EQ(music.media->synchronize().probed, 1u);
    VRLHost& h = rig.up();
    const VRLSongIdentifier song = music.entry("gone.wav");
    h.setSongList({song});
    ASSERT_TRUE(h.playSong(song, false));
    h.setPlayPosition(0.25);
    EXPECT_EQ(shown("{{mpris:length}}|{{status}}"), "20000000|Paused") << "the length the library lists";
    h.setPlayerStatus(VRLPlayerStatus::Play);
    EXPECT_EQ(shown("{{mpris:length}}|{{status}}"), "20000000|Playing");

    std::filesystem::remove(music.file("gone.wav"));
    ASSERT_EQ(music.media->synchronize().removed, 1u);
    ASSERT_EQ(VRLSongInfo(h.getCurrentSongIdentifier()).playbackDuration(), 0.0) << "no longer listed";
    EXPECT_EQ(h.currentSongDuration(), 20.0) << "the length of the file that plays";
    const double deleted = h.getPlayPosition();
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayPosition() >= deleted + 0.2; })) << "it plays on";
    ASSERT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Play);

    h.setPlayerStatus(VRLPlayerStatus::Pause);
    EXPECT_EQ(shown("{{mpris:length}}|{{status}}"), "20000000|Paused");
    VRLNowPlayingInfoManager* published = VRLNowPlayingInfoManager::sharedManager();
    EXPECT_EQ(published->totalTime(), 20.0);
    EXPECT_GE(published->currentTime(), deleted + 0.2) << "where it paused";
    EXPECT_LT(published->currentTime(), 20.0);
}

struct StatusCase {
    bool playing;
    double rateBefore;
    double rateAfter;
    bool republish;
};

class VRLHostNowPlayingStatus : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(VRLHostNowPlayingStatus, KeepsTheRateInStepWithTheStatus)
{
    VRLNowPlayingInfoManager manager([] { return nullptr; });
    VRLHostNowPlaying part("org.virelo.player.test.nowplaying", [&manager] { return &manager; });
    manager.setRate(GetParam().rateBefore);
    EXPECT_EQ(part.followStatus(GetParam().playing), GetParam().republish);
    EXPECT_EQ(manager.rate(), GetParam().rateAfter);
    EXPECT_EQ(part.artworkRequests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, VRLHostNowPlayingStatus,
                         ::testing::Values(StatusCase{true, 0.0, 1.0, false}, StatusCase{true, 1.0, 1.0, false},
                                           StatusCase{true, 0.5, 1.0, false}, StatusCase{false, 1.0, 0.0, true},
                                           StatusCase{false, 0.5, 0.0, true}, StatusCase{false, 0.0, 0.0, false}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                             return testsupport::paramName(
                                 info.index, {info.param.playing ? "playing" : "paused", "from",
                                              std::to_string(static_cast<int>(info.param.rateBefore * 10))});
                         });

} // namespace
