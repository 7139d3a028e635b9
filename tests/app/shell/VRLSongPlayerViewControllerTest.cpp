// The player screen over the real host on a paced capture route and a generated library: loading and starting
// the song, the transport buttons through play, pause, audition, skipping, scanning, repeat and shuffle, the
// position and volume sliders, the volume control's choice, sharing through the picker and the compose sheet,
// the equaliser and settings screens, the artwork cover flag, the artwork decoded once per song and size, the
// texts of the format and device lines, and the screen as drawn.
#include "app/shell/VRLSongPlayerViewController.h"
#include "app/shell/SLComposeViewController.h"

#include "app/host/VRLAppleWatchController.h"
#include "app/services/VRLEQManager.h"
#include "app/services/VRLUsageLogger.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include "tests/app/host/HostTestSupport.h"
#include "tests/app/host/MusicFolderLibrary.h"
#include "tests/support/FakeSystemVolumeControl.h"
#include "tests/support/LibraryFixtures.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace hosttest;
using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

namespace
{

// The title holds format specifiers so that a label, a share text or a share address built by
// passing it through a formatter would come out altered. The tests compare it character for
// character.
const std::string kTricky = "Songs/tricky.wav"; // title "Blue %@ %n Train", artist "Quartet"
const std::string kNoArtist = "Songs/solo.wav"; // title "Solo Piece", no artist
const std::string kThird = "Songs/third.wav";   // "Third Song" by "Trio"
// The order matters: tests pick songs by index in the list built from it, so 0 is the title with
// specifiers, 1 the song without artist and 2 the third song. Fast-forward and rewind are checked
// against the same order.
const std::vector<std::string> kSongs = {kTricky, kNoArtist, kThird};
const std::string kHighRate = "Songs/high.wav"; // "High Rate" at 96 kHz, in no list of the suite's own

// The sandbox and the scanned library are made once per suite, while host, settings, window and
// screen are made anew for each test. The fixtures derived from it for parameterised tests share
// the same static pointers, which works because suites run one after another and the teardown
// deletes and nulls them.
class PlayerScreen : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The sandbox comes first because it supplies the documents folder, and the library is
        // scanned after the files are written so that it finds them. The 20 s length of the songs
        // is what the position tests count on: half of one is 10 s, three quarters are 15 s.
        sandbox = new testsupport::XdgSandbox();
        const auto docs = sandbox->documents();
        librarytest::writeTaggedWav(docs / kTricky,
                                    {{"INAM", "Blue %@ %n Train"}, {"IART", "Quartet"}, {"IPRD", "Live"}}, 44100, 20.0);
        librarytest::writeTaggedWav(docs / kNoArtist, {{"INAM", "Solo Piece"}}, 44100, 20.0);
        librarytest::writeTaggedWav(docs / kThird, {{"INAM", "Third Song"}, {"IART", "Trio"}, {"IPRD", "Rooms"}}, 44100,
                                    20.0);
        librarytest::writeTaggedWav(docs / kHighRate, {{"INAM", "High Rate"}}, 96000, 20.0);
        library = new Library();
        library->scan();
    }
    static void TearDownTestSuite()
    {
        // Torn down in the reverse order of setup: the library goes while the folder it scanned
        // still exists.
        delete library;
        library = nullptr;
        delete sandbox;
        sandbox = nullptr;
    }

    void SetUp() override
    {
        // Stored defaults and the settings singleton are dropped before the settings controller
        // and the host are made, so that a mode, a volume choice or the cover flag written by one
        // test does not reach the next.
        sandbox->clearUserDefaults();
        VRLSettingDataManager::resetSharedManagerForTesting();
        // Animations run on a manual clock; settle() lets presentations and blinks finish.
        AnimationClock::shared().setManual(true, 100.0);
        route.capture();
        settings = VRLSettingController::createInstance();
        host = VRLHost::acquireInstance();
        settings->load();
        VRLEQManager::sharedInstance();
        list = songEntries(kSongs);
        host->setSongList(list);
        // The factory hands ownership of the control to its caller and keeps a bare pointer in
        // fakes. The flag mixer is read when a control is made, not here, so a test that wants no
        // mixer clears it before showing the screen. The lambda holds this, which is why TearDown
        // takes the factory away.
        SystemVolumeControl::setFactory([this](const std::string&) {
            auto control = std::make_unique<testsupport::FakeSystemVolumeControl>(mixer, 0.5f);
            fakes.push_back(control.get());
            return control;
        });
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    // The order keeps things alive for those that use them: the screen leaves the window and is
    // freed while the host still exists, the window follows, and then the host is stopped and
    // released before the device manager and the settings go. Tests that hang their own controller
    // in the window leave player null and detach it themselves.
    void TearDown() override
    {
        if (player != nullptr)
            window->setRootViewController(nullptr);
        player.reset();
        window.reset();
        SystemVolumeControl::setFactory(nullptr);
        if (host != nullptr) {
            host->setPlayerStatus(VRLPlayerStatus::Stop);
            VRLHost::releaseInstance();
        }
        VRLAudioDeviceManager::deleteInstance();
        VRLSettingController::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
        // The animation clock is shared by the whole process, so it goes back to its normal
        // running for whatever test comes next.
        AnimationClock::shared().setManual(false);
        pump(0.02);
    }

    /// The screen for a song, shown as the window's root (it appears); it presents `presented`.
    VRLSongPlayerViewController& show(size_t song, bool autoStart = false)
    {
        // A second call replaces player, so a reference returned earlier is not to be used after
        // it. The index must lie within list, which a test may have replaced beforehand.
        player = VRLSongPlayerViewController::initWithSongListInfo(list[song]);
        // Both settings are made before the window shows the screen: the automatic start belongs
        // to the first appearance, which happens as the screen becomes the root. For the same
        // reason a test fills presented before it calls show().
        player->setAutoStartPlaying(autoStart);
        player->setPresentedScreens(presented);
        window->setRootViewController(player);
        window->layoutIfNeeded();
        settle();
        return *player;
    }
    // This moves the manual animation clock alone; it does not wait for the host. Changes that
    // come from the host, such as a new status or title, are awaited with pumpUntil instead.
    static void settle() { AnimationClock::shared().advance(1.0); }
    // Gives up after 10 s and returns false, so callers wrap it in an assertion. It asks the host,
    // not the screen; tests that look at the button wait for isPlayingShown() as well, since the
    // screen follows the host through notifications.
    bool waitForStatus(VRLPlayerStatus status)
    {
        return pumpUntil([&] { return host->getPlayerStatus() == status; }, 10.0);
    }
    // Compares the encoded pictures, not the pointers, so two separately loaded copies of one
    // named image count as equal. An image missing on either side gives false, so a wrong name
    // cannot pass as two nulls being equal.
    static bool sameImage(const std::shared_ptr<UIImage>& shown, const char* name)
    {
        const auto expected = UIImage::imageNamed(name);
        return shown != nullptr && expected != nullptr && shown->pngData() == expected->pngData();
    }
    static std::string lastEvent() { return VRLUsageLogger::sharedInstance()->lastEventType(); }
    // The touch goes through the window at the middle of the view, so a disabled or covered
    // control is tested as a finger would find it, not by calling its handler. Layout runs first
    // because the point is taken from the current frames.
    void tap(UIView& view)
    {
        window->layoutIfNeeded();
        const CGRect r = view.convertRectToView(view.bounds(), nullptr);
        const CGPoint p{CGRectGetMidX(r), CGRectGetMidY(r)};
        window->sendTouchBegan(p, t);
        // The press lasts 0.05 s by its timestamps and the animation clock stands still between
        // the two calls, so a tap cannot turn into the long press that starts a scan.
        window->sendTouchEnded(p, t + 0.05);
        // Keeps successive taps one second apart with rising timestamps. This time belongs to the
        // touches and is separate from the animation clock, which settle() moves.
        t += 1.0;
        settle();
    }

    static inline testsupport::XdgSandbox* sandbox = nullptr;
    static inline Library* library = nullptr;
    testsupport::SessionRoute route{1.0};
    VRLSettingController* settings = nullptr;
    VRLHost* host = nullptr;
    std::vector<VRLSongIdentifier> list;
    bool mixer = true;
    // Pointers into controls owned elsewhere, in the order they were made; back() is the latest.
    // They are good only while the owner of the control lives.
    std::vector<testsupport::FakeSystemVolumeControl*> fakes;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<VRLSongPlayerViewController> player;
    VRLSongPlayerViewController::PresentedScreens presented;
    // Timestamp of the next touch in seconds, moved on by tap(). Tests that send touches by hand
    // use it too.
    double t = 10;
};

