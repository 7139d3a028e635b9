// The band slider: its thumb frame and its position-to-value mapping as inverse functions over a table of
// heights and ranges, the clamps, the spring animation of setValue, the thumb pictures, and its own touch
// tracking with the flick window (moves in the first 0.12 s ignored, the value following the finger's height).
#include "app/settings/VRLEQVerticalSlider.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

// One row of the mapping table. The slider is 30 wide in each row, so height, range and value
// alone decide the expected frame.
struct ThumbCase {
    std::string name;
    CGFloat height;
    float minimum, maximum;
    float value;
    CGFloat thumbTop; // expected y of the thumb's frame
};

class SliderThumb : public ::testing::TestWithParam<ThumbCase>
{
};

// Checks both directions with one frame: thumbRect turns the value into a y, and
// calcurateFloatValue must turn the centre of that same frame back into the value. An offset wrong
// in only one of the two functions would break the round trip.
TEST_P(SliderThumb, FrameAndFingerHeightMapOntoEachOther)
{
    const auto& c = GetParam();
    auto slider = VRLEQVerticalSlider::create(CGRectMake(0, 0, 30, c.height));
    slider->setMinimumValue(c.minimum);
    slider->setMaximumValue(c.maximum);
    // The thumb is 12 points square with a 3 point margin at each end, so its top runs from 3 to
    // height - 15 and its centre from 9 to height - 9. In a width of 30 its left edge is at 9.
    const CGRect thumb = slider->thumbRect(c.value);
    EXPECT_NEAR(thumb.origin.y, c.thumbTop, 1e-4);
    EXPECT_EQ(thumb.size.width, 12);
    EXPECT_EQ(thumb.size.height, 12);
    EXPECT_NEAR(CGRectGetMidX(thumb), 15, 1e-9) << "centred on the travel";
    // The value back from the thumb's centre, wherever along the slider's width the finger is.
    for (CGFloat x : {0.0, 15.0, 29.0})
        EXPECT_NEAR(slider->calcurateFloatValue({x, CGRectGetMidY(thumb)}), c.value, 1e-4) << "x " << x;
}

// The thumb's top is height - 3 - 12 - (value - minimum) * (height - 18) / (maximum - minimum).
// For Minus7_25Short that is 105 - 4.75 * 102 / 24 = 84.8125; for UnitRange 85 - 20.5 = 64.5.
const ThumbCase kThumbCases[] = {
    // 200 points: travel 194, usable 182; 0 dB puts the thumb's centre in the middle.
    {"Middle200", 200, -12, 12, 0, 94},
    {"Top200", 200, -12, 12, 12, 3},
    {"Bottom200", 200, -12, 12, -12, 185},
    {"Plus3_5", 200, -12, 12, 3.5f, 94 - 3.5 * 182 / 24},
    {"Minus7_25Short", 120, -12, 12, -7.25f, 120 - 3 - 12 - (4.75 * 102 / 24)},
    {"UnitRange", 100, 0, 1, 0.25f, 100 - 3 - 12 - 0.25 * 82},
    {"WideRange", 300, -100, 300, 120, 300 - 3 - 12 - (220.0 * 282 / 400)},
};

INSTANTIATE_TEST_SUITE_P(VRLEQVerticalSlider, SliderThumb, ::testing::ValuesIn(kThumbCases), testsupport::byName);

