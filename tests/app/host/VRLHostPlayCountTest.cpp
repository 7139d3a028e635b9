// Media items that play to their end are counted in the media library; songs stopped, skipped or of the hi-res
// library are not.
#include "tests/app/host/HostTestSupport.h"
#include "tests/app/host/MusicFolderLibrary.h"

using namespace hosttest;

namespace
{

class VRLHostPlayCountTest : public HostSuite<VRLHostPlayCountTest>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeToneWav(documents / "Singles/hires.wav", 24, 44100.0, 0.2, 700.0);
    }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        writeToneWav(music.file("a.wav"), 16, 44100.0, 0.2, 440.0);
        writeToneWav(music.file("b.wav"), 16, 44100.0, 0.2, 550.0);
        ASSERT_EQ(music.media->synchronize().probed, 2u);
    }

    uint64_t playCount(const std::string& file) const
    {
        const MediaItemRecord* record = music.media->contents()->findItem(mediaplayer::persistentIDForPath(file));
        return record != nullptr ? record->playCount : 0;
    }

    MusicFolderLibrary music;
};

TEST_F(VRLHostPlayCountTest, OneSongPlayedToItsEndCountsOnce)
{
    VRLHost& h = rig.up();
    const std::vector<VRLSongIdentifier> list = {music.entry("a.wav"), music.entry("b.wav")};
    h.setSongList(list);
    h.setPlayerMode(VRLPlayerMode::OneSong);
    ASSERT_TRUE(h.playSong(list[0], false));
    pump();
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() == VRLPlayerStatus::Stop && playCount("a.wav") == 1; }));
    pump(0.3);
    EXPECT_EQ(playCount("a.wav"), 1u);
    EXPECT_EQ(playCount("b.wav"), 0u);
}

TEST_F(VRLHostPlayCountTest, ListPlayedThroughCountsEverySongAndRepeatCountsEachPass)
{
    VRLHost& h = rig.up();
    const std::vector<VRLSongIdentifier> list = {music.entry("a.wav"), music.entry("b.wav")};
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    pump();
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() != VRLPlayerStatus::Play && playCount("b.wav") == 1; }));
    pump(0.3);
    EXPECT_EQ(playCount("a.wav"), 1u);
    EXPECT_EQ(playCount("b.wav"), 1u);

    // One song repeated: every pass counts.
    h.setPlayerMode(VRLPlayerMode::OneSong);
    h.setRepeat(true);
    ASSERT_TRUE(h.playSong(list[1], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return playCount("b.wav") >= 3; }));
    h.setPlayerStatus(VRLPlayerStatus::Stop);
    EXPECT_EQ(playCount("a.wav"), 1u);
}

TEST_F(VRLHostPlayCountTest, StoppedFastForwardedAndHiResSongsAreNotCounted)
{
    VRLHost& h = rig.up();
    // Long enough (a quarter of a second at the output's pace) that a loaded machine cannot play it to its end
    // between two calls.
    writeToneWav(music.file("long.wav"), 16, 44100.0, 8.0, 330.0);
    ASSERT_EQ(music.media->synchronize().probed, 1u);
    const std::vector<VRLSongIdentifier> longList = {music.entry("long.wav")};
    h.setSongList(longList);
    h.setPlayerMode(VRLPlayerMode::OneSong);
    ASSERT_TRUE(h.playSong(longList[0], false));
    pump();
    h.setPlayerStatus(VRLPlayerStatus::Play);
    h.setPlayerStatus(VRLPlayerStatus::Stop); // stopped at once, before its end
    pump(0.3);
    EXPECT_EQ(playCount("long.wav"), 0u);

    // Fast-forwarded through its end: the player stops there, but the song was not played.
    ASSERT_TRUE(h.playSong(longList[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    h.setScanMode(VRLScanMode::FastForward);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() == VRLPlayerStatus::Stop; }));
    h.setScanMode(VRLScanMode::None);
    pump(0.3);
    EXPECT_EQ(playCount("long.wav"), 0u);
    // Played normally it counts: the same stop, while playing.
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return playCount("long.wav") == 1; }));

    const std::vector<VRLSongIdentifier> hires = songEntries({"Singles/hires.wav"});
    h.setSongList(hires);
    ASSERT_TRUE(h.playSong(hires[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return h.getPlayerStatus() == VRLPlayerStatus::Stop; }));
    pump(0.3);
    EXPECT_EQ(playCount("long.wav"), 1u) << "a hi-res song's end counts nothing";
    EXPECT_EQ(playCount("a.wav"), 0u);
    EXPECT_EQ(playCount("b.wav"), 0u);
}

} // namespace