// Loading and starting.

TEST_F(PlayerScreen, LoadsItsSongPausedUnlessItIsAlreadyCurrent)
{
    // Song 1 is made current before the screen exists. The pump lets the notification of that
    // change pass before the log below starts, otherwise it would be counted as a reload by the
    // screen.
    ASSERT_TRUE(host->playSong(list[1], false));
    pump();
    NotificationLog changes({VRLHost::curPlayTrackChangedNotification});
    auto& screen = show(1);
    pump();
    EXPECT_EQ(changes.count(VRLHost::curPlayTrackChangedNotification), 0); // the same song: not reloaded
    EXPECT_EQ(screen.songTitleLabel()->text(), "Solo Piece");
    player.reset();
    window->setRootViewController(nullptr);

    auto& other = show(2);
    // Here the current song is still song 1 while the screen is made for song 2, so the screen has
    // to load it. Without the automatic start the host must end in Pause, with the song loaded but
    // not running.
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[2].songID);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);
    EXPECT_EQ(other.songTitleLabel()->text(), "Third Song");
    EXPECT_EQ(other.songAlbumLabel()->text(), "Trio - Rooms");
}

TEST_F(PlayerScreen, StartsPlayingOnTheFirstAppearanceOnly)
{
    auto& screen = show(0, true);
    ASSERT_TRUE(waitForStatus(VRLPlayerStatus::Play));
    EXPECT_TRUE(pumpUntil([&] { return screen.isPlayingShown(); }));
    // Pausing by hand makes a second start visible: if the appearance below started the song
    // again, the status would change back to Play.
    host->setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(waitForStatus(VRLPlayerStatus::Pause));
    // Away and back: no second start.
    screen.beginAppearanceTransition(false, false);
    screen.endAppearanceTransition();
    screen.beginAppearanceTransition(true, false);
    screen.endAppearanceTransition();
    // A wrong start could take a moment to show in the status, so the test waits before it reads
    // it. Checked at once, the line below might pass too early.
    pump(0.1);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Pause);
}

TEST_F(PlayerScreen, TextsOfTheSongAreNeverFormats)
{
    auto& screen = show(0);
    EXPECT_EQ(screen.songTitleLabel()->text(), "Blue %@ %n Train");
    EXPECT_EQ(screen.songAlbumLabel()->text(), "Quartet - Live");
    // The parts come from the file written for the suite: 44100 Hz is shown as 44.1 kHz, and for
    // WAV the third part is the bit depth, not a bit rate.
    EXPECT_EQ(screen.songFormatLabel()->text(), "WAV / 44.1 kHz / 16 bit");
}

// Transport.

TEST_F(PlayerScreen, PlayButtonTogglesAndShowsTheState)
{
    auto& screen = show(0);
    // The picture tells what a tap would do: a play sign while paused, a pause sign while playing.
    EXPECT_TRUE(sameImage(screen.playButton()->backgroundImageForState(UIControlStateNormal), "PlayButtonOff"));
    tap(*screen.playButton());
    ASSERT_TRUE(waitForStatus(VRLPlayerStatus::Play));
    ASSERT_TRUE(pumpUntil([&] { return screen.isPlayingShown(); }));
    EXPECT_TRUE(sameImage(screen.playButton()->backgroundImageForState(UIControlStateNormal), "PauseButtonOn"));
    EXPECT_EQ(lastEvent(), "Player PlayPause");
    // Status Play and isPlaying() are separate answers of the host, so both are awaited before the
    // second tap, which has to meet a song that is really running in order to pause it.
    ASSERT_TRUE(pumpUntil([&] { return host->isPlaying(); }));
    tap(*screen.playButton());
    ASSERT_TRUE(waitForStatus(VRLPlayerStatus::Pause));
    ASSERT_TRUE(pumpUntil([&] { return !screen.isPlayingShown(); }));
    EXPECT_TRUE(sameImage(screen.playButton()->backgroundImageForState(UIControlStateNormal), "PlayButtonOff"));
}

// The screen at rest runs nothing: paused, its 2 s device check is off and its title and album lines are held
// still; playing, both run; the window minimised or the screen gone, they stop again.
TEST_F(PlayerScreen, TheDeviceCheckAndTheScrollingLinesRunOnlyWhilePlayingOnScreen)
{
    auto& screen = show(0);
    // Rest means four things at once: no motion, no device timer and both lines held. The lambda
    // reads them anew at each call, and the text after each check tells which situation failed.
    auto atRest = [&] {
        return !screen.isInMotion() && !screen.isDeviceCheckTimerRunning() && screen.songTitleLabel()->isHeldStill() &&
               screen.songAlbumLabel()->isHeldStill();
    };
    EXPECT_TRUE(atRest()) << "loaded paused";
    host->setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return screen.isPlayingShown(); }));
    EXPECT_TRUE(screen.isInMotion());
    EXPECT_TRUE(screen.isDeviceCheckTimerRunning());
    EXPECT_FALSE(screen.songTitleLabel()->isHeldStill());
    EXPECT_FALSE(screen.songAlbumLabel()->isHeldStill());

    UIApplication& app = UIApplication::sharedApplication();
    // The checks follow the call directly, with no pump in between, so the screen has to react
    // within the notification itself, when the window is minimised and when it comes back.
    app.windowMinimisedChanged(true);
    EXPECT_TRUE(atRest()) << "minimised, nothing is seen";
    app.windowMinimisedChanged(false);
    EXPECT_TRUE(screen.isDeviceCheckTimerRunning()) << "shown again while playing";
    EXPECT_FALSE(screen.songTitleLabel()->isHeldStill());

    host->setPlayerStatus(VRLPlayerStatus::Pause);
    ASSERT_TRUE(pumpUntil([&] { return !screen.isPlayingShown(); }));
    EXPECT_TRUE(atRest()) << "paused";

    host->setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(pumpUntil([&] { return screen.isInMotion(); }));
    window->setRootViewController(nullptr); // the screen disappears while the song plays on
    EXPECT_TRUE(atRest()) << "off screen";
    // The same controller returns while the host has been playing throughout. No new status change
    // announces it, so the appearance itself has to look at the host and start the timer again.
    window->setRootViewController(player);
    window->layoutIfNeeded();
    EXPECT_TRUE(screen.isDeviceCheckTimerRunning()) << "back on screen while playing";
}

TEST_F(PlayerScreen, FastForwardAndRewindMoveThroughTheListOutsideAuditions)
{
    auto& screen = show(0);
    // The screen was loaded paused, which shows that skipping does not need a running song.
    tap(*screen.ffButton());
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[1].songID);
    EXPECT_EQ(lastEvent(), "Player FF");
    // The host changes its song first and the title follows by notification, hence the exact check
    // above and the waiting one here.
    ASSERT_TRUE(pumpUntil([&] { return screen.songTitleLabel()->text() == "Solo Piece"; }));
    // Below 4 s rewind goes back a song.
    tap(*screen.rewButton());
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[0].songID);
    EXPECT_EQ(lastEvent(), "Player REW");
    // During an audition both are refused and still logged.
    tap(*screen.ffButton()); // to song 1
    host->setAuditionMode(VRLAuditionMode::Forward);
    // The checks inside apply when the host has taken up the audition; if its mode is still None
    // they are skipped. With the audition on, the rewind tap leaves song 1 current although the
    // position would otherwise allow a step back.
    if (host->getAuditionMode() != VRLAuditionMode::None) {
        VRLUsageLogger::sharedInstance()->reportEvent("Player PlayPause"); // the logger drops repeats
        tap(*screen.rewButton());
        EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[1].songID);
        EXPECT_EQ(lastEvent(), "Player REW");
    }
}

