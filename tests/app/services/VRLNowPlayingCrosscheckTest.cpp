// Desktop media controls against the services: playerctl reads what the host's song shows and its commands reach
// the host, through the now-playing manager, the MPRIS player and the remote-control handler.
#include "app/services/VRLNowPlayingInfoManager.h"
#include "app/services/VRLRemoteControlEventHandler.h"

#include "platform/dispatch/Dispatch.h"
#include "tests/platform/mediaplayer/MprisTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// An empty artist stands for a song without one, and seconds is the full length used to turn
// fractions into positions.
struct Song {
    std::string title, artist, album;
    double seconds;
};

// A host with a song list that keeps the now-playing information current, as the real host does.
class ListHost : public VRLTransportControl
{
public:
    // Publishes the first song, paused at 0, before any command arrives. The list must not be
    // empty, because show() reads songs[index] at once.
    ListHost(VRLNowPlayingInfoManager& manager, std::vector<Song> list) : nowPlaying(manager), songs(std::move(list))
    {
        show();
    }
    bool isPlaying() override { return playing; }
    void setPlayerStatus(VRLPlayerStatus status) override
    {
        playing = status == VRLPlayerStatus::Play;
        show();
    }
    VRLPlayerStatus getPlayerStatus() const override
    {
        return playing ? VRLPlayerStatus::Play : VRLPlayerStatus::Pause;
    }
    bool isMasterVolumeEnabled() const override { return false; }
    void setMasterVolume(float) override {}
    VRLAuditionMode getAuditionMode() override { return VRLAuditionMode::None; }
    // At the end of the list nothing changes and false is returned: with two songs and index 1, 1
    // + 1 >= 2. Otherwise the next song starts at 0 and playing is kept, so a skip doesn't pause.
    bool selectNextSong(bool) override
    {
        if (index + 1 >= songs.size())
            return false;
        ++index;
        position = 0.0;
        show();
        return true;
    }
    bool selectPreviousSong(bool) override
    {
        if (index == 0)
            return false;
        --index;
        position = 0.0;
        show();
        return true;
    }
    double getPlayPosition() override { return position; }
    void restartCurrentSong() override { setPlayPosition(0.0); }
    // Takes a fraction of the song but stores seconds: 10/586 of the second song gives position
    // 10.
    void setPlayPosition(double fraction) override
    {
        position = fraction * songs[index].seconds;
        show();
    }

    const Song& current() const { return songs[index]; }
    bool playing = false;
    double position = 0.0;
    size_t index = 0;

private:
    // Every change of state ends here. All fields are set first and then published with one
    // update, so the desktop doesn't see a new title with an old position. Rate 0 stands for
    // paused.
    void show()
    {
        nowPlaying.setTitle(current().title);
        nowPlaying.setArtist(current().artist);
        nowPlaying.setAlbum(current().album);
        nowPlaying.setTotalTime(current().seconds);
        nowPlaying.setCurrentTime(position);
        nowPlaying.setRate(playing ? 1.0 : 0.0);
        nowPlaying.updateNowPlayingInfo();
    }

    VRLNowPlayingInfoManager& nowPlaying;
    std::vector<Song> songs;
};

class VRLNowPlayingCrosscheck : public mpristest::MprisSuite
{
protected:
    void SetUp() override
    {
        MprisSuite::SetUp();
        if (!isReady())
            return;
        manager = std::make_unique<VRLNowPlayingInfoManager>([this] { return center.get(); });
        host =
            std::make_unique<ListHost>(*manager, std::vector<Song>{{"So What", "Miles Davis", "Kind of Blue", 562.0},
                                                                   {"Freddie Freeloader", "", "Kind of Blue", 586.0}});
        // The total time is passed along because the host seeks by fraction. The count goes up
        // after the handler returns, so command() continues only when the host has changed.
        token = platform::RemoteCommandCenter::shared().beginReceivingRemoteControlEvents(
            [this](const platform::RemoteControlEvent& event) {
                VRLRemoteControlEventHandler::remoteControlReceivedWithEvent(event, *host, manager->totalTime());
                ++handled;
            });
    }
    // The callback captures the fixture, so it is removed before the host and manager are
    // destroyed. Token 0 means that SetUp() returned before registering.
    void TearDown() override
    {
        if (token != 0)
            platform::RemoteCommandCenter::shared().endReceivingRemoteControlEvents(token);
    }
    std::string shown(const std::string& format)
    {
        // Without this wait playerctl could still read the state from before the last update.
        center->waitUntilPublished();
        return playerctl("metadata --format '" + format + "'");
    }
    void command(const std::string& arguments)
    {
        // Read before the command is sent, so an event handled while playerctl is still running
        // counts as well.
        const int before = handled;
        playerctl(arguments);
        ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return handled > before; }, 5.0)) << arguments;
    }

    std::unique_ptr<VRLNowPlayingInfoManager> manager;
    // Holds a reference to the manager and is declared after it, so it is destroyed first.
    std::unique_ptr<ListHost> host;
    platform::RemoteCommandCenter::Token token = 0;
    int handled = 0;
};

} // namespace

TEST_F(VRLNowPlayingCrosscheck, TheDesktopShowsAndControlsTheHostsSong)
{
    // MPRIS gives lengths in microseconds: 562.0 s becomes 562000000.
    EXPECT_EQ(shown("{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}|{{status}}"),
              "So What|Miles Davis|Kind of Blue|562000000|Paused");

    command("play");
    EXPECT_TRUE(host->playing);
    EXPECT_EQ(shown("{{status}}"), "Playing");

    command("next");
    EXPECT_EQ(host->index, 1u);
    // The second song has no artist: the entry is left out.
    EXPECT_EQ(shown("{{xesam:title}}|{{xesam:artist}}|{{status}}"), "Freddie Freeloader||Playing");

    command("pause");
    EXPECT_FALSE(host->playing);
    // The 10 seconds become a fraction of 586 and are multiplied back by the host, so the result
    // is compared with a tolerance.
    command("position 10");
    EXPECT_NEAR(host->position, 10.0, 1e-9);
    EXPECT_NEAR(std::atof(shown("{{position}}").c_str()) / 1e6, 10.0, 1e-3);
    EXPECT_EQ(shown("{{status}}"), "Paused");

    command("previous");
    EXPECT_EQ(host->index, 1u); // at 10 s "previous" restarts the song
    // An exact comparison works here, since a restart sets 0.0 times the length, without rounding.
    EXPECT_EQ(host->position, 0.0);
}
