// The launched application's desktop controls with a receiving screen on top: playerctl, a real MPRIS client on a
// private session bus, sends the commands; they reach the screen through the window, and the desktop's Play and
// Pause stay idempotent while the screen itself toggles on each.
#include "tests/app/main/LaunchedApp.h"
#include "tests/app/shell/RemoteControlTestSupport.h"

#include "app/host/VRLHost.h"
#include "app/services/VRLNowPlayingInfoManager.h"
#include "app/shell/VRLRemoteControlReceiveViewController.h"
#include "platform/mediaplayer/NowPlayingInfoCenter.h"
#include "platform/session/AudioSession.h"
#include "platform/ui/UIWindow.h"

#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace
{

const std::vector<std::string> kSongs = {"Desk/1.wav", "Desk/2.wav"};

using remotetest::CountingScreen;

class RemoteControlMprisCrosscheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testsupport::haveProgram("playerctl") || !testsupport::haveProgram("dbus-daemon"))
            GTEST_SKIP() << "playerctl or dbus-daemon is not installed";
        ASSERT_TRUE(bus.isRunning());
        // Songs long enough that none ends while a test runs, however slowly the desktop's commands arrive: the
        // last song playing out would pause the host before the test's own Pause reached it. So they play at
        // their own pace: at the launched application's usual one (32 times) a minute lasts under two seconds,
        // which a loaded machine's playerctl calls can take.
        for (size_t i = 0; i < kSongs.size(); ++i)
            hosttest::writeToneWav(sandbox.documents() / kSongs[i], 16, 44100.0, 60.0, 440.0 * (1.0 + i));
        // The application's now-playing centre connects to this test's bus.
        VRLNowPlayingInfoManager::reopenForTesting();
        app = std::make_unique<launchtest::LaunchedApp>(sandbox, true);
        session::AudioSession::sharedInstance().setPacingSpeed(1.0);
        ASSERT_TRUE(app->launch());
        app->library->scan();
        host = VRLHost::getInstance();
        ASSERT_NE(host, nullptr);
        const auto list = hosttest::songEntries(kSongs);
        host->setSongList(list);
        ASSERT_TRUE(host->playSong(list[0], false));
        screen = std::make_shared<CountingScreen>();
        app->application().keyWindow()->setRootViewController(screen);
        ASSERT_TRUE(screen->isFirstResponder());
        ASSERT_TRUE(hosttest::pumpUntil([] { return status() == "Paused"; }));
    }
    void TearDown() override
    {
        if (host != nullptr && host->getPlayerStatus() == VRLPlayerStatus::Play)
            host->setPlayerStatus(VRLPlayerStatus::Pause);
        app.reset();
    }

    /// The status the desktop reads, once what the host last published is on the bus.
    static std::string status()
    {
        if (platform::NowPlayingInfoCenter* center = platform::NowPlayingInfoCenter::defaultCenter())
            center->waitUntilPublished();
        return playerctl("status");
    }
    static std::string playerctl(const std::string& arguments)
    {
        std::string out = testsupport::commandOutput("playerctl --player=virelo " + arguments + " 2>/dev/null");
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    std::string currentFile() const { return host->getCurrentSongIdentifier().filePath; }
    /// The host's status and its player's transport agree. Right after a song change they may not for a moment,
    /// and then the router carries a Play or Pause out on the host directly rather than through the screen
    /// (whose toggle would do the opposite); a test that counts what the screen receives waits for this first.
    bool settled() const { return host->isPlaying() == (host->getPlayerStatus() == VRLPlayerStatus::Play); }

    testsupport::XdgSandbox sandbox;
    testsupport::PrivateSessionBus bus;
    std::unique_ptr<launchtest::LaunchedApp> app;
    VRLHost* host = nullptr;
    std::shared_ptr<CountingScreen> screen;
};

} // namespace

TEST_F(RemoteControlMprisCrosscheck, PlayAndPauseStayIdempotentThroughTheScreen)
{
    // Commands are handled in the order they were sent, so the song change after them shows both were handled.
    playerctl("play");
    playerctl("play");
    playerctl("next");
    ASSERT_TRUE(hosttest::pumpUntil([&] { return currentFile() == kSongs[1]; }));
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play) << "the second Play did not pause";
    EXPECT_EQ(screen->received, 2) << "Play once, then next";
    EXPECT_TRUE(hosttest::pumpUntil([] { return status() == "Playing"; }));
    ASSERT_TRUE(hosttest::pumpUntil([&] { return settled(); })) << "the next song never started playing";

    playerctl("pause");
    playerctl("pause");
    ASSERT_TRUE(hosttest::pumpUntil([&] { return screen->received == 3; }));
    // Previous goes back a song only near a song's start (later it restarts the song): rewind first, directly on
    // the host, however long the commands above took to arrive.
    host->restartCurrentSong();
    playerctl("previous");
    ASSERT_TRUE(hosttest::pumpUntil([&] { return currentFile() == kSongs[0]; }));
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause) << "the second Pause did not play";
    EXPECT_EQ(screen->received, 4);
    EXPECT_TRUE(hosttest::pumpUntil([] { return status() == "Paused"; }));
    ASSERT_TRUE(hosttest::pumpUntil([&] { return settled(); }));

    // PlayPause toggles, each time.
    playerctl("play-pause");
    ASSERT_TRUE(hosttest::pumpUntil([&] { return host->getPlayerStatus() == VRLPlayerStatus::Play && settled(); }));
    playerctl("play-pause");
    ASSERT_TRUE(hosttest::pumpUntil([&] { return host->getPlayerStatus() == VRLPlayerStatus::Pause; }));
    EXPECT_EQ(screen->received, 6);
}

TEST_F(RemoteControlMprisCrosscheck, WithNoReceivingScreenTheHostIsDrivenDirectly)
{
    app->application().keyWindow()->setRootViewController(std::make_shared<UIViewController>());
    playerctl("play");
    playerctl("play");
    playerctl("next");
    ASSERT_TRUE(hosttest::pumpUntil([&] { return currentFile() == kSongs[1]; }));
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_EQ(screen->received, 0);
}