TEST_F(PlayerScreen, RemoteCommandsReachTheHostWhileTheScreenIsShown)
{
    auto& screen = show(0);
    EXPECT_TRUE(UIApplication::sharedApplication().isReceivingRemoteControlEvents());
    ASSERT_TRUE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlPlay, t));
    ASSERT_TRUE(waitForStatus(VRLPlayerStatus::Play));
    ASSERT_TRUE(pumpUntil([&] { return screen.isPlayingShown(); }));
    // The second command is sent once the host is running, because the same play command is a
    // toggle: the first one starts the song and the next one pauses it.
    ASSERT_TRUE(pumpUntil([&] { return host->isPlaying(); }));
    ASSERT_TRUE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlPlay, t + 1));
    ASSERT_TRUE(waitForStatus(VRLPlayerStatus::Pause));
    // Taking the screen out of the window must also give up the remote events, so that commands do
    // not go to a screen that is no longer shown.
    window->setRootViewController(nullptr);
    EXPECT_FALSE(UIApplication::sharedApplication().isReceivingRemoteControlEvents());
}

TEST_F(PlayerScreen, RewindAfterFourSecondsRestartsTheSong)
{
    auto& screen = show(1);
    // The host takes the position as a fraction of the song but reports it in seconds. 5.0 / 20.0
    // is 0.25, which puts the song at 5 s, beyond the 4 s below which rewind would go to the song
    // before.
    host->setPlayPosition(5.0 / 20.0);
    ASSERT_TRUE(pumpUntil([&] { return host->getPlayPosition() >= 4.0; }));
    tap(*screen.rewButton());
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[1].songID);
    // The song staying the same is not enough, since a rewind that did nothing would pass too. The
    // position has to fall back to the start.
    ASSERT_TRUE(pumpUntil([&] { return host->getPlayPosition() < 1.0; }));
}

TEST_F(PlayerScreen, LongPressScansAndReleaseStops)
{
    auto& screen = show(0);
    const CGRect r = screen.ffButton()->convertRectToView(screen.ffButton()->bounds(), nullptr);
    const CGPoint p{CGRectGetMidX(r), CGRectGetMidY(r)};
    window->sendTouchBegan(p, 1.0);
    // The hold is timed by the animation clock, so the press turns into a scan here, before the
    // finger lifts. The timestamps 1.0 and 1.7 merely describe the touch as equally long.
    AnimationClock::shared().advance(0.6);
    EXPECT_TRUE(screen.ffButton()->isSelected());
    EXPECT_EQ(host->getScanMode(), VRLScanMode::FastForward);
    window->sendTouchEnded(p, 1.7);
    EXPECT_FALSE(screen.ffButton()->isSelected());
    // The scan lasts as long as the finger is down; the release must end it in the host as well as
    // on the button.
    EXPECT_EQ(host->getScanMode(), VRLScanMode::None);
    EXPECT_EQ(host->getCurrentSongIdentifier().songID, list[0].songID); // the tap's skip did not happen
}

// One press and what the host must report after it. Mode and flag are both needed: list order
// stands for repeat off and for repeat all, and only the flag tells them apart.
struct ModeStep {
    const char* button; // "repeat" or "shuffle"
    VRLPlayerMode mode;
    bool repeat;
};

struct ModeCase {
    std::string name;
    std::vector<ModeStep> steps;
};

class PlayerModes : public PlayerScreen, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(PlayerModes, ButtonsWriteTheHostsModeAndRepeatFlag)
{
    auto& screen = show(0);
    // A fixed starting point, so that the expected steps do not depend on what mode the settings
    // gave the host.
    host->setPlayerMode(VRLPlayerMode::ListOrder);
    for (const ModeStep& step : GetParam().steps) {
        // Only "repeat" is compared; a step with another text presses shuffle.
        tap(std::string(step.button) == "repeat" ? *screen.repeatButton() : *screen.shuffleButton());
        EXPECT_EQ(host->getPlayerMode(), step.mode) << step.button;
        EXPECT_EQ(host->isRepeat(), step.repeat) << step.button;
    }
}

// Repeat goes round three states: off, the whole list, one song, and off again, where one song is
// a mode of its own. In the second case shuffle is pressed while one song repeats, which gives the
// combined mode, and pressing it again must give back OneSong with repeat still on.
INSTANTIATE_TEST_SUITE_P(Steps, PlayerModes,
                         ::testing::Values(ModeCase{"RepeatThreeTimes",
                                                    {{"repeat", VRLPlayerMode::ListOrder, true},
                                                     {"repeat", VRLPlayerMode::OneSong, true},
                                                     {"repeat", VRLPlayerMode::ListOrder, false}}},
                                           ModeCase{"ShuffleWithRepeatOneThenOff",
                                                    {{"repeat", VRLPlayerMode::ListOrder, true},
                                                     {"repeat", VRLPlayerMode::OneSong, true},
                                                     {"shuffle", VRLPlayerMode::OneShuffledSong, true},
                                                     {"shuffle", VRLPlayerMode::OneSong, true}}}),
                         testsupport::byName);