// No range is set here, so the expected ends of 12 and -12 also pin the range a new slider starts
// with.
TEST(VRLEQVerticalSlider, FingerBeyondTheTravelGivesTheEndsAndValuesAreClamped)
{
    auto slider = VRLEQVerticalSlider::create(CGRectMake(0, 0, 30, 200));
    EXPECT_EQ(slider->calcurateFloatValue({10, -40}), 12.0f);
    // The topmost centre lies at y 9, so y 8 would extrapolate to a little over 12 if the result
    // were not clamped.
    EXPECT_EQ(slider->calcurateFloatValue({10, 8}), 12.0f) << "above the topmost centre";
    EXPECT_EQ(slider->calcurateFloatValue({10, 500}), -12.0f);
    slider->setValue(20);
    EXPECT_EQ(slider->value(), 12.0f);
    slider->setValue(-30);
    EXPECT_EQ(slider->value(), -12.0f);
    EXPECT_EQ(slider->thumbView().frame(), slider->thumbRect(-12));

    // No usable travel: 0/0 is no number and reads as the minimum.
    auto flat = VRLEQVerticalSlider::create(CGRectMake(0, 0, 30, 18));
    // With a height of 18 the usable travel is 18 - 18 = 0 and y 9 is also 0 points from the
    // topmost centre, hence the 0/0. A NaN passes through ordinary comparisons as false, so
    // clamping alone does not settle this case.
    EXPECT_EQ(flat->calcurateFloatValue({10, 9}), -12.0f);
}

TEST(VRLEQVerticalSlider, EmptyRangeKeepsTheThumbAndIgnoresTouches)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 100, 300));
    auto slider = VRLEQVerticalSlider::create(CGRectMake(10, 10, 30, 200));
    window->addSubview(slider);
    slider->setValue(6);
    const CGRect before = slider->thumbView().frame();
    // The maximum now equals the minimum. A position can no longer be computed, so thumbRect
    // answers with the null rectangle and the thumb view must not be given it.
    slider->setMaximumValue(-12);
    EXPECT_TRUE(CGRectIsNull(slider->thumbRect(0)));
    EXPECT_FALSE(slider->isEditable());
    EXPECT_EQ(slider->thumbView().frame(), before) << "the thumb keeps its last frame";
    int events = 0;
    slider->addTarget([&](UIControl*, UIEvent*) { ++events; }, UIControlEventAllEvents);
    // The point is (15, 40) inside the slider and the move comes 0.5 s later, past the flick
    // window. Only the empty range can be what stops the tracking.
    window->sendTouchBegan({25, 50}, 1.0);
    window->sendTouchMoved({25, 150}, 1.5);
    window->sendTouchEnded({25, 150}, 1.6);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(slider->isTracking());
    EXPECT_EQ(slider->value(), 6.0f) << "the value is not clamped to the new range";
}

class SliderMotion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Time moves only through advance() from here on, so the frames sampled below do not
        // depend on how fast the machine runs.
        AnimationClock::shared().setManual(true, 50.0);
        UIView::setAnimationsEnabled(true);
    }
    // The clock is shared by the whole process; left in manual mode it would stand still for later
    // tests.
    void TearDown() override { AnimationClock::shared().setManual(false); }
};

// The thumb starts at y 94, the place of value 0, and must end at y 3. The view's frame and the
// value jump to the end at once, while the presentation layer shows the positions in between.
TEST_F(SliderMotion, AnimatedValueSpringsTheThumbThereAndTheSameValueStartsNothing)
{
    auto slider = VRLEQVerticalSlider::create(CGRectMake(0, 0, 30, 200));
    slider->setValue(12, true);
    EXPECT_EQ(slider->value(), 12.0f) << "the model value at once";
    EXPECT_EQ(slider->thumbView().frame(), slider->thumbRect(12));
    ASSERT_FALSE(slider->thumbView().layer().animationKeys().empty()) << "the thumb moves by an animation";
    // A spring of damping 0.7 passes its target a little before it settles.
    double highest = 94, first = 0;
    // 24 frames of 1/60 s cover 0.4 s. Since y grows downward, the highest point reached is the
    // smallest y.
    for (int frame = 0; frame < 24; ++frame) {
        AnimationClock::shared().advance(1.0 / 60);
        if (const auto shown = slider->thumbView().layer().presentationLayer()) {
            // If the first frame has no presentation layer, first stays 0 and the check against 3
            // below fails instead of passing by accident.
            if (frame == 0)
                first = shown->frame().origin.y;
            highest = std::min(highest, shown->frame().origin.y);
        }
    }
    EXPECT_LT(first, 94) << "on its way up";
    EXPECT_GT(first, 3);
    EXPECT_LT(highest, 3) << "overshoots";
    // Bounds the overshoot to 9 points. A spring of damping 0.7 starting at rest overshoots by
    // about 4.6 % of its way, here 91 * 0.046, or roughly 4 points, to about y -1.
    EXPECT_GT(highest, -6);
    // Brings the total to 0.9 s, by which time the spring must have settled and its animation must
    // have been removed.
    AnimationClock::shared().advance(0.5);
    EXPECT_TRUE(slider->thumbView().layer().animationKeys().empty());
    EXPECT_EQ(slider->thumbView().frame().origin.y, 3);

    slider->setValue(12, true);
    EXPECT_TRUE(slider->thumbView().layer().animationKeys().empty()) << "same value: no animation";
    // The comparison with the old value has to come after the clamp: 30 becomes 12, which is
    // already set.
    slider->setValue(30, true);
    EXPECT_TRUE(slider->thumbView().layer().animationKeys().empty()) << "clamped to the same value";
}

