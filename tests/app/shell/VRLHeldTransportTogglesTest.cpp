// The screens' play/pause controls against a host that plays while its player is not yet active (a change of output
// rate holds the transport back, or the DSD-output player has not yet carried out its queued play): the player
// screen's play button, the remote-control events a receiving screen gets (play, pause and toggle each toggle),
// and the desktop's Pause and Play routed to that screen. Each pauses what the host plays, as the screens and the
// desktop show it, and plays again on the next press. The control acts right after the play, before the main
// queue runs, as a press or a command that arrives in that moment does.
#include "tests/app/shell/RemoteControlTestSupport.h"

#include "app/shell/VRLRemoteControlRouter.h"
#include "app/shell/VRLSongPlayerTransport.h"

#include "tests/app/host/HeldTransport.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

using namespace hosttest;
using namespace heldtransport;

// Named, so that its names stay apart from those of the other files of a unity batch.
namespace shellheldtransport
{

/// The control pressed twice: first to pause, then to play.
enum class Control {
    PlayButton,   ///< the player screen's play button, tapped
    ScreenPlay,   ///< the remote-control event Play, handed to the receiving screen on top
    ScreenPause,  ///< the remote-control event Pause, the same
    ScreenToggle, ///< the remote-control event TogglePlayPause, the same
    Desktop,      ///< the desktop's Pause then Play, routed to the receiving screen
};

struct ToggleHeldCase {
    const char* name;
    Control control;
    Held held;
};

void PrintTo(const ToggleHeldCase& c, std::ostream* os)
{
    *os << c.name;
}

/// The host with a receiving screen on top and the player screen's transport.
class ShellToggles : public remotetest::RemoteControlSuite<ShellToggles>
{
public:
    static void writeDocuments(const std::filesystem::path& documents) { writeHeldSongs(documents); }

protected:
    void SetUp() override
    {
        RemoteControlSuite::SetUp();
        slowPacing();
        host = &rig.up();
        screen = std::make_shared<remotetest::CountingScreen>();
        window->setRootViewController(screen);
        ASSERT_TRUE(VRLRemoteControlRouter::isScreenReceiving());
        transport = std::make_unique<VRLSongPlayerTransport>(
            this, [](const std::string& name) { return UIImage::imageNamed(name); }, nullptr);
        transport->setupTimeAndPosition(*root, 12.0);
        transport->setupButtons(*root);
    }
    void TearDown() override
    {
        transport.reset();
        RemoteControlSuite::TearDown();
        rig.down();
    }

    /// Presses the case's control; `toPlay` says which of the desktop's commands is sent.
    void press(Control control, bool toPlay)
    {
        switch (control) {
        case Control::PlayButton:
            transport->playButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
            break;
        case Control::ScreenPlay:
            ASSERT_TRUE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlPlay, 0.0));
            break;
        case Control::ScreenPause:
            ASSERT_TRUE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlPause, 0.0));
            break;
        case Control::ScreenToggle:
            ASSERT_TRUE(UIWindow::sendRemoteControlEvent(UIEventSubtypeRemoteControlTogglePlayPause, 0.0));
            break;
        case Control::Desktop: {
            platform::RemoteControlEvent event;
            event.subtype = toPlay ? platform::RemoteControlSubtype::Play : platform::RemoteControlSubtype::Pause;
            EXPECT_EQ(VRLRemoteControlRouter::route(event, *host, 4.0), VRLRemoteControlRouter::Route::Screen)
                << "the receiving screen carries it out";
            break;
        }
        }
    }
    std::string status() const { return statusName(host->getPlayerStatus()); }

    std::shared_ptr<UIView> root = UIView::create(CGRectMake(0, 0, 375, 667));
    std::unique_ptr<VRLSongPlayerTransport> transport;
};

class ShellHeldTransport : public ShellToggles, public ::testing::WithParamInterface<ToggleHeldCase>
{
};

TEST_P(ShellHeldTransport, AControlPausesWhatTheHostPlaysThenPlaysAgain)
{
    const ToggleHeldCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(playHeld(*host, c.held));

    // Pressed at once, while the player has not started yet.
    SCOPED_TRACE(host->isPlaying() ? "the player had started already" : "the player had not started yet");
    ASSERT_NO_FATAL_FAILURE(press(c.control, false));
    EXPECT_EQ(status(), "pause");
    // The transport does what was held back and what the press asked for: it stays paused.
    ASSERT_TRUE(pumpUntil([&] { return heldWorkDone(*host) && !host->isPlaying(); }));
    pump(0.3);
    EXPECT_FALSE(host->isPlaying()) << "the pause was kept";
    EXPECT_EQ(status(), "pause");

    ASSERT_NO_FATAL_FAILURE(press(c.control, true));
    EXPECT_EQ(status(), "play");
    EXPECT_TRUE(pumpUntil([&] { return host->isPlaying(); })) << "it plays on";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellHeldTransport,
    ::testing::Values(ToggleHeldCase{"PlayButtonWhileRateChanges", Control::PlayButton, Held::RateChange},
                      ToggleHeldCase{"PlayButtonBeforeDsdOutputPlays", Control::PlayButton, Held::DsdOutputPlay},
                      ToggleHeldCase{"ScreenPlayWhileRateChanges", Control::ScreenPlay, Held::RateChange},
                      ToggleHeldCase{"ScreenPauseWhileRateChanges", Control::ScreenPause, Held::RateChange},
                      ToggleHeldCase{"ScreenToggleWhileRateChanges", Control::ScreenToggle, Held::RateChange},
                      ToggleHeldCase{"ScreenToggleBeforeDsdOutputPlays", Control::ScreenToggle, Held::DsdOutputPlay},
                      ToggleHeldCase{"DesktopWhileRateChanges", Control::Desktop, Held::RateChange},
                      ToggleHeldCase{"DesktopBeforeDsdOutputPlays", Control::Desktop, Held::DsdOutputPlay}),
    testsupport::byName);

struct AuditionCase {
    const char* name;
    Control control;
};

void PrintTo(const AuditionCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShellPausedAudition : public ShellToggles, public ::testing::WithParamInterface<AuditionCase>
{
};

// The other way round: an audition runs while the host is paused, so its player is active. The controls play, as
// the play picture the screen shows promises.
TEST_P(ShellPausedAudition, AControlPlaysWhatTheHostHasPaused)
{
    ASSERT_TRUE(host->playSong(songEntry(kPcm96), false));
    host->setAuditionMode(VRLAuditionMode::Forward);
    ASSERT_TRUE(pumpUntil([&] { return host->isPlaying(); })) << "the audition runs";
    ASSERT_EQ(status(), "pause");

    ASSERT_NO_FATAL_FAILURE(press(GetParam().control, true));
    EXPECT_EQ(status(), "play");
    host->setAuditionMode(VRLAuditionMode::None);
    pump(0.2);
    EXPECT_TRUE(host->isPlaying()) << "it plays on after the audition";
}

INSTANTIATE_TEST_SUITE_P(Controls, ShellPausedAudition,
                         ::testing::Values(AuditionCase{"PlayButton", Control::PlayButton},
                                           AuditionCase{"ScreenPlay", Control::ScreenPlay},
                                           AuditionCase{"ScreenToggle", Control::ScreenToggle},
                                           AuditionCase{"Desktop", Control::Desktop}),
                         testsupport::byName);

} // namespace shellheldtransport
