// The remote-control base screen with the real host on a paced capture route: reception follows the screen's
// appearance, each remote-control event becomes the right host call, and only the top visible receiving screen
// acts on an event.
#include "tests/app/shell/RemoteControlTestSupport.h"

#include "engine/player/players/CAudioFilePlayerBase.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

using namespace hosttest;
using remotetest::CountingScreen;

namespace
{

// Three songs of 6 s, so positions around 4 s exist in each.
const std::vector<std::string> kSongs = {"List/1.wav", "List/2.wav", "List/3.wav"};
constexpr double kSongSeconds = 6.0;

class RemoteControlScreen : public remotetest::RemoteControlSuite<RemoteControlScreen>
{
public:
    static void writeDocuments(const std::filesystem::path& documents)
    {
        for (size_t i = 0; i < kSongs.size(); ++i)
            writeToneWav(documents / kSongs[i], 16, 44100.0, kSongSeconds, 400.0 + 100.0 * static_cast<double>(i));
    }

protected:
    /// The host up with the list loaded at the given song (paused), and a receiving screen as the window's root.
    void start(size_t current = 1)
    {
        bringUp(kSongs, current);
        if (HasFatalFailure())
            return;
        screen = std::make_shared<CountingScreen>();
        window->setRootViewController(screen);
        ASSERT_TRUE(screen->isFirstResponder());
    }

    static bool send(UIEventSubtype subtype) { return UIWindow::sendRemoteControlEvent(subtype, 0.0); }
    std::string currentFile() const { return host->getCurrentSongIdentifier().filePath; }
    void playAndWait()
    {
        host->setPlayerStatus(VRLPlayerStatus::Play);
        ASSERT_TRUE(pumpUntil([&] { return host->isPlaying(); }));
    }
    void moveTo(double seconds)
    {
        host->setPlayPosition(seconds / kSongSeconds);
        ASSERT_TRUE(pumpUntil([&] { return std::abs(host->getPlayPosition() - seconds) < 0.001; }))
            << host->getPlayPosition();
    }
};

} // namespace

TEST_F(RemoteControlScreen, ReceptionFollowsTheScreensAppearance)
{
    start();
    EXPECT_TRUE(UIApplication::sharedApplication().isReceivingRemoteControlEvents());
    EXPECT_EQ(UIResponder::currentFirstResponder(), screen.get());

    // Another root: the screen disappears and lets reception go.
    window->setRootViewController(std::make_shared<UIViewController>());
    EXPECT_FALSE(UIApplication::sharedApplication().isReceivingRemoteControlEvents());
    EXPECT_FALSE(screen->isFirstResponder());
    EXPECT_FALSE(send(UIEventSubtypeRemoteControlStop)) << "no screen receives";
    EXPECT_EQ(screen->received, 0);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);

    window->setRootViewController(screen);
    EXPECT_TRUE(UIApplication::sharedApplication().isReceivingRemoteControlEvents());
    EXPECT_TRUE(screen->isFirstResponder());
}

namespace
{

struct ToggleCase {
    const char* name;
    UIEventSubtype subtype;
};

void PrintTo(const ToggleCase& c, std::ostream* os)
{
    *os << c.name;
}

class RemoteControlToggle : public RemoteControlScreen, public ::testing::WithParamInterface<ToggleCase>
{
};

} // namespace

TEST_P(RemoteControlToggle, EachOfPlayPauseAndToggleToggles)
{
    start();
    ASSERT_FALSE(host->isPlaying());
    ASSERT_TRUE(send(GetParam().subtype));
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return host->isPlaying(); }));
    // The same event again while playing pauses.
    ASSERT_TRUE(send(GetParam().subtype));
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_TRUE(pumpUntil([&] { return !host->isPlaying(); }));
    EXPECT_EQ(screen->received, 2);
}