TEST(VRLEQVerticalSlider, ThumbPicturesShowOnAndOff)
{
    auto slider = VRLEQVerticalSlider::create(CGRectMake(0, 0, 30, 200));
    slider->setValue(0);
    // At value 0 the thumb's top is at 94, so its centre is at 94 + 6 = 100.
    const CGPoint centre{15, 100};
    auto image = ViewSnapshot::render(*slider, 2);
    auto dot = ViewSnapshot::pixelAt(image, 2, centre);
    EXPECT_NEAR(dot.getRed(), 34, 3);
    EXPECT_NEAR(dot.getGreen(), 176, 3);
    EXPECT_NEAR(dot.getBlue(), 252, 3);
    // 3.5 points from the centre is still within the thumb's radius of 6.
    auto disc = ViewSnapshot::pixelAt(image, 2, {centre.x + 3.5, centre.y}); // between dot and ring
    EXPECT_NEAR(disc.getRed(), 181, 3);
    EXPECT_NEAR(disc.getGreen(), 229, 3);
    // 14 points above the thumb's top edge, on the line it travels along, so a drawn track would
    // show up here.
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {15, 80}).getAlpha(), 0) << "nothing but the thumb is drawn";

    slider->setOn(false);
    EXPECT_EQ(slider->thumbView().image(), slider->offThumb());
    EXPECT_EQ(slider->value(), 0.0f);
    image = ViewSnapshot::render(*slider, 2);
    dot = ViewSnapshot::pixelAt(image, 2, centre);
    // 0.6 * 255 = 153. The red checked next is the disc's own 181, not a value scaled down by the
    // alpha.
    EXPECT_NEAR(dot.getAlpha(), 153, 4) << "pale disc at alpha 0.6, no dot";
    EXPECT_NEAR(dot.getRed(), 181, 4);
    slider->setOn(true);
    EXPECT_EQ(slider->thumbView().image(), slider->onThumb());
}

