// The player's transport on its own, with no playback host: the views it makes and their order, the play
// button's picture for the state shown, the start and end of a position drag told once each, the time labels
// with no song, and a long press that selects its button until it ends. (The screen's tests drive the same
// actions against the real host.)
#include "app/shell/VRLSongPlayerTransport.h"

#include "app/host/VRLHost.h"

#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Runs the transport against a bare root view, with two callbacks standing in for the screen: one
// supplies pictures by name and the other records when a drag starts and ends. build() makes the
// transport, then the time and position views, then the buttons, and the tests act on it through
// control events or direct calls. The results are read back from the views, the picture map and
// the list of drags. With no host, what is checked is the transport's own state and not any
// playback.
class Transport : public ::testing::Test
{
protected:
    // The assertion is fatal, and gtest skips the test body when SetUp fails that way, so no test
    // runs with a host left over.
    void SetUp() override { ASSERT_EQ(VRLHost::getInstance(), nullptr) << "these tests run without a host"; }

    /// The transport with its views made in a screen-sized root, as the screen makes them.
    void build()
    {
        transport = std::make_unique<VRLSongPlayerTransport>(
            this,
            [this](const std::string& name) {
                // Notes each request, then hands out one shared object per name. The tests can
                // therefore compare pictures by pointer instead of by content.
                requested.push_back(name);
                auto& picture = pictures[name];
                // Looking up a new name creates an empty entry, which is filled on the first
                // request and reused afterwards.
                if (picture == nullptr)
                    picture = UIImage::imageNamed(name);
                return picture;
            },
            [this](bool dragging) { drags.push_back(dragging); });
        // The order of the two setup calls decides the order of the root's subviews, which
        // ViewsAreMadeInTheScreensOrder checks.
        transport->setupTimeAndPosition(*root, 12.0);
        transport->setupButtons(*root);
    }

    testsupport::XdgSandbox sandbox;
    // The same 375 x 667 size as one of the common phone windows.
    std::shared_ptr<UIView> root = UIView::create(CGRectMake(0, 0, 375, 667));
    std::unique_ptr<VRLSongPlayerTransport> transport;
    std::vector<std::string> requested;
    // Filled by the picture callback. Reading a name that was never requested with [] yields null,
    // so a test should also check its entry.
    std::map<std::string, std::shared_ptr<UIImage>> pictures;
    std::vector<bool> drags;
};

// Lets a test set the gesture state by hand. The using-declaration makes setState() public, and
// the handler is empty because the tests call the button actions themselves.
class PressRecognizer : public UIGestureRecognizer
{
public:
    PressRecognizer() : UIGestureRecognizer(nullptr, [](UIGestureRecognizer*) {}) {}
    using UIGestureRecognizer::setState;
};

} // namespace

TEST_F(Transport, ViewsAreMadeInTheScreensOrder)
{
    build();
    const auto& views = root->subviews();
    // Fixes the exact number as well as the order, so an extra view added to the root fails here.
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[0].get(), transport->currentTimeLabel());
    EXPECT_EQ(views[1].get(), transport->totalTimeLabel());
    EXPECT_EQ(views[2].get(), transport->positionSlider());
    EXPECT_EQ(views[3].get(), transport->transportView());
    const auto& band = transport->transportView()->subviews();
    // The buttons are children of the band and not of the root, which is why their frames are
    // relative to it.
    ASSERT_EQ(band.size(), 3u);
    EXPECT_EQ(band[0].get(), transport->playButton());
    EXPECT_EQ(band[1].get(), transport->ffButton());
    EXPECT_EQ(band[2].get(), transport->rewButton());
    EXPECT_EQ(transport->currentTimeLabel()->textAlignment(), NSTextAlignmentLeft);
    EXPECT_EQ(transport->totalTimeLabel()->textAlignment(), NSTextAlignmentRight);
}

TEST_F(Transport, PlayButtonShowsTheStateShown)
{
    build();
    EXPECT_FALSE(transport->isPlayingShown());
    // The picture shows the action a tap would bring: Play while paused and Pause while playing.
    EXPECT_EQ(transport->playButton()->backgroundImageForState(UIControlStateNormal), pictures["PlayButtonOff"]);
    transport->setPlayingShown(true);
    EXPECT_TRUE(transport->isPlayingShown());
    EXPECT_EQ(transport->playButton()->backgroundImageForState(UIControlStateNormal), pictures["PauseButtonOn"]);
    // Two null pointers would also compare equal, so this makes sure the picture was requested and
    // loaded.
    ASSERT_NE(pictures["PauseButtonOn"], nullptr);
    transport->setPlayingShown(false);
    EXPECT_EQ(transport->playButton()->backgroundImageForState(UIControlStateNormal), pictures["PlayButtonOff"]);
    // The pressed pictures of the scan buttons come from the same source.
    EXPECT_EQ(transport->ffButton()->backgroundImageForState(UIControlStateSelected), pictures["FFButtonOn"]);
    EXPECT_EQ(transport->rewButton()->backgroundImageForState(UIControlStateHighlighted), pictures["REWButtonOn"]);
}