INSTANTIATE_TEST_SUITE_P(Subtypes, RemoteControlToggle,
                         ::testing::Values(ToggleCase{"Play", UIEventSubtypeRemoteControlPlay},
                                           ToggleCase{"Pause", UIEventSubtypeRemoteControlPause},
                                           ToggleCase{"TogglePlayPause", UIEventSubtypeRemoteControlTogglePlayPause}),
                         testsupport::byName);

TEST_F(RemoteControlScreen, StopStopsWhetherPausedOrPlaying)
{
    start();
    ASSERT_TRUE(send(UIEventSubtypeRemoteControlStop));
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Stop);

    ASSERT_TRUE(host->playSong(list[1], false));
    playAndWait();
    ASSERT_TRUE(send(UIEventSubtypeRemoteControlStop));
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Stop);
    EXPECT_TRUE(pumpUntil([&] { return !host->isPlaying(); }));
}

TEST_F(RemoteControlScreen, NextMovesToTheNextSong)
{
    start(0);
    ASSERT_TRUE(send(UIEventSubtypeRemoteControlNextTrack));
    EXPECT_EQ(currentFile(), kSongs[1]);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);
}

namespace
{

struct PreviousCase {
    const char* name;
    double seconds;
    bool restarts; // else the previous song
};

void PrintTo(const PreviousCase& c, std::ostream* os)
{
    *os << c.name;
}

class RemoteControlPrevious : public RemoteControlScreen, public ::testing::WithParamInterface<PreviousCase>
{
};

} // namespace

