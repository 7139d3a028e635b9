// Desktop commands and the receiving screens: with a receiving screen on top the transport commands reach it
// through the window, Play only when the host is not playing and Pause only when it is; commands no screen takes
// and every command while no receiving screen is up go to the host directly. The real host on a paced capture
// route. (A host whose status and transport disagree for the moment: VRLHeldTransportTogglesTest.)
#include "tests/app/shell/RemoteControlTestSupport.h"

#include "app/shell/VRLRemoteControlRouter.h"

#include <gtest/gtest.h>

using namespace hosttest;
using Route = VRLRemoteControlRouter::Route;
using platform::RemoteControlSubtype;

namespace
{

// Drives the router against a running host and judges each command by the Route returned, the host
// state afterwards and, where a receiving screen matters, the number of commands that screen
// counted. The fixture writes two short songs, brings the host up with them at index 0 and makes
// the counting screen without showing it. A test therefore has to choose the path first, through
// showScreen() or a plain root controller, and only then send commands through route(). State
// carries over from one command to the next within a test, so the order of the steps matters.
const std::vector<std::string> kDeskSongs = {"Desk/1.wav", "Desk/2.wav"};
constexpr double kDeskSongSeconds = 2.0;

// The position has a meaning only for ChangePlaybackPosition here; the other commands leave it at
// 0.
platform::RemoteControlEvent command(RemoteControlSubtype subtype, double position = 0.0)
{
    platform::RemoteControlEvent event;
    event.subtype = subtype;
    event.positionSeconds = position;
    return event;
}

class RemoteControlRouting : public remotetest::RemoteControlSuite<RemoteControlRouting>
{
public:
    // Static, so it needs no fixture object and can use only the constants above.
    static void writeDocuments(const std::filesystem::path& documents)
    {
        // The last argument gives the songs different tones: 500 for the first file and 600 for
        // the second.
        for (size_t i = 0; i < kDeskSongs.size(); ++i)
            writeToneWav(documents / kDeskSongs[i], 16, 44100.0, kDeskSongSeconds,
                         500.0 + 100.0 * static_cast<double>(i));
    }

protected:
    void SetUp() override
    {
        RemoteControlSuite::SetUp();
        bringUp(kDeskSongs, 0);
        // A fatal assertion inside a helper ends only that helper, so SetUp has to check and
        // return by itself.
        if (HasFatalFailure())
            return;
        screen = std::make_shared<remotetest::CountingScreen>();
    }
    // Passes the length the songs were written with, so a position of 1.0 is the middle of the
    // 2-second song.
    Route route(RemoteControlSubtype subtype, double position = 0.0)
    {
        return VRLRemoteControlRouter::route(command(subtype, position), *host, kDeskSongSeconds);
    }
    // Call this before the first command of a test that expects Route::Screen; the assertion
    // confirms the precondition.
    void showScreen()
    {
        window->setRootViewController(screen);
        ASSERT_TRUE(VRLRemoteControlRouter::isScreenReceiving());
    }
};

} // namespace

TEST_F(RemoteControlRouting, PlayAndPauseReachTheScreenOnlyWhenTheyChangeSomething)
{
    showScreen();
    EXPECT_EQ(route(RemoteControlSubtype::Pause), Route::Ignored) << "paused already";
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);

    EXPECT_EQ(route(RemoteControlSubtype::Play), Route::Screen);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play);
    // The status reads Play at once, but the transport may start later. Waiting here makes both
    // agree before the second Play is judged.
    ASSERT_TRUE(pumpUntil([&] { return host->isPlaying(); }));
    EXPECT_EQ(route(RemoteControlSubtype::Play), Route::Ignored) << "a second Play keeps playing";
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_TRUE(host->isPlaying());

    EXPECT_EQ(route(RemoteControlSubtype::Pause), Route::Screen);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_EQ(route(RemoteControlSubtype::Pause), Route::Ignored) << "a second Pause keeps it paused";
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);
    // Five commands were sent and the three ignored ones never reached the screen, which leaves
    // one Play and one Pause.
    EXPECT_EQ(screen->received, 2);

    // PlayPause toggles each time.
    EXPECT_EQ(route(RemoteControlSubtype::TogglePlayPause), Route::Screen);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return host->isPlaying(); }));
    EXPECT_EQ(route(RemoteControlSubtype::TogglePlayPause), Route::Screen);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);
    // The two toggles add to the earlier 2; neither is filtered, because a toggle always changes
    // something.
    EXPECT_EQ(screen->received, 4);
}

TEST_F(RemoteControlRouting, TransportCommandsGoThroughTheScreen)
{
    showScreen();
    EXPECT_EQ(route(RemoteControlSubtype::NextTrack), Route::Screen);
    EXPECT_EQ(host->getCurrentSongIdentifier().filePath, kDeskSongs[1]);
    EXPECT_EQ(route(RemoteControlSubtype::PreviousTrack), Route::Screen);
    EXPECT_EQ(host->getCurrentSongIdentifier().filePath, kDeskSongs[0]);
    // Only the route is checked for the seek; the Stop after it must still end in the Stop status.
    EXPECT_EQ(route(RemoteControlSubtype::BeginSeekingForward), Route::Screen);
    EXPECT_EQ(route(RemoteControlSubtype::Stop), Route::Screen);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Stop);
    EXPECT_EQ(screen->received, 4);
}

TEST_F(RemoteControlRouting, APositionGoesToTheHostEvenWithAScreenUp)
{
    showScreen();
    EXPECT_EQ(route(RemoteControlSubtype::ChangePlaybackPosition, 1.0), Route::Host);
    EXPECT_NEAR(host->getPlayPosition(), 1.0, 0.001);
    // The position bypassed the screen altogether, so its counter has not moved.
    EXPECT_EQ(screen->received, 0);
}

TEST_F(RemoteControlRouting, WithoutAReceivingScreenCommandsDriveTheHostDirectly)
{
    // A screen that does not receive is on top.
    window->setRootViewController(std::make_shared<UIViewController>());
    ASSERT_FALSE(VRLRemoteControlRouter::isScreenReceiving());
    EXPECT_EQ(route(RemoteControlSubtype::Play), Route::Host);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play);
    // The same repeated Play is Ignored with a receiving screen up; here it is passed on and the
    // host itself must tolerate it.
    EXPECT_EQ(route(RemoteControlSubtype::Play), Route::Host);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play) << "Play stays idempotent on this path too";
    EXPECT_EQ(route(RemoteControlSubtype::NextTrack), Route::Host);
    EXPECT_EQ(host->getCurrentSongIdentifier().filePath, kDeskSongs[1]);
    EXPECT_EQ(route(RemoteControlSubtype::Pause), Route::Host);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);
    // The counting screen exists but was never made the root, so it must have seen nothing.
    EXPECT_EQ(screen->received, 0);
}
