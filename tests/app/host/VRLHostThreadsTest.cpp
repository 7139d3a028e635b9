// The host with its players' threads and the render thread running (TSan in CI): track moves handed from the
// player thread to the main thread while the main thread keeps using the host, quality changes and mode changes
// during playback.
#include "tests/app/host/HostTestSupport.h"

#include "engine/player/players/CAudioFilePlayerBase.h"

#include "platform/foundation/UserDefaults.h"

#include <filesystem>

using namespace hosttest;

namespace
{

const std::vector<std::string> kAlbum = {"Album/01.wav", "Album/02.wav", "Album/03.wav", "Album/04.wav"};
const std::vector<std::string> kSingles = {"Singles/a.wav", "Singles/b.wav", "Singles/c.wav"};

class VRLHostThreads : public HostSuite<VRLHostThreads>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (size_t i = 0; i < kAlbum.size(); ++i)
            writeToneWav(documents / kAlbum[i], 24, 44100.0, 0.3, 400.0 + 100.0 * static_cast<double>(i));
        for (size_t i = 0; i < kSingles.size(); ++i)
            writeToneWav(documents / kSingles[i], 16, 48000.0, 0.25, 900.0 + 100.0 * static_cast<double>(i));
    }

protected:
    /// Pumps the main queue until the host leaves playing, using the host from the main thread all along.
    void playWhileUsing(VRLHost& h, const std::function<void(int)>& everyPass = nullptr)
    {
        int pass = 0;
        ASSERT_TRUE(pumpUntil(
            [&] {
                EXPECT_GE(h.getPlayPosition(), 0.0);
                (void)h.isPlaying();
                (void)h.getCurrentSongIdentifier();
                h.setMasterVolume(pass % 2 == 0 ? 0.0f : -1.0f);
                h.setEQBandGain(static_cast<float>(pass % 3), pass % 10);
                if (everyPass)
                    everyPass(pass);
                ++pass;
                return h.getPlayerStatus() != VRLPlayerStatus::Play;
            },
            20.0));
        pump();
    }
};

TEST_F(VRLHostThreads, GaplessAlbumMovesOnFromThePlayerThreadWhileMainUsesTheHost)
{
    VRLHost& h = rig.up();
    h.setMasterVolumeEnabled(true);
    const auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    ASSERT_TRUE(h.playSong(album[0], false));
    ASSERT_EQ(h.getSongFiles().size(), kAlbum.size());
    pump(); // the load's own announcement
    NotificationLog log({VRLHost::curPlayTrackChangedNotification});
    h.setPlayerStatus(VRLPlayerStatus::Play);
    playWhileUsing(h);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause) << "the end of the list: the first song, paused";
    EXPECT_EQ(log.count(VRLHost::curPlayTrackChangedNotification), static_cast<int>(kAlbum.size()))
        << "three moves inside the song, then the first song loaded again";
}

TEST_F(VRLHostThreads, QualityChangesWhileRendering)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    ASSERT_TRUE(h.playSong(list[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    playWhileUsing(h, [&h](int pass) {
        if (pass % 5 == 0)
            h.setHighQualityConversion(!h.isHighQualityConversion());
    });
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
}

TEST_F(VRLHostThreads, ShuffleChosenDuringAGaplessSongStopsItAndMovesOn)
{
    VRLHost& h = rig.up();
    const auto album = songEntries(kAlbum, VRLSongListTypeAlbum);
    h.setSongList(album);
    ASSERT_TRUE(h.playSong(album[0], false));
    h.setPlayerStatus(VRLPlayerStatus::Play);
    h.setPlayerMode(VRLPlayerMode::Shuffle);
    playWhileUsing(h);
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_FALSE(h.isPlaying());
}

TEST_F(VRLHostThreads, StopsAndReloadsWhilePlaying)
{
    VRLHost& h = rig.up();
    const auto list = songEntries(kSingles);
    h.setSongList(list);
    for (int round = 0; round < 6; ++round) {
        ASSERT_TRUE(h.playSong(list[static_cast<size_t>(round) % list.size()], false));
        h.setPlayerStatus(VRLPlayerStatus::Play);
        pump(0.01 * round);
        if (round % 2 == 0)
            h.setPlayerStatus(VRLPlayerStatus::Stop);
        else
            h.selectNextSong(true);
    }
    h.setPlayerStatus(VRLPlayerStatus::Stop);
    pump();
    EXPECT_EQ(h.getPlayerStatus(), VRLPlayerStatus::Stop);
}

} // namespace
