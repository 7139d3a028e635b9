// The player's two sliders and its widened button, driven by touches through a window: when the value follows
// the finger, which control events are sent, clamping, the animated volume bar and what the layers draw.
#include "app/shell/CustomButton.h"
#include "app/shell/VRLSongPositionSlider.h"
#include "app/shell/VRLSongVolumeSlider.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

// The slider sits at (20, 100) in the window, 200 x 24. The volume lane is x 8..192 inside it, so a touch
// reads (x - 9) / 182 of the slider; the position lane is x 6..194, read as (x - 7) / 186.
constexpr double kX = 20, kY = 100, kW = 200;

std::string eventName(unsigned e)
{
    switch (e) {
    case UIControlEventTouchDown:
        return "down";
    case UIControlEventValueChanged:
        return "changed";
    case UIControlEventTouchUpInside:
        return "up inside";
    case UIControlEventTouchUpOutside:
        return "up outside";
    case UIControlEventTouchCancel:
        return "cancel";
    default:
        return "other";
    }
}

/// Records the control's events with the value at the time.
struct EventLog {
    std::vector<std::string> events;
    std::vector<double> values;
    template <class Slider> void attach(Slider& slider)
    {
        for (unsigned e : {UIControlEventTouchDown, UIControlEventValueChanged, UIControlEventTouchUpInside,
                           UIControlEventTouchUpOutside, UIControlEventTouchCancel})
            slider.addTarget(
                [this, e, &slider](UIControl*, UIEvent*) {
                    events.push_back(eventName(e));
                    values.push_back(slider.value());
                },
                e);
    }
};

class SliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = UIWindow::create(CGRectMake(0, 0, 320, 480));
        volume = VRLSongVolumeSlider::create(CGRectMake(kX, kY, kW, 24));
        position = VRLSongPositionSlider::create(CGRectMake(kX, kY + 100, kW, 28));
        window->addSubview(volume);
        window->addSubview(position);
        window->layoutIfNeeded();
    }
    void TearDown() override { AnimationClock::shared().setManual(false); }

    // Window points over the volume slider at a fraction of its lane, and over the position slider.
    static CGPoint volumeAt(double fraction) { return {kX + 9 + 182 * fraction, kY + 12}; }
    static CGPoint positionAt(double fraction) { return {kX + 7 + 186 * fraction, kY + 114}; }

    double t = 1;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<VRLSongVolumeSlider> volume;
    std::shared_ptr<VRLSongPositionSlider> position;
};

TEST_F(SliderTest, VolumeTouchDownKeepsTheValueAndTheFirstMoveTakesTheFinger)
{
    EventLog log;
    log.attach(*volume);
    volume->setValue(0.5);
    window->sendTouchBegan(volumeAt(0.25), t);
    EXPECT_EQ(volume->value(), 0.5);
    EXPECT_TRUE(volume->isTracking());
    window->sendTouchMoved(volumeAt(0.25), t + 0.05);
    EXPECT_DOUBLE_EQ(volume->value(), 0.25);
    window->sendTouchMoved(volumeAt(0.25), t + 0.1); // the same value again: nothing
    window->sendTouchEnded(volumeAt(0.25), t + 0.15);
    EXPECT_EQ(log.events, (std::vector<std::string>{"down", "changed", "up inside"}));
    EXPECT_DOUBLE_EQ(log.values[0], 0.5);
    EXPECT_DOUBLE_EQ(volume->value(), 0.25);
    EXPECT_FALSE(volume->isTracking());
}

TEST_F(SliderTest, DraggingPastTheEndsGivesExactlyZeroAndOne)
{
    EventLog log;
    log.attach(*volume);
    volume->setValue(0.5);
    window->sendTouchBegan(volumeAt(0.5), t);
    window->sendTouchMoved({kX - 40, kY + 12}, t + 0.05);
    EXPECT_EQ(volume->value(), 0.0);
    window->sendTouchMoved({kX - 60, kY + 12}, t + 0.1); // still 0: no event
    window->sendTouchMoved({kX + kW + 40, kY + 12}, t + 0.15);
    EXPECT_EQ(volume->value(), 1.0);
    window->sendTouchEnded({kX + kW + 40, kY + 12}, t + 0.2);
    EXPECT_EQ(log.events, (std::vector<std::string>{"down", "changed", "changed", "up outside"}));
    EXPECT_EQ(volume->value(), 1.0);
}

