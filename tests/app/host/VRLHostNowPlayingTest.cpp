// The now-playing part on its own, publishing into a manager of its own (no session bus): what an update shows
// of a library song, the volume mapping, the rate kept in step with the host's status on a timer tick, and the
// artwork read in the background and applied on the main queue only while the part still wants it.
#include "app/host/VRLHostNowPlaying.h"

#include "app/library/VRLSongInfo.h"
#include "app/services/VRLNowPlayingInfoManager.h"
#include "app/services/VRLRemoteControlEventHandler.h"

#include "tests/app/host/HostTestSupport.h"
#include "tests/support/ParamName.h"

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
    part.update(song, 0.125, true, 0.75, (sandbox->documents() / kSong).string(), true);
    const VRLSongInfo info(song);
    EXPECT_EQ(manager.title(), info.title());
    EXPECT_EQ(manager.artist(), info.validatedArtist());
    EXPECT_EQ(manager.album(), info.validatedAlbumTitle());
    EXPECT_NEAR(manager.totalTime(), kSeconds, 0.01) << "the file's own length";
    EXPECT_EQ(manager.currentTime(), 0.125);
    EXPECT_EQ(manager.rate(), 1.0);
    EXPECT_EQ(manager.volume(), 0.75);
    EXPECT_EQ(part.artworkRequests(), 1u);

    part.update(song, 0.25, false, 1.0, std::string(), false);
    EXPECT_EQ(manager.currentTime(), 0.25);
    EXPECT_EQ(manager.rate(), 0.0) << "not playing";
    EXPECT_EQ(manager.volume(), 1.0);
    EXPECT_EQ(part.artworkRequests(), 2u);
}

TEST_F(VRLHostNowPlayingTest, TheArtworkArrivesOnTheMainQueue)
{
    const VRLSongIdentifier song = songEntry(kSong);
    part.update(song, 0.0, false, 1.0, (sandbox->documents() / kSong).string(), true);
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