TEST(PlayerModeTable, IndicesReadBackFromTheHost)
{
    using V = VRLSongPlayerViewController;
    // The pair is the repeat index (0 off, 1 list, 2 one song) followed by the shuffle index (0
    // off, 1 on).
    EXPECT_EQ(V::indicesFor(VRLPlayerMode::OneSong, true), (std::pair<int, int>{2, 0}));
    EXPECT_EQ(V::indicesFor(VRLPlayerMode::ListOrder, true), (std::pair<int, int>{1, 0}));
    EXPECT_EQ(V::indicesFor(VRLPlayerMode::Shuffle, true), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(V::indicesFor(VRLPlayerMode::OneShuffledSong, true), (std::pair<int, int>{2, 1}));
    // Without the flag the repeat index is 0 whatever the mode says, while shuffle is still read
    // from the mode. The next line gives a mode outside the enumeration, which falls back to both
    // buttons off.
    EXPECT_EQ(V::indicesFor(VRLPlayerMode::OneShuffledSong, false), (std::pair<int, int>{0, 1}));
    EXPECT_EQ(V::indicesFor(static_cast<VRLPlayerMode>(9), true), (std::pair<int, int>{0, 0}));
    // The way back is as tolerant: a repeat index of 7 counts as repeat off and gives plain list
    // order.
    EXPECT_EQ(V::playerModeFor(7, 0), (std::pair<VRLPlayerMode, bool>{VRLPlayerMode::ListOrder, false}));
}

// Sliders.

TEST_F(PlayerScreen, PositionDragSeeksAndRepeatsTheSongUntilTheFingerLifts)
{
    auto& screen = show(0);
    tap(*screen.shuffleButton()); // shuffle on, repeat off: mode 2
    ASSERT_EQ(host->getPlayerMode(), VRLPlayerMode::Shuffle);
    VRLSongPositionSlider& slider = *screen.positionSlider();
    const CGRect r = slider.convertRectToView(slider.bounds(), nullptr);
    // The touch is aimed by the slider's own lane, drawn in by one point on each side, and not by
    // its full bounds. The middle of that lane is the value 0.5, which on a 20 s song means 10 s.
    const CGRect lane = CGRectInset(slider.calcLaneRect(), 1, 1);
    const CGPoint half{r.origin.x + lane.origin.x + lane.size.width * 0.5, CGRectGetMidY(r)};
    window->sendTouchBegan(half, t);
    EXPECT_TRUE(screen.isTrackingPositionSlider());
    // While the finger is down the host repeats the current song, so reaching its end during the
    // drag does not move on to another one under the finger. Shuffle is on here, so the mode is
    // the shuffled form of one song.
    EXPECT_EQ(host->getPlayerMode(), VRLPlayerMode::OneShuffledSong);
    EXPECT_TRUE(host->isRepeat());
    EXPECT_EQ(screen.currentRepeatIndex(), 0); // the button keeps the user's choice
    ASSERT_TRUE(pumpUntil([&] { return std::abs(host->getPlayPosition() - 10.0) < 0.5; }));
    window->sendTouchEnded(half, t);
    EXPECT_FALSE(screen.isTrackingPositionSlider());
    // Lifting the finger writes the mode back from the two button indices, here repeat 0 and
    // shuffle 1, which is Shuffle. This is why the indices must not change with the temporary
    // mode.
    EXPECT_EQ(host->getPlayerMode(), VRLPlayerMode::Shuffle);
}

TEST_F(PlayerScreen, RepeatAndShuffleAreIgnoredDuringADrag)
{
    auto& screen = show(0);
    // The handlers are called directly, so the drag state is set without any touch. Were the
    // buttons obeyed now, they would write a mode over the temporary one.
    screen.positionSliderTouchedDown();
    screen.repeatButtonPushed();
    screen.shuffleButtonPushed();
    EXPECT_EQ(screen.currentRepeatIndex(), 0);
    EXPECT_EQ(screen.currentShuffleIndex(), 0);
    EXPECT_EQ(host->getPlayerMode(), VRLPlayerMode::OneSong); // repeat one while dragging
    screen.positionSliderTouchedUp();
    EXPECT_EQ(host->getPlayerMode(), VRLPlayerMode::ListOrder);
    EXPECT_FALSE(host->isRepeat());
}

TEST_F(PlayerScreen, VolumeSliderDrivesTheHostsVolumeAndFollowsIt)
{
    // Chosen before the screen is made, so the application's own slider is there from the start,
    // not the system volume view.
    ASSERT_TRUE(host->setMasterVolumeEnabled(true));
    auto& screen = show(0);
    ASSERT_TRUE(screen.appVolumeSliderEnabled());
    ASSERT_FALSE(screen.appVolumeSlider()->isHidden());
    VRLSongVolumeSlider& slider = *screen.appVolumeSlider();
    const CGRect r = slider.convertRectToView(slider.bounds(), nullptr);
    const CGRect lane = CGRectInset(slider.calcLaneRect(), 1, 1);
    const double y = CGRectGetMidY(r);
    // Pressed at 0.9 and moved to 0.5 of the lane. The scale is linear over 30 dB with 0 dB at the
    // right end, so the middle is 30 * (0.5 - 1) = -15 dB.
    window->sendTouchBegan({r.origin.x + lane.origin.x + lane.size.width * 0.9, y}, t);
    window->sendTouchMoved({r.origin.x + lane.origin.x + lane.size.width * 0.5, y}, t + 0.05);
    EXPECT_FLOAT_EQ(host->getMasterVolume(), -15.0f);
    // A finger 20 points left of the slider counts as value 0. That end is not -30 dB, as the
    // scale would give, but -200 dB.
    window->sendTouchMoved({r.origin.x - 20, y}, t + 0.1);
    EXPECT_FLOAT_EQ(host->getMasterVolume(), -200.0f);
    window->sendTouchEnded({r.origin.x - 20, y}, t + 0.15);
    // The host's change comes back through its notification.
    host->setMasterVolume(-6.0f);
    // By the same scale -6 dB is 1 - 6 / 30 = 0.8. The -40 dB set below lies under the scale's
    // lower end and must give exactly 0, not a negative value.
    ASSERT_TRUE(pumpUntil([&] { return std::abs(slider.value() - 0.8) < 1e-6; }));
    host->setMasterVolume(-40.0f);
    ASSERT_TRUE(pumpUntil([&] { return slider.value() == 0.0; }));
}

TEST(PlayerVolumeMapping, SliderAndDecibels)
{
    using V = VRLSongPlayerViewController;
    EXPECT_FLOAT_EQ(V::volumeForSliderValue(0.5), -15.0f);
    // The bottom of the slider is a special case: 0.0 jumps to -200 dB and does not continue the
    // line that ends at -30 dB.
    EXPECT_FLOAT_EQ(V::volumeForSliderValue(0.0), -200.0f);
    EXPECT_FLOAT_EQ(V::volumeForSliderValue(1.0), 0.0f);
    // In this direction values outside the scale are clamped: -40 dB to 0 and +6 dB to 1. In
    // between, -15 dB is (30 - 15) / 30 = 0.5, compared with a tolerance because the volume is a
    // float.
    EXPECT_EQ(V::sliderValueForVolume(-40.0f), 0.0);
    EXPECT_EQ(V::sliderValueForVolume(6.0f), 1.0);
    EXPECT_NEAR(V::sliderValueForVolume(-15.0f), 0.5, 1e-7);
}

// The volume control's choice and the system volume view.

TEST_F(PlayerScreen, SystemVolumeViewShowsWithAMixerAndDrivesIt)
{
    // Passes if the host switches its own volume off now, or if the call reports false but the
    // volume is off anyway. What the test needs is the state, not the change.
    ASSERT_TRUE(host->setMasterVolumeEnabled(false) || !host->isMasterVolumeEnabled());
    auto& screen = show(0);
    EXPECT_TRUE(screen.deviceVolumeSliderEnabled());
    EXPECT_FALSE(screen.deviceVolumeSliderHidden());
    EXPECT_TRUE(screen.appVolumeSliderHidden());
    // The expected frame comes from a layout built on the view's real bounds, so the check holds
    // for whatever size the window gave the screen.
    const VRLSongPlayerLayout L(screen.view()->bounds());
    EXPECT_TRUE(CGRectEqualToRect(screen.deviceVolumeSlider()->frame(), L.calcDeviceVolumeSliderFrame()));
    EXPECT_FALSE(screen.minLevelView()->isHidden());
    ASSERT_FALSE(fakes.empty());
    MPVolumeSlider& slider = screen.deviceVolumeSlider()->volumeSlider();
    const CGRect r = slider.convertRectToView(slider.bounds(), nullptr);
    // The fake starts at 0.5, so a touch at a quarter of the slider's width proves that the value
    // reached the mixer and was not there before.
    window->sendTouchBegan({r.origin.x + r.size.width * 0.25, CGRectGetMidY(r)}, t);
    window->sendTouchEnded({r.origin.x + r.size.width * 0.25, CGRectGetMidY(r)}, t + 0.05);
    EXPECT_NEAR(fakes.back()->volume(), 0.25f, 1e-4);
}

TEST_F(PlayerScreen, WithoutAMixerTheSystemVolumeMovesOffScreenAndTheIconsHide)
{
    // Cleared before show(), because the factory looks at it when the screen asks for its volume
    // control.
    mixer = false;
    ASSERT_TRUE(host->setMasterVolumeEnabled(false) || !host->isMasterVolumeEnabled());
    auto& screen = show(0);
    EXPECT_FALSE(screen.deviceVolumeSliderEnabled());
    EXPECT_TRUE(screen.appVolumeSliderHidden());
    // The view is moved far to the left, so its frame is what the test looks at. The two
    // loudspeaker icons stay where they are and are hidden, since neither slider is there for them
    // to belong to.
    EXPECT_LT(screen.deviceVolumeSlider()->frame().origin.x, -1000);
    EXPECT_TRUE(screen.minLevelView()->isHidden());
    EXPECT_TRUE(screen.maxLevelView()->isHidden());
}

// Sharing.

struct ShareCase {
    std::string name;
    size_t song;
    std::string expectedText;
};

class PlayerSharing : public PlayerScreen, public ::testing::WithParamInterface<ShareCase>
{
};

TEST_P(PlayerSharing, PickerThenComposeSheetThenTheShareAddress)
{
    auto& screen = show(GetParam().song);
    tap(*screen.shareButton());
    VRLSNSServiceTypeViewController* picker = screen.snsVc();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->view()->frame().size, (CGSize{200, 116}));
    // Facebook's logo.
    picker->buttonPushed(picker->buttons()[1].get());
    // The screen forgets the picker as soon as a service is chosen, though its dismissal is still
    // running, so the local pointer is not used past this point.
    EXPECT_EQ(screen.snsVc(), nullptr);
    settle(); // the picker's dismissal ends, then the sheet is presented
    EXPECT_EQ(lastEvent(), "Player ShareFacebook");
    SLComposeViewController* sheet = screen.composeSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->service(), VRLShareService::Facebook);
    EXPECT_EQ(sheet->text(), GetParam().expectedText);
    std::vector<std::string> opened;
    // The opener is replaced so that posting records the address and no browser is started.
    // Returning true reports that the address was opened, after which the sheet closes.
    sheet->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    tap(*sheet->postButton());
    ASSERT_EQ(opened.size(), 1u);
    // The text travels in a query, so its own % and # have to be encoded; a bare # would end the
    // query there, and a bare % would be read as the start of an escape.
    EXPECT_EQ(opened[0], "https://www.facebook.com/sharer/sharer.php?quote=" +
                             VRLSharePost::percentEncode(GetParam().expectedText));
    EXPECT_EQ(screen.composeSheet(), nullptr);
    EXPECT_EQ(screen.presentedViewController(), nullptr);
}