TEST_F(SliderTest, PositionJumpsToTheFingerOnTouchDown)
{
    EventLog log;
    log.attach(*position);
    window->sendTouchBegan(positionAt(0.75), t);
    EXPECT_EQ(log.events, (std::vector<std::string>{"down", "changed"}));
    EXPECT_DOUBLE_EQ(log.values[0], 0.0);
    EXPECT_DOUBLE_EQ(log.values[1], 0.75);
    window->sendTouchMoved(positionAt(0.5), t + 0.05);
    window->sendTouchCancelled(t + 0.1);
    EXPECT_EQ(log.events.back(), "cancel");
    EXPECT_DOUBLE_EQ(position->value(), 0.5);
}

TEST_F(SliderTest, ATouchBeginningOutsideTheBoundsIsNeverTracked)
{
    EventLog log;
    log.attach(*volume);
    auto touch = std::make_shared<UITouch>();
    touch->touchWindow = window.get();
    touch->hitView = volume;
    touch->windowLocation = {kX - 5, kY + 12}; // a touch area wider than the slider delivered it
    volume->touchesBegan({touch}, nullptr);
    touch->windowLocation = volumeAt(0.5);
    volume->touchesMoved({touch}, nullptr);
    volume->touchesEnded({touch}, nullptr);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(volume->value(), 0.0);
}