// The slider in a window, with a log of its control events.
class SliderTracking : public ::testing::Test
{
protected:
    // The handlers capture this and write to log, so the fixture has to outlive any event the
    // slider sends.
    void SetUp() override
    {
        window = UIWindow::create(CGRectMake(0, 0, 100, 300));
        // yFor adds the 50 of this frame's origin to slider coordinates, so the two must change
        // together. Value 0 gives 50 + 100 = 150, and the ends 12 and -12 give 59 and 241. The x
        // of 35 used by the tests is the middle of the slider.
        slider = VRLEQVerticalSlider::create(CGRectMake(20, 50, 30, 200));
        window->addSubview(slider);
        const std::pair<unsigned, const char*> names[] = {{UIControlEventTouchDown, "down"},
                                                          {UIControlEventValueChanged, "changed"},
                                                          {UIControlEventTouchUpInside, "up inside"},
                                                          {UIControlEventTouchUpOutside, "up outside"},
                                                          {UIControlEventTouchCancel, "cancel"}};
        for (auto [event, name] : names)
            slider->addTarget([this, name = std::string(name)](UIControl*, UIEvent*) { log.push_back(name); }, event);
    }
    // Window y of a value's thumb centre.
    CGFloat yFor(float value) const { return 50 + CGRectGetMidY(slider->thumbRect(value)); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<VRLEQVerticalSlider> slider;
    std::vector<std::string> log;
};

TEST_F(SliderTracking, FollowsTheFingersHeightOnlyAfterTheFlickWindow)
{
    window->sendTouchBegan({35, yFor(0)}, 10.0);
    EXPECT_TRUE(slider->isTracking());
    EXPECT_EQ(slider->value(), 0.0f) << "a touch-down does not move the value";
    window->sendTouchMoved({35, yFor(9)}, 10.1);
    EXPECT_EQ(slider->value(), 0.0f) << "within 0.12 s";
    window->sendTouchMoved({35, yFor(6)}, 10.13);
    EXPECT_NEAR(slider->value(), 6.0f, 1e-4) << "the absolute height, not the distance moved";
    EXPECT_EQ(slider->thumbView().frame(), slider->thumbRect(slider->value()));
    // The host sets a value meanwhile: stored, but the thumb stays with the finger.
    slider->setValue(-9);
    EXPECT_EQ(slider->value(), -9.0f);
    EXPECT_NEAR(slider->retrieveCurrentValue(), 6.0f, 1e-4);
    EXPECT_EQ(slider->thumbView().frame(), slider->thumbRect(6));
    // A move is compared with the finger's last value of 6, not with the stored -9. Otherwise a
    // finger at rest would overwrite what the host has just set.
    window->sendTouchMoved({35, yFor(6)}, 10.2);
    EXPECT_EQ(slider->value(), -9.0f) << "the same height again changes nothing";
    // The release applies no finger position of its own, so the host's -9 stands and the thumb
    // moves to it.
    window->sendTouchEnded({35, yFor(6)}, 10.3);
    EXPECT_FALSE(slider->isTracking());
    EXPECT_EQ(slider->thumbView().frame(), slider->thumbRect(-9)) << "at the end the thumb shows the value";
    EXPECT_EQ(log, (std::vector<std::string>{"down", "changed", "up inside"}));
}

// The moves sweep the whole travel of 182 points, but the last comes at 0.11 s and the release at
// 0.115 s, both under 0.12 s. A quick touch therefore leaves the slider's value alone.
TEST_F(SliderTracking, ReleaseWithinTheWindowNeverChangesTheValue)
{
    slider->setValue(3);
    window->sendTouchBegan({35, yFor(3)}, 5.0);
    window->sendTouchMoved({35, yFor(-12)}, 5.05);
    window->sendTouchMoved({35, yFor(12)}, 5.11);
    window->sendTouchEnded({35, yFor(12)}, 5.115);
    EXPECT_EQ(slider->value(), 3.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up inside"}));
}

TEST_F(SliderTracking, EndOutsideAndCancelSendTheirEvents)
{
    window->sendTouchBegan({35, yFor(0)}, 1.0);
    // The slider ends at window y 250, so the finger is 40 points below it. Tracking goes on
    // outside the bounds and the height is clamped to the minimum.
    window->sendTouchMoved({35, 290}, 1.5);
    EXPECT_EQ(slider->value(), -12.0f) << "below the travel: the minimum";
    // Where the finger lifts decides between the two up events; (95, 290) is outside the slider's
    // frame in both directions.
    window->sendTouchEnded({95, 290}, 1.6);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "changed", "up outside"}));
    log.clear();
    window->sendTouchBegan({35, yFor(-12)}, 2.0);
    // A cancelled touch reports only cancel, with no up event after it.
    window->sendTouchCancelled(2.5);
    EXPECT_FALSE(slider->isTracking());
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));
}

} // namespace