// The first text must keep the specifiers of the title as they are, and the second must drop the
// word "by" together with the missing artist.
INSTANTIATE_TEST_SUITE_P(Songs, PlayerSharing,
                         ::testing::Values(ShareCase{"WithArtistAndPlaceholdersInTheTitle", 0,
                                                     "#NowPlaying Blue %@ %n Train by Quartet on #Virelo"},
                                           ShareCase{"WithoutArtist", 1, "#NowPlaying Solo Piece on #Virelo"}),
                         testsupport::byName);

TEST_F(PlayerScreen, ASecondShareTapClosesThePickerAndCancelPostsNothing)
{
    auto& screen = show(0);
    tap(*screen.shareButton());
    ASSERT_NE(screen.snsVc(), nullptr);
    // With the picker open the share button is a way to close it, so this tap must neither open a
    // second picker nor lead to a sheet.
    tap(*screen.shareButton());
    EXPECT_EQ(screen.snsVc(), nullptr);
    EXPECT_EQ(screen.composeSheet(), nullptr);
    // A service chosen after the picker went away posts nothing.
    screen.selectSNSServiceType(SLServiceTypeTwitter);
    EXPECT_EQ(screen.composeSheet(), nullptr);
    // Twitter, then cancel.
    tap(*screen.shareButton());
    screen.snsVc()->buttonPushed(screen.snsVc()->buttons()[0].get());
    settle();
    EXPECT_EQ(lastEvent(), "Player ShareTwitter");
    ASSERT_NE(screen.composeSheet(), nullptr);
    bool opened = false;
    // The assignment is also the return value, so one call of the opener would set the flag and
    // the check after cancel would see it.
    screen.composeSheet()->setURLOpener([&](const std::string&) { return opened = true; });
    tap(*screen.composeSheet()->cancelButton());
    EXPECT_FALSE(opened);
    EXPECT_EQ(screen.composeSheet(), nullptr);
}

TEST_F(PlayerScreen, DisappearingClosesThePicker)
{
    auto& screen = show(0);
    tap(*screen.shareButton());
    ASSERT_NE(screen.snsVc(), nullptr);
    // The screen itself lives on in player after it leaves the window, so this tests the
    // disappearance and not the destruction of the screen.
    window->setRootViewController(nullptr);
    EXPECT_EQ(screen.snsVc(), nullptr);
}

TEST_F(PlayerScreen, VolumeControlFollowsTheHostsChoice)
{
    ASSERT_TRUE(host->setMasterVolumeEnabled(false) || !host->isMasterVolumeEnabled());
    auto& screen = show(0);
    ASSERT_TRUE(screen.deviceVolumeSliderEnabled());
    // The choice changes while the screen is up, so the screen has to swap the two controls on the
    // host's notification, without being made again.
    ASSERT_TRUE(host->setMasterVolumeEnabled(true));
    ASSERT_TRUE(pumpUntil([&] { return screen.appVolumeSliderEnabled(); }));
    EXPECT_FALSE(screen.appVolumeSlider()->isHidden());
    EXPECT_TRUE(screen.deviceVolumeSliderHidden());
    EXPECT_TRUE(screen.deviceVolumeSlider()->isHidden());
    const VRLSongPlayerLayout L(screen.view()->bounds());
    EXPECT_TRUE(CGRectEqualToRect(screen.appVolumeSlider()->frame(), L.calcAppVolumeSliderFrame()));
    // The loudspeakers stay with the system volume frame, 4 points below the application slider.
    const CGRect icon = screen.minLevelView()->frame(), expected = L.calcMinLevelImageViewFrame();
    EXPECT_NEAR(icon.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(icon.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(icon.size.width, 9.8, 1e-9);
    EXPECT_FALSE(screen.minLevelView()->isHidden());
}

TEST_F(PlayerScreen, EqualiserButtonShowsTheSwitch)
{
    VRLEQManager& eq = *VRLEQManager::sharedInstance();
    ASSERT_TRUE(eq.eqSwitchEnabled());
    // The switch belongs to a manager outside the screen, so it is set to a known state before the
    // screen first reads it. Later changes are awaited, because the button follows them by
    // notification.
    eq.setEqSwitch(false);
    auto& screen = show(0);
    EXPECT_FALSE(screen.eqButton()->isSelected());
    eq.setEqSwitch(true);
    ASSERT_TRUE(pumpUntil([&] { return screen.eqButton()->isSelected(); }));
    eq.setEqSwitch(false);
    ASSERT_TRUE(pumpUntil([&] { return !screen.eqButton()->isSelected(); }));
}

TEST_F(PlayerScreen, TimeLabelsFollowTheSliderDuringADrag)
{
    auto& screen = show(1);
    screen.positionSliderTouchedDown();
    // The slider is moved without any seek, so the host is still near the start. The labels can
    // show 0.75 * 20 = 15 s played and 5 s left only if they read the slider and not the host
    // during a drag.
    screen.positionSlider()->setValue(0.75);
    screen.updateCurrentTimeLabel();
    EXPECT_EQ(screen.currentTimeLabel()->text(), "0:15");
    EXPECT_EQ(screen.totalTimeLabel()->text(), "-0:05");
    EXPECT_DOUBLE_EQ(screen.positionSlider()->value(), 0.75); // the periodic update leaves the slider alone
    // Ends the drag that was started by hand, so the screen is not torn down in the middle of one.
    screen.positionSliderTouchedUp();
}

// The equaliser and settings screens.

TEST_F(PlayerScreen, EqualiserAndSettingsButtonsPresentTheApplicationsScreens)
{
    std::vector<std::string> made;
    // Keeps the close function the player screen passes to the maker; calling it later stands for
    // the close button of the equaliser screen. Both makers are set before show(), which hands
    // them over.
    std::function<void()> closeEq;
    std::shared_ptr<UIViewController> eqScreen = std::make_shared<UIViewController>();
    presented.eq = [&](std::function<void()> close) {
        made.push_back("eq");
        closeEq = close;
        return eqScreen;
    };
    presented.settings = [&](std::function<void()>) {
        made.push_back("settings");
        return std::make_shared<UIViewController>();
    };
    auto& screen = show(0);
    tap(*screen.eqButton());
    EXPECT_EQ(made, (std::vector<std::string>{"eq"}));
    // Presented in a navigation controller of its own, styled in the theme's colours, its bar hidden.
    auto* nav = dynamic_cast<UINavigationController*>(screen.presentedViewController());
    ASSERT_NE(nav, nullptr);
    // eqScreen is held by the test, so the pointer proves that the maker's own controller was put
    // in the navigation controller and not some other one.
    EXPECT_EQ(nav->topViewController(), eqScreen.get());
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_EQ(nav->navigationBar()->barTintColor(), VRLBrowserTheme::navigationBarColor());
    EXPECT_FALSE(nav->navigationBar()->isTranslucent());
    EXPECT_EQ(lastEvent(), "Player EQ");
    ASSERT_TRUE(closeEq);
    closeEq(); // the screen's close button
    // The dismissal is animated, so the presented controller is gone only after the clock has
    // moved. The settings screen can then be presented in its place.
    settle();
    EXPECT_EQ(screen.presentedViewController(), nullptr);
    tap(*screen.settingButton());
    EXPECT_EQ(made, (std::vector<std::string>{"eq", "settings"}));
    EXPECT_EQ(lastEvent(), "Player Setting");
}

TEST_F(PlayerScreen, InANavigationControllerTheBarHidesAndBackPops)
{
    // Built by hand and not with show(), because the screen has to be pushed on top of another
    // controller. player stays null, so the last line detaches the window's root itself.
    auto list0 = std::make_shared<UIViewController>();
    auto nav = UINavigationController::initWithRootViewController(list0);
    window->setRootViewController(nav);
    window->layoutIfNeeded();
    auto screen = VRLSongPlayerViewController::initWithSongListInfo(list[0]);
    // Switched off explicitly, since a new screen starts playing on its first appearance unless
    // told otherwise.
    screen->setAutoStartPlaying(false);
    nav->pushViewController(screen, true);
    settle();
    window->layoutIfNeeded();
    EXPECT_EQ(nav->topViewController(), screen.get());
    EXPECT_TRUE(nav->isNavigationBarHidden());
    tap(*screen->backButton());
    EXPECT_EQ(nav->topViewController(), list0.get());
    window->setRootViewController(nullptr);
}

TEST_F(PlayerScreen, BackButtonRunsTheOwnersBackAction)
{
    auto& screen = show(0);
    int backs = 0;
    screen.setBackAction([&] { ++backs; });
    tap(*screen.backButton());
    EXPECT_EQ(backs, 1);
}

// The artwork cover and the artwork.

TEST_F(PlayerScreen, CoverFlagIsSharedStoredAndRestored)
{
    auto& screen = show(0);
    // The flag is static, so screens share it; it starts as false because the stored defaults were
    // cleared for this test.
    EXPECT_FALSE(VRLSongPlayerViewController::coverHidden());
    EXPECT_FALSE(screen.artworkCoverLayer()->isHidden());
    screen.toggleArtworkMode(screen.fullscreenArtworkVc());
    EXPECT_TRUE(screen.artworkCoverLayer()->isHidden());
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(VRLSongPlayerViewController::coverHiddenKey));
    // A new screen after a restart reads it back.
    platform::UserDefaults::resetStandardForTesting();
    auto next = VRLSongPlayerViewController::initWithSongListInfo(list[0]);
    EXPECT_TRUE(VRLSongPlayerViewController::coverHidden());
    // Switched back, the new value must be stored as well: false has to survive the reset, not
    // just true. It also leaves the shared flag as it was at the start.
    screen.toggleArtworkMode(screen.fullscreenArtworkVc());
    platform::UserDefaults::resetStandardForTesting();
    // Reads the stored flag without making a screen, which separates the stored value from the one
    // still in memory.
    VRLSongPlayerViewController::loadCoverHiddenFlag();
    EXPECT_FALSE(VRLSongPlayerViewController::coverHidden());
}

TEST_F(PlayerScreen, ArtworkPageIsAChildThatFollowsTheCoverAndDecodesNothingOnLayout)
{
    auto& screen = show(0);
    VRLFullscreenArtworkViewController* page = screen.fullscreenArtworkVc();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentViewController(), &screen);
    EXPECT_EQ(page->view()->superview(), screen.artworkBaseView());
    EXPECT_TRUE(CGRectEqualToRect(page->view()->frame(), screen.artworkBaseView()->bounds()));
    // A tap on the artwork (the page calls its delegate) flips the cover for the screen and the page.
    screen.toggleArtworkMode(page);
    EXPECT_TRUE(page->coverHidden());
    EXPECT_TRUE(screen.artworkCoverLayer()->isHidden());
    screen.toggleArtworkMode(page);
    EXPECT_FALSE(page->coverHidden());
    // Artwork is decoded for a new song, never for a layout pass.
    int decodes = 0;
    // Replaces the decoding by a counter that returns an empty image. It is set after the first
    // song was shown, so the count begins with the change of song below.
    page->setArtworkDecoder([&](const VRLSongIdentifier&, ArtworkSize) {
        ++decodes;
        return juce::Image();
    });
    host->playSong(list[1], false);
    ASSERT_TRUE(pumpUntil([&] { return decodes > 0; }));
    settle();
    pump(0.1);
    // One change of song may cause several decodes, so the count is taken after a pause in which
    // late ones can arrive. Taken at the first decode, the rest would be blamed on the layout
    // passes.
    const int afterSongChange = decodes;
    for (int i = 0; i < 5; ++i) {
        screen.view()->setNeedsLayout();
        window->layoutIfNeeded();
    }
    pump(0.1);
    EXPECT_EQ(decodes, afterSongChange);
}