TEST_F(Transport, StateShownBeforeTheViewsExistIsShownWhenTheyAreMade)
{
    // Written out instead of calling build(), because the state has to be set between the
    // constructor and the setup calls. The null last argument also covers a transport with no drag
    // handler.
    transport = std::make_unique<VRLSongPlayerTransport>(
        this,
        [this](const std::string& name) {
            auto& picture = pictures[name];
            if (picture == nullptr)
                picture = UIImage::imageNamed(name);
            return picture;
        },
        nullptr);
    transport->setPlayingShown(true); // the screen reads the host's state before its view loads
    transport->setupTimeAndPosition(*root, 12.0);
    transport->setupButtons(*root);
    ASSERT_NE(pictures["PauseButtonOn"], nullptr);
    // The state set before there was a button must be applied while the button is made, with no
    // further call.
    EXPECT_EQ(transport->playButton()->backgroundImageForState(UIControlStateNormal), pictures["PauseButtonOn"]);
    // With no drag handler a drag still tracks.
    transport->positionSliderTouchedDown();
    EXPECT_TRUE(transport->isTrackingPositionSlider());
    transport->positionSliderTouchedUp();
    EXPECT_FALSE(transport->isTrackingPositionSlider());
}

TEST_F(Transport, ADragIsToldWhenItStartsAndEndsOnce)
{
    build();
    transport->positionSliderTouchedUp(); // no drag yet: nothing to end
    EXPECT_TRUE(drags.empty());
    // Sent through the slider's control events, so the wiring of the actions is tested along with
    // their effect.
    transport->positionSlider()->sendActionsForControlEvents(UIControlEventTouchDown);
    EXPECT_TRUE(transport->isTrackingPositionSlider());
    transport->positionSlider()->sendActionsForControlEvents(UIControlEventTouchUpOutside);
    EXPECT_FALSE(transport->isTrackingPositionSlider());
    // The drag has already ended, so a late cancel must not report a second end.
    transport->positionSlider()->sendActionsForControlEvents(UIControlEventTouchCancel);
    // One start and one end, although three events were sent after the stray release at the top.
    EXPECT_EQ(drags, (std::vector<bool>{true, false}));
}

TEST_F(Transport, TimesWithoutASongAreZeroAndDragsFollowTheSlider)
{
    build();
    // An arbitrary value away from both ends, so a reset of the slider would show.
    transport->positionSlider()->setValue(0.25f);
    transport->updateCurrentTimeLabel();
    EXPECT_EQ(transport->currentTimeLabel()->text(), VRLSongPlayerTransport::timeText(0));
    // The right-hand label carries a minus sign even at zero, so it reads -0:00.
    EXPECT_EQ(transport->totalTimeLabel()->text(), "-" + VRLSongPlayerTransport::timeText(0));
    EXPECT_FLOAT_EQ(transport->positionSlider()->value(), 0.25f) << "no length: the slider stays";
    EXPECT_EQ(VRLSongPlayerTransport::timeText(0), "0:00");
    // 75 seconds are 1 minute and 15 seconds; the minutes are not padded while there are no hours.
    EXPECT_EQ(VRLSongPlayerTransport::timeText(75), "1:15");
    // 3662 seconds are 1 hour, 1 minute and 2 seconds, and with hours present the minutes take two
    // digits.
    EXPECT_EQ(VRLSongPlayerTransport::timeText(3600 + 62), "1:01:02");
}

TEST_F(Transport, LongPressSelectsItsButtonUntilItEnds)
{
    build();
    // One recognizer serves both buttons, since its state is set anew before each call.
    PressRecognizer press;
    // Pairs each button with its long-press method, so both go through the same sequence by way of
    // a member function pointer.
    for (const auto& [button, hold] :
         {std::pair{transport->ffButton(), &VRLSongPlayerTransport::fastForwardButtonLongPressed},
          std::pair{transport->rewButton(), &VRLSongPlayerTransport::rewindButtonLongPressed}}) {
        press.setState(UIGestureRecognizerStateBegan);
        (transport.get()->*hold)(&press);
        EXPECT_TRUE(button->isSelected());
        press.setState(UIGestureRecognizerStateChanged);
        (transport.get()->*hold)(&press);
        EXPECT_TRUE(button->isSelected()) << "a moving finger keeps scanning";
        press.setState(UIGestureRecognizerStateCancelled);
        (transport.get()->*hold)(&press);
        // A cancelled press has to release the button just as a normal end does, or it would stay
        // selected.
        EXPECT_FALSE(button->isSelected());
        // Starts a second press on the same button, which shows that a cancel leaves it usable and
        // lets the Ended state be checked from a selected button.
        press.setState(UIGestureRecognizerStateBegan);
        (transport.get()->*hold)(&press);
        press.setState(UIGestureRecognizerStateEnded);
        (transport.get()->*hold)(&press);
        EXPECT_FALSE(button->isSelected());
    }
}