TEST_F(SliderTest, ValuesSetByTheProgramAreClampedAndSendNothing)
{
    EventLog log;
    log.attach(*volume);
    log.attach(*position);
    volume->setValue(-1);
    EXPECT_EQ(volume->value(), 0.0);
    volume->setValue(7);
    EXPECT_EQ(volume->value(), 1.0);
    position->setMinimumValue(0.1);
    position->setValue(0.0);
    EXPECT_DOUBLE_EQ(position->value(), 0.1);
    position->setValue(2.0);
    EXPECT_EQ(position->value(), 1.0);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(SliderTest, AnimatedVolumeSlidesOverAFifthOfASecond)
{
    AnimationClock::shared().setManual(true, 50.0);
    volume->setValue(0.2);
    volume->setValue(0.8, true);
    ASSERT_NE(volume->valueLayer().animationForKey("valueMove"), nullptr);
    EXPECT_DOUBLE_EQ(volume->valueLayer().value(), 0.8); // the model holds the final value
    AnimationClock::shared().advance(0.1);
    auto shown = volume->valueLayer().presentationLayer();
    ASSERT_NE(shown, nullptr);
    const double midway = std::get<double>(*shown->valueForKey("value"));
    EXPECT_GT(midway, 0.3);
    EXPECT_LT(midway, 0.7);
    AnimationClock::shared().advance(0.2);
    EXPECT_EQ(volume->valueLayer().animationForKey("valueMove"), nullptr);
}

TEST_F(SliderTest, AnimatedValueWhileTrackingIsStoredButNotShownAndTheTouchWins)
{
    volume->setValue(0.5);
    window->sendTouchBegan(volumeAt(0.5), t);
    window->sendTouchMoved(volumeAt(0.25), t + 0.05);
    volume->setValue(0.9, true);
    EXPECT_EQ(volume->valueLayer().animationForKey("valueMove"), nullptr);
    EXPECT_DOUBLE_EQ(volume->value(), 0.25); // the tracked value is shown
    window->sendTouchEnded(volumeAt(0.25), t + 0.1);
    EXPECT_DOUBLE_EQ(volume->value(), 0.25);
}

TEST_F(SliderTest, VolumeBarVanishesAtZeroAndThePositionBarKeepsItsHead)
{
    volume->setValue(0.0);
    EXPECT_TRUE(CGRectIsNull(volume->valueLayer().valueRect()));
    volume->setValue(0.5);
    // Lane (8, 8, 184, 8) inset by 1: (9, 9, 182, 6); half of it is 91.
    EXPECT_TRUE(CGRectEqualToRect(volume->valueLayer().valueRect(), CGRectMake(9, 9, 91, 6)));
    position->setValue(0.0);
    const CGRect bar = position->valueLayer().valueRect();
    ASSERT_FALSE(CGRectIsNull(bar));
    EXPECT_EQ(bar.size.width, 0);
    // The head shows at the lane's start: bright blue on the slider's middle line.
    const juce::Image image = ViewSnapshot::render(*position, 2);
    const juce::Colour head = ViewSnapshot::pixelAt(image, 2, {7.25, 14});
    EXPECT_GT(head.getBlue(), 150);
    EXPECT_GT(head.getAlpha(), 200);
}

TEST_F(SliderTest, VolumeBarIsDrawnUpToTheValue)
{
    volume->setValue(0.5);
    const juce::Image image = ViewSnapshot::render(*volume, 2);
    const juce::Colour lit = ViewSnapshot::pixelAt(image, 2, {50, 12});
    const juce::Colour lane = ViewSnapshot::pixelAt(image, 2, {150, 12});
    EXPECT_GT(lit.getBlue(), 180);
    EXPECT_GT(lit.getAlpha(), 200);
    EXPECT_LT(lane.getBrightness(), 0.2f);
    EXPECT_LT(lane.getBlue(), 60);
}

TEST_F(SliderTest, DisabledVolumeIsDimmedAndIgnoresTouches)
{
    EventLog log;
    log.attach(*volume);
    volume->setEnabled(false);
    EXPECT_FLOAT_EQ(volume->backgroundLayer().opacity(), 0.4f);
    EXPECT_FLOAT_EQ(volume->valueLayer().opacity(), 0.4f);
    window->sendTouchBegan(volumeAt(0.5), t);
    window->sendTouchMoved(volumeAt(0.75), t + 0.05);
    window->sendTouchEnded(volumeAt(0.75), t + 0.1);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(volume->value(), 0.0);
    volume->setEnabled(true);
    EXPECT_FLOAT_EQ(volume->valueLayer().opacity(), 1.0f);
}

struct InsetCase {
    std::string name;
    CGPoint point; // in the button's superview
    bool hits;
};

class CustomButtonArea : public ::testing::TestWithParam<InsetCase>
{
};

TEST_P(CustomButtonArea, NegativeInsetsWidenTheTouchArea)
{
    auto superview = UIView::create(CGRectMake(0, 0, 300, 300));
    auto button = CustomButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(100, 100, 54, 43));
    button->setTappableInsets(UIEdgeInsetsMake(-30, -30, -30, -30));
    superview->addSubview(button);
    UIView* hit = superview->hitTest(GetParam().point, nullptr);
    EXPECT_EQ(hit != nullptr && (hit == button.get() || hit->isDescendantOfView(button.get())), GetParam().hits);
}

INSTANTIATE_TEST_SUITE_P(
    Points, CustomButtonArea,
    ::testing::Values(InsetCase{"Centre", {127, 121}, true}, InsetCase{"LeftBy29", {71, 121}, true},
                      InsetCase{"LeftBy31", {69, 121}, false}, InsetCase{"BelowBy29", {127, 171.5}, true},
                      InsetCase{"RightBy31", {185, 121}, false}, InsetCase{"AboveBy29", {127, 71}, true}),
    testsupport::byName);

TEST(CustomButton, WithoutInsetsTheBoundsAreTheArea)
{
    CustomButton button(CGRectMake(0, 0, 40, 40));
    EXPECT_TRUE(button.pointInside({0, 0}, nullptr));
    EXPECT_FALSE(button.pointInside({40, 20}, nullptr));
    EXPECT_FALSE(button.pointInside({-1, 20}, nullptr));
}

} // namespace