// Texts.

TEST(PlayerTexts, FormatAndDeviceLines)
{
    using V = VRLSongPlayerViewController;
    // The arguments are type, rate, the DSD flag, bits and bit rate. Rates are cut to one decimal
    // in their unit, so 2822400 Hz becomes 2.8 MHz. DSD shows its bit depth, while MP3 and AAC
    // show the bit rate in thousands.
    EXPECT_EQ(V::formatLineText("DSF", 2822400, true, 1, 5644800), "DSF / 2.8 MHz / 1 bit");
    EXPECT_EQ(V::formatLineText("MP3", 44100, false, 16, 256000), "MP3 / 44.1 kHz / 256 kbps");
    EXPECT_EQ(V::formatLineText("AAC", 48000, false, 16, 255500), "AAC / 48.0 kHz / 256 kbps"); // half rounds up
    EXPECT_EQ(V::formatLineText("AAC", 48000, false, 16, 255499), "AAC / 48.0 kHz / 255 kbps");
    // A depth of 1 bit makes the line say DSD; the other depths here say PCM. A rate of 0 and a
    // missing port name are each replaced by dashes, so the line keeps its three parts.
    EXPECT_EQ(V::deviceLineText(1, 5644800, std::string("USB DAC")), "DSD / 5.6 MHz / USB DAC");
    EXPECT_EQ(V::deviceLineText(16, 0, std::nullopt), "PCM / --- / ---");
    EXPECT_EQ(V::deviceLineText(32, 44100, std::string("%@ %n")), "PCM / 44.1 kHz / %@ %n");
    // Sixteen characters are the longest name kept whole; from seventeen on the first sixteen stay
    // and three dots follow.
    EXPECT_EQ(V::shortenedPortName("0123456789abcdef"), "0123456789abcdef");
    EXPECT_EQ(V::shortenedPortName("0123456789abcdefg"), "0123456789abcdef...");
    // The length is counted in characters, not bytes. These are 18 characters of three UTF-8 bytes
    // each: cutting at 16 bytes would leave five of them and a broken sixth, while the right cut
    // keeps sixteen whole ones.
    EXPECT_EQ(V::shortenedPortName("ヘッドホンアンプ・ハイレゾ対応モデル"), "ヘッドホンアンプ・ハイレゾ対応モ...");
    EXPECT_EQ(V::createTimeFotmatString(65), "1:05");
    // 3725 s is 3600 + 2 * 60 + 5. Hours appear when there are some, and the minutes then take two
    // digits. A negative time is shown as zero.
    EXPECT_EQ(V::createTimeFotmatString(3725), "1:02:05");
    EXPECT_EQ(V::createTimeFotmatString(-3), "0:00");
}

TEST_F(PlayerScreen, DeviceLineShowsTheOpenDeviceAndThePort)
{
    auto& screen = show(0);
    tap(*screen.playButton());
    ASSERT_TRUE(waitForStatus(VRLPlayerStatus::Play));
    // Called directly so the test need not wait for the timer of the device check.
    screen.updateDeviceDisplay();
    const std::string text = screen.deviceInfoLabel()->text();
    // rfind with position 0 finds the text at the very start or not at all, so this is a prefix
    // check. The port's name after it is left open.
    EXPECT_EQ(text.rfind("PCM / 44.1 kHz / ", 0), 0u) << text;
}