TEST_P(RemoteControlPrevious, RestartsFromFourSecondsElseGoesBack)
{
    start(1);
    moveTo(GetParam().seconds);
    ASSERT_TRUE(send(UIEventSubtypeRemoteControlPreviousTrack));
    EXPECT_EQ(currentFile(), GetParam().restarts ? kSongs[1] : kSongs[0]);
    EXPECT_NEAR(host->getPlayPosition(), 0.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Positions, RemoteControlPrevious,
                         ::testing::Values(PreviousCase{"At3s9GoesBack", 3.9, false},
                                           PreviousCase{"At4s0Restarts", 4.0, true},
                                           PreviousCase{"At5s5Restarts", 5.5, true}),
                         testsupport::byName);

TEST_F(RemoteControlScreen, PreviousWithoutAPreviousSongRestartsTheCurrentOne)
{
    host = &rig.up();
    // A song loaded with no list to move along: the host cannot go back.
    list = songEntries(kSongs);
    host->setSongList(list);
    ASSERT_TRUE(host->playSong(list[2], false));
    host->setSongList({});
    screen = std::make_shared<CountingScreen>();
    window->setRootViewController(screen);
    moveTo(2.0);
    ASSERT_FALSE(host->selectPreviousSong(true)) << "the host has no previous song to go to";
    moveTo(2.0);
    ASSERT_TRUE(send(UIEventSubtypeRemoteControlPreviousTrack));
    EXPECT_EQ(currentFile(), kSongs[2]);
    EXPECT_NEAR(host->getPlayPosition(), 0.0, 1e-9);
}

TEST_F(RemoteControlScreen, NextAndPreviousAreIgnoredDuringAnAudition)
{
    start(1);
    host->setAuditionMode(VRLAuditionMode::Forward);
    ASSERT_NE(host->getAuditionMode(), VRLAuditionMode::None);
    ASSERT_TRUE(send(UIEventSubtypeRemoteControlNextTrack));
    ASSERT_TRUE(send(UIEventSubtypeRemoteControlPreviousTrack));
    EXPECT_EQ(currentFile(), kSongs[1]);
    EXPECT_EQ(screen->received, 2);
    host->setAuditionMode(VRLAuditionMode::None);
}

TEST_F(RemoteControlScreen, SeekEventsDoNothing)
{
    start(1);
    playAndWait();
    const UIEventSubtype seeks[] = {
        UIEventSubtypeRemoteControlBeginSeekingBackward, UIEventSubtypeRemoteControlEndSeekingBackward,
        UIEventSubtypeRemoteControlBeginSeekingForward, UIEventSubtypeRemoteControlEndSeekingForward};
    for (const UIEventSubtype subtype : seeks)
        ASSERT_TRUE(send(subtype)) << subtype;
    EXPECT_EQ(screen->received, 4);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_EQ(host->getScanMode(), VRLScanMode::None);
    EXPECT_EQ(currentFile(), kSongs[1]);
    EXPECT_TRUE(host->isPlaying());
}

TEST_F(RemoteControlScreen, MotionAndTouchEventsAreIgnored)
{
    start(1);
    // A motion event that carries a remote-control subtype, and a touch event, handed to the screen directly.
    UIEvent motion(UIEventTypeMotion, UIEventSubtypeRemoteControlTogglePlayPause, 0.0);
    screen->remoteControlReceivedWithEvent(&motion);
    UIEvent touches(UITouchSet{}, 0.0);
    screen->remoteControlReceivedWithEvent(&touches);
    screen->remoteControlReceivedWithEvent(nullptr);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_FALSE(host->isPlaying());
    EXPECT_EQ(currentFile(), kSongs[1]);
}

TEST_F(RemoteControlScreen, OnlyTheTopVisibleReceivingScreenActs)
{
    start(0);
    // A receiving screen over the whole window: the one beneath disappears and hands reception over.
    auto top = std::make_shared<CountingScreen>();
    screen->presentViewController(top, false);
    ASSERT_TRUE(top->isFirstResponder());
    ASSERT_TRUE(send(UIEventSubtypeRemoteControlNextTrack));
    EXPECT_EQ(top->received, 1);
    EXPECT_EQ(screen->received, 0);
    EXPECT_EQ(currentFile(), kSongs[1]);

    // A screen that does not receive over it: nothing receives while it is on top.
    auto plain = std::make_shared<UIViewController>();
    top->presentViewController(plain, false);
    EXPECT_FALSE(UIApplication::sharedApplication().isReceivingRemoteControlEvents());
    EXPECT_FALSE(send(UIEventSubtypeRemoteControlNextTrack));
    EXPECT_EQ(currentFile(), kSongs[1]);
    EXPECT_EQ(top->received + screen->received, 1);

    // Back to the receiving screen on top, then to the one beneath.
    plain->dismissViewControllerAnimated(false);
    ASSERT_TRUE(top->isFirstResponder());
    ASSERT_TRUE(send(UIEventSubtypeRemoteControlNextTrack));
    EXPECT_EQ(top->received, 2);
    EXPECT_EQ(currentFile(), kSongs[2]);
    top->dismissViewControllerAnimated(false);
    ASSERT_TRUE(screen->isFirstResponder());
    EXPECT_TRUE(UIApplication::sharedApplication().isReceivingRemoteControlEvents());
    ASSERT_TRUE(send(UIEventSubtypeRemoteControlPreviousTrack));
    EXPECT_EQ(screen->received, 1);
    EXPECT_EQ(top->received, 2);
    EXPECT_EQ(currentFile(), kSongs[1]);
}

TEST_F(RemoteControlScreen, WithoutAHostEventsDoNothing)
{
    // No host acquired: the screen receives and lets the event go.
    screen = std::make_shared<CountingScreen>();
    window->setRootViewController(screen);
    ASSERT_TRUE(screen->isFirstResponder());
    EXPECT_TRUE(send(UIEventSubtypeRemoteControlTogglePlayPause));
    EXPECT_EQ(screen->received, 1);
    EXPECT_EQ(VRLHost::getInstance(), nullptr);
}

TEST_F(RemoteControlScreen, AScreenThatGoesWhileOnTopLeavesNoReceptionBehind)
{
    start(0);
    // The window lets go of the screen without it disappearing first (a window torn down).
    auto keep = screen;
    screen.reset();
    window.reset();
    ASSERT_TRUE(keep->isFirstResponder());
    keep.reset();
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    EXPECT_FALSE(UIApplication::sharedApplication().isReceivingRemoteControlEvents());
}