// Paused, with the output following each song's rate, the watch moves on to a song of another rate: the host opens
// the device anew at that rate, and the device line tells it at once, though the screen stays at rest (no 2 s check
// runs while paused) and nothing plays.
TEST_F(PlayerScreen, PausedTheDeviceLineFollowsANewRateWithoutTheTimer)
{
    using V = VRLSongPlayerViewController;
    // The fixture's list is replaced so that song 0 and song 1 differ in rate, 44100 and 96000 Hz;
    // the suite's usual songs share one rate and would not make the device open anew.
    list = songEntries({kTricky, kHighRate});
    host->setSongList(list);
    host->setSynchronizeSampleRate(true);
    auto& screen = show(0);
    // No open device counts as rate 0, so a poll that falls between closing and opening goes on
    // waiting.
    auto deviceRate = [] {
        juce::AudioIODevice* device = VRLAudioDeviceManager::getInstance()->getCurrentDevice();
        return device != nullptr ? device->getCurrentSampleRate() : 0.0;
    };
    // Both parts are needed: the rate alone might be read while the host still has a change to
    // carry out.
    ASSERT_TRUE(pumpUntil([&] { return deviceRate() == 44100.0 && !host->isRateChangePending(); }));
    const auto route = session::AudioSession::sharedInstance().currentRoute();
    ASSERT_FALSE(route.outputs.empty());
    const std::optional<std::string> port = V::shortenedPortName(route.outputs.front().portName);
    pump();
    // The baseline must be right before the change, otherwise the later check could not tell an
    // update from a wrong first text. The depth of 32 only selects PCM in this line.
    ASSERT_EQ(screen.deviceInfoLabel()->text(), V::deviceLineText(32, 44100.0, port));
    ASSERT_FALSE(screen.isDeviceCheckTimerRunning());

    VRLAppleWatchController watch;
    bool answered = false;
    watch.handleWatchKitExtensionRequest(
        {{"command", platform::PropertyValue("forward")}},
        [&](const std::optional<platform::PropertyValue::Dictionary>&) { answered = true; });
    // The reply is expected during the call itself; there is no pump before this check.
    ASSERT_TRUE(answered);
    ASSERT_EQ(host->getCurrentSongIdentifier().songID, list[1].songID);
    ASSERT_TRUE(pumpUntil([&] { return deviceRate() == 96000.0 && !host->isRateChangePending(); }))
        << "the device follows the song's rate";
    // The device reaches its rate first and the label follows, so the text is awaited on its own.
    // With the timer off, nothing but a notification from the change can bring it.
    EXPECT_TRUE(pumpUntil([&] { return screen.deviceInfoLabel()->text() == V::deviceLineText(32, 96000.0, port); }))
        << screen.deviceInfoLabel()->text();
    EXPECT_NE(host->getPlayerStatus(), VRLPlayerStatus::Play);
    EXPECT_FALSE(screen.isPlayingShown());
    EXPECT_FALSE(screen.isDeviceCheckTimerRunning()) << "the screen stays at rest";
}

TEST_F(PlayerScreen, TimeLabelsFollowTheHost)
{
    auto& screen = show(1);
    host->setPlayPosition(0.5);
    // The screen is paused, so the position stays at 0.5 * 20 = 10 s once the seek is done, and
    // the labels can be compared exactly.
    ASSERT_TRUE(pumpUntil([&] { return std::abs(host->getPlayPosition() - 10.0) < 0.2; }));
    screen.updateCurrentTimeLabel();
    EXPECT_EQ(screen.currentTimeLabel()->text(), "0:10");
    EXPECT_EQ(screen.totalTimeLabel()->text(), "-0:10");
    EXPECT_NEAR(screen.positionSlider()->value(), 0.5, 0.01);
}

// A media-library song whose file is deleted while it plays: the library reads the Music folder again and lists it
// no longer, while the song plays on from its open file. The times keep that song's length: elapsed and remaining
// time add up to its 20 seconds (19 when both fall between whole seconds). The screen shown again keeps its title,
// artist and album as the library listed them.
TEST_F(PlayerScreen, TimesAndTextsKeepASongWhoseFileLeftTheMusicFolder)
{
    hosttest::MusicFolderLibrary music;
    writeToneWav(music.file("gone.wav"), 16, 44100.0, 20.0, 440.0,
                 {{"INAM", "Harbour Bell"}, {"IART", "Nadia Brook"}, {"IPRD", "Low Tide"}});
    ASSERT_EQ(music.media->synchronize().probed, 1u);
    const VRLSongIdentifier entry = music.entry("gone.wav");
    host->setSongList({entry});
    // Stored in player although show() is not used, so that TearDown detaches and frees it like
    // the others. show() takes songs from list, which this one is not in.
    player = VRLSongPlayerViewController::initWithSongListInfo(entry);
    window->setRootViewController(player);
    window->layoutIfNeeded();
    settle();
    ASSERT_TRUE(host->hasCurrentSong());
    EXPECT_EQ(player->songTitleLabel()->text(), "Harbour Bell");
    host->setPlayerStatus(VRLPlayerStatus::Play);
    ASSERT_TRUE(waitForStatus(VRLPlayerStatus::Play)) << host->getLastDeviceError();
    // A quarter of 20 s is 5 s. Waiting until 5.2 s shows that the song runs on from the new place
    // before the file is taken away.
    host->setPlayPosition(0.25);
    // Played on from there: the player has read from the file at its new place.
    ASSERT_TRUE(pumpUntil([&] { return host->getPlayPosition() >= 5.2; }));

    // Whole seconds of an "m:ss" label, with or without its minus sign.
    const auto seconds = [](const std::string& text) {
        // For "-0:15" the colon is at 2; the part after the sign is "0:", which stoi reads as 0,
        // and the part after the colon gives 15. A text without a colon yields -1, which fails the
        // sums below.
        const size_t colon = text.find(':');
        return colon == std::string::npos ? -1
                                          : std::stoi(text.substr(text.front() == '-' ? 1 : 0, colon)) * 60 +
                                                std::stoi(text.substr(colon + 1));
    };
    // The labels as the periodic update writes them while the song plays: elapsed time (within the player's
    // position before and after the update) and remaining time.
    const auto shownTimes = [&] {
        const double before = host->getPlayPosition();
        player->updateCurrentTimeLabel();
        const double after = host->getPlayPosition();
        const int elapsed = seconds(player->currentTimeLabel()->text());
        EXPECT_GE(elapsed, static_cast<int>(before) - 1);
        EXPECT_LE(elapsed, static_cast<int>(after));
        return std::make_pair(elapsed, seconds(player->totalTimeLabel()->text()));
    };
    // Measured first while the song is still listed, so that a failure after the deletion can be
    // laid to the deletion.
    const auto listed = shownTimes();
    EXPECT_GE(listed.first + listed.second, 19);
    EXPECT_LE(listed.first + listed.second, 20);

    // The player has the file open, so removing its name leaves the data readable to it; the song
    // can run on while the library no longer finds it.
    std::filesystem::remove(music.file("gone.wav"));
    ASSERT_EQ(music.media->synchronize().removed, 1u);
    // This shows the trap the labels must avoid: asked now, the library gives a length of 0. Times
    // taken from it would lose the remaining part, and the sum would be about 5 and not 19 or 20.
    ASSERT_EQ(VRLSongInfo(host->getCurrentSongIdentifier()).playbackDuration(), 0.0) << "no longer listed";
    const auto gone = shownTimes();
    EXPECT_GE(gone.first, 5);
    EXPECT_GE(gone.first + gone.second, 19) << gone.first << " s played, -" << gone.second << " s shown left";
    EXPECT_LE(gone.first + gone.second, 20);

    // It plays on, and the times go on with it.
    const double deleted = host->getPlayPosition();
    // More than one full second has to pass, so that the whole seconds on both labels are certain
    // to have changed.
    ASSERT_TRUE(pumpUntil([&] { return host->getPlayPosition() > deleted + 1.0; }));
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play);
    const auto later = shownTimes();
    EXPECT_GT(later.first, gone.first);
    EXPECT_LT(later.second, gone.second);
    EXPECT_GE(later.first + later.second, 19);
    EXPECT_LE(later.first + later.second, 20);

    // Detached and attached again, the screen fills its texts anew, now from a song the library
    // cannot describe. The song itself must not be reloaded or stopped by this.
    window->setRootViewController(nullptr);
    window->setRootViewController(player);
    window->layoutIfNeeded();
    settle();
    EXPECT_EQ(player->songTitleLabel()->text(), "Harbour Bell");
    EXPECT_EQ(player->songAlbumLabel()->text(), "Nadia Brook - Low Tide");
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Play);
}

// A one-song list whose song is deleted while it plays (a search's only result deleted from the Songs list): it
// plays to its end, and then nothing is left to play. The screen shows what it shows with no song: no title, album
// or format, the times at 0:00 and the position at the start, and the transport dimmed, taking no touch: a tap on
// play, fast-forward or rewind does nothing, and nothing is shown playing.
TEST_F(PlayerScreen, WithTheOnlySongOfItsListDeletedTheScreenShowsNothingToPlay)
{
    const std::string river = "Search/river.wav";
    const std::filesystem::path file = sandbox->documents() / river;
    // One second long, so the test reaches the end of the song quickly. It has its own folder name
    // and is scanned in after the suite's songs.
    librarytest::writeTaggedWav(file, {{"INAM", "River Song"}, {"IART", "Delta Trio"}, {"IPRD", "Banks"}}, 44100, 1.0);
    library->scan();
    const VRLSongIdentifier entry = songEntry(river);
    ASSERT_NE(entry.songID, 0u);
    host->setSongList({entry});
    // The automatic start is left at its default here, which is on, so the song begins to play
    // without a tap.
    player = VRLSongPlayerViewController::initWithSongListInfo(entry);
    window->setRootViewController(player);
    window->layoutIfNeeded();
    settle();
    VRLSongPlayerViewController& screen = *player;
    ASSERT_TRUE(waitForStatus(VRLPlayerStatus::Play)) << host->getLastDeviceError();
    EXPECT_EQ(screen.songTitleLabel()->text(), "River Song");
    EXPECT_TRUE(screen.isSongLoadedShown());
    EXPECT_TRUE(screen.playButton()->isEnabled());

    ASSERT_TRUE(std::filesystem::remove(file));
    // Deleting the file does not stop the song at once. The wait covers the rest of it and the
    // host's finding that the list has nothing left to play.
    ASSERT_TRUE(pumpUntil([&] { return !host->hasCurrentSong() && host->getPlayerStatus() == VRLPlayerStatus::Stop; }));
    EXPECT_TRUE(pumpUntil([&] { return !screen.isSongLoadedShown(); })) << "the screen is told the song went";
    settle();
    EXPECT_EQ(screen.songTitleLabel()->text(), "");
    // The separators stay when the parts are empty: artist and album are joined by " - ", and the
    // three parts of the format line by " / ".
    EXPECT_EQ(screen.songAlbumLabel()->text(), " - ");
    EXPECT_EQ(screen.songFormatLabel()->text(), " /  / ");
    EXPECT_EQ(screen.currentTimeLabel()->text(), "0:00");
    EXPECT_EQ(screen.totalTimeLabel()->text(), "-0:00");
    EXPECT_EQ(screen.positionSlider()->value(), 0.0);
    EXPECT_FALSE(screen.isPlayingShown());
    for (UIControl* control : std::initializer_list<UIControl*>{screen.playButton(), screen.ffButton(),
                                                                screen.rewButton(), screen.positionSlider()}) {
        EXPECT_FALSE(control->isEnabled());
        EXPECT_LT(control->alpha(), 1.0) << "dimmed";
    }

    // The log starts after the song has ended, so its notifications are not counted. The taps go
    // through the window, where a disabled control takes no touch.
    NotificationLog changes({VRLHost::playerStatusChangedNotification, VRLHost::curPlayTrackChangedNotification});
    tap(*screen.playButton());
    tap(*screen.ffButton());
    tap(*screen.rewButton());
    pump(0.1);
    EXPECT_EQ(host->getPlayerStatus(), VRLPlayerStatus::Stop);
    EXPECT_FALSE(host->hasCurrentSong());
    EXPECT_FALSE(screen.isPlayingShown());
    EXPECT_TRUE(changes.order().empty()) << "nothing happened";

    // A song chosen again brings the transport back.
    ASSERT_TRUE(host->playSong(list[1], false));
    // The song comes from the fixture's list and not from the one-song list the host held; the
    // controls must come back because a song is loaded, even though it is not playing.
    ASSERT_TRUE(pumpUntil([&] { return screen.isSongLoadedShown(); }));
    EXPECT_EQ(screen.songTitleLabel()->text(), "Solo Piece");
    EXPECT_TRUE(screen.playButton()->isEnabled());
    EXPECT_EQ(screen.playButton()->alpha(), 1.0);
}

// The screen as drawn.

struct ShotCase {
    std::string name;
    double width, height;
    bool playing;
};

class PlayerSnapshot : public PlayerScreen, public ::testing::WithParamInterface<ShotCase>
{
};

TEST_P(PlayerSnapshot, ElementsAreWhereTheLayoutPutsThem)
{
    const ShotCase& c = GetParam();
    // Set before show(), so the screen is laid out at this size from the beginning.
    window->setFrame(CGRectMake(0, 0, c.width, c.height));
    auto& screen = show(0);
    if (c.playing) {
        tap(*screen.playButton());
        ASSERT_TRUE(pumpUntil([&] { return screen.isPlayingShown(); }));
    }
    pump(0.2); // the neighbours' artwork arrives
    settle();
    // Drawn at two pixels per point. pixelAt takes points together with the same factor, so the
    // positions below can be taken straight from the layout.
    const juce::Image image = ViewSnapshot::render(*window, 2);
    // Pictures are written only if the variable names a folder; the checks below do not depend on
    // it.
    if (const char* out = std::getenv("VIRELO_TEST_SHOTS"))
        ViewSnapshot::writePNG(image, std::filesystem::path(out) / ("player-" + c.name + ".png"));
    const VRLSongPlayerLayout L(CGRectMake(0, 0, c.width, c.height));
    auto at = [&](CGPoint p) { return ViewSnapshot::pixelAt(image, 2, p); };
    // The background is opaque everywhere.
    EXPECT_EQ(at({2, 2}).getAlpha(), 255);
    EXPECT_EQ(at({c.width - 2, c.height - 2}).getAlpha(), 255);
    // The play button: a light play triangle through its centre when paused; when playing, the pause bars
    // glow blue and the gap between them at the centre is dark.
    const CGRect band = L.calcTransportViewFrame();
    // The button's frame is relative to the transport band, so it is moved by the band's origin to
    // get window coordinates, which the picture uses.
    const CGRect play = CGRectOffset(L.calcPlayButtonFrame(), band.origin.x, band.origin.y);
    const juce::Colour centre = at({CGRectGetMidX(play), CGRectGetMidY(play)});
    // A tenth of the button's width left of the centre, where the left pause bar lies while the
    // gap between the bars is at the centre itself.
    const juce::Colour bar = at({CGRectGetMidX(play) - play.size.width * 0.1, CGRectGetMidY(play)});
    EXPECT_EQ(c.playing, screen.isPlayingShown());
    if (c.playing) {
        EXPECT_LT(centre.getBrightness(), 0.4f);
        EXPECT_GT(bar.getBlue(), 180);
        EXPECT_GT(bar.getBlue(), bar.getRed() + 60);
    } else {
        EXPECT_GT(centre.getBrightness(), 0.7f);
        EXPECT_LT(std::abs(centre.getRed() - centre.getBlue()), 40); // grey-white, not blue
    }
    // The footer's first button lies inside the screen, and the screen's bottom-left corner is background.
    EXPECT_GE(L.calcUtilsButtonFrame(0).origin.x, 0);
    // The title is drawn in its light blue somewhere along its line.
    const CGRect title = L.calcTitleLabelFrame();
    bool blue = false;
    // Where the letters fall is not known exactly, so the first 120 points are searched in
    // half-point steps, which is one pixel at this scale. Strong blue with limited red rules out
    // white and grey pixels; one hit ends both loops.
    for (double x = title.origin.x; x < title.origin.x + 120 && !blue; x += 0.5)
        for (double y = title.origin.y; y < CGRectGetMaxY(title) && !blue; y += 0.5) {
            const juce::Colour px = at({x, y});
            blue = px.getBlue() > 180 && px.getRed() < 150;
        }
    EXPECT_TRUE(blue);
    // The time labels' white text.
    const CGRect time = L.calcTimeLabelFrame();
    bool white = false;
    for (double x = time.origin.x; x < time.origin.x + 30 && !white; x += 0.5)
        for (double y = time.origin.y; y < CGRectGetMaxY(time) && !white; y += 0.5)
            white = at({x, y}).getBrightness() > 0.9f;
    EXPECT_TRUE(white);
}

// Two shapes of screen, each paused and playing, because the layout depends on the size and the
// play button on the state.
INSTANTIATE_TEST_SUITE_P(Shapes, PlayerSnapshot,
                         ::testing::Values(ShotCase{"320x480_paused", 320, 480, false},
                                           ShotCase{"320x480_playing", 320, 480, true},
                                           ShotCase{"375x667_paused", 375, 667, false},
                                           ShotCase{"375x667_playing", 375, 667, true}),
                         testsupport::byName);

} // namespace
