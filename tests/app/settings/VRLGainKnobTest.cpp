// The gain knob: its sensitivity and the speed-squared step of a held finger (the 3.59 dB move), a move with no
// time elapsed, flicks in every direction and at the ends, the rounding to tens on wide ranges, the value
// animation of the indicator, and the indicator drawn at -12, 0 and +12 probed where its dot and arc must lie.
#include "app/settings/VRLGainKnob.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

// A -12..+12 knob of 100 points at (50, 50) in a window, with a log of its control events.
class Knob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The knob covers 50 to 150 in both directions, so (100, 100) in the touches below is its
        // centre.
        window = UIWindow::create(CGRectMake(0, 0, 300, 300));
        knob = VRLGainKnob::create(CGRectMake(50, 50, 100, 100));
        knob->setMaximumValue(12);
        knob->setMinimumValue(-12);
        knob->setValue(0);
        window->addSubview(knob);
        const std::pair<unsigned, const char*> names[] = {{UIControlEventTouchDown, "down"},
                                                          {UIControlEventValueChanged, "changed"},
                                                          {UIControlEventTouchUpInside, "up inside"},
                                                          {UIControlEventTouchCancel, "cancel"}};
        for (auto [event, name] : names)
            knob->addTarget(
                [this, name = std::string(name)](UIControl*, UIEvent*) {
                    log.push_back(name);
                    // Records the value as a handler sees it during the event, which shows that
                    // the value is stored before the event is sent.
                    if (name == "changed")
                        changes.push_back(knob->value());
                },
                event);
    }
    // Holds the finger at the centre past the flick window, so later moves count.
    void hold(double t0)
    {
        // Speeds in the tests are measured from (100, 100) at t0 + 0.2, not from the touch-down.
        // With t0 = 1.0 the first turning move is therefore timed from 1.2.
        window->sendTouchBegan({100, 100}, t0);
        window->sendTouchMoved({100, 100}, t0 + 0.2); // the first counted move only sets the reference
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<VRLGainKnob> knob;
    std::vector<std::string> log;
    std::vector<float> changes;
};

// Both expected numbers fit sqrt((maximum - minimum + 1) / 128): sqrt(25 / 128) = 0.4419 for the
// 24 dB range and sqrt(2 / 128) = 0.125 for the range of 1.
TEST_F(Knob, SensitivityFollowsTheRange)
{
    EXPECT_NEAR(knob->calcLinearSens(), 0.4419, 1e-4);
    knob->setMaximumValue(1);
    knob->setMinimumValue(0);
    EXPECT_NEAR(knob->calcLinearSens(), std::sqrt(2.0 / 128), 1e-6);
}

TEST_F(Knob, HeldFingerStepsByTheSquareOfItsSpeed)
{
    hold(1.0);
    window->sendTouchMoved({100, 90}, 1.2 + 1.0 / 60);
    EXPECT_NEAR(knob->value(), 3.59, 0.01) << "10 points up in one 1/60 s move";
    const float first = knob->value();
    // Speed is taken between neighbouring moves. One point instead of ten in the same time is a
    // tenth of the speed and so a hundredth of the step: 3.59 / 100 = 0.0359.
    window->sendTouchMoved({100, 89}, 1.2 + 2.0 / 60);
    EXPECT_NEAR(knob->value() - first, 0.0359, 0.001) << "1 point in 1/60 s";
    const float second = knob->value();
    // Squaring loses the sign, so the direction has to be put back: the same speed downward takes
    // off what it added upward.
    window->sendTouchMoved({100, 99}, 1.2 + 3.0 / 60);
    EXPECT_NEAR(second - knob->value(), 3.59, 0.01) << "10 points down";
    const float before = knob->value();
    window->sendTouchMoved({160, 99}, 1.2 + 4.0 / 60);
    EXPECT_EQ(knob->value(), before) << "sideways movement does not turn the knob";
    // The release is 10 points to the right of the knob's frame, which ends at x 150, and still
    // counts as up inside.
    window->sendTouchEnded({160, 99}, 2.0);
    EXPECT_EQ(log.front(), "down");
    EXPECT_EQ(log.back(), "up inside");
    // Three moves changed the value; the reference move and the sideways move sent nothing.
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed"), 3);
}

// A speed needs a positive time difference. With none, the division would give an infinite step,
// and a negative one has no meaning after squaring.
TEST_F(Knob, MoveWithoutElapsedTimeIsSkipped)
{
    hold(1.0);
    window->sendTouchMoved({100, 90}, 1.2); // the same time as the reference move
    EXPECT_EQ(knob->value(), 0.0f);
    window->sendTouchMoved({100, 80}, 1.19); // time running backwards
    EXPECT_EQ(knob->value(), 0.0f);
    EXPECT_TRUE(std::isfinite(knob->value()));
    // The skipped moves must leave the reference at (100, 100) and 1.2. Had they moved it to y 90
    // or 80, this move would give no step or a downward one instead of 3.59.
    window->sendTouchMoved({100, 90}, 1.2 + 1.0 / 60);
    EXPECT_NEAR(knob->value(), 3.59, 0.01) << "from the last counted reference point";
    EXPECT_EQ(std::count(log.begin(), log.end(), "changed"), 1);
}

TEST_F(Knob, HeldFingerBeyondTheTopWaitsToComeBackPastWhereItStopped)
{
    hold(1.0);
    // 60 points is six times the 10 point move, so the step is 36 * 3.59, about 129 dB, and is cut
    // to the maximum.
    window->sendTouchMoved({100, 40}, 1.2 + 1.0 / 60); // far up: +12
    EXPECT_EQ(knob->value(), 12.0f);
    window->sendTouchMoved({100, 20}, 1.2 + 2.0 / 60);
    EXPECT_EQ(knob->value(), 12.0f);
    EXPECT_EQ(changes, std::vector<float>{12.0f}) << "no event while pinned";
    // While the knob is pinned the reference stays at y 40. Had it followed the finger to y 20,
    // this move would count as 15 points down and turn the knob too early.
    window->sendTouchMoved({100, 35}, 1.2 + 3.0 / 60); // still above where it stopped (y 40)
    EXPECT_EQ(knob->value(), 12.0f);
    window->sendTouchMoved({100, 45}, 1.2 + 4.0 / 60);
    EXPECT_LT(knob->value(), 12.0f) << "below the reference point the knob turns down";
}

// One quick touch. Its duration is the same in all rows, so only the start value and the end point
// decide the outcome.
struct FlickCase {
    std::string name;
    float start;
    CGPoint end; // window point, the touch began at (100, 100)
    float expected;
    // Kept apart from the expected value because a flick at either end sends the event although
    // the clamped value stays the same.
    bool changedEvent;
};

class KnobFlick : public Knob, public ::testing::WithParamInterface<FlickCase>
{
};

// A flick acts on release: within 0.12 s and far enough, it moves the value by one in the
// direction of the longer axis.
TEST_P(KnobFlick, QuickReleaseNudgesByOne)
{
    const auto& c = GetParam();
    knob->setValue(c.start);
    window->sendTouchBegan({100, 100}, 3.0);
    // This move falls inside the flick window and must change nothing itself; a second "changed"
    // in the log would show that it did.
    window->sendTouchMoved(c.end, 3.05);
    window->sendTouchEnded(c.end, 3.1);
    EXPECT_EQ(knob->value(), c.expected);
    std::vector<std::string> expected = {"down"};
    if (c.changedEvent)
        expected.push_back("changed");
    // The order matters to handlers of the release: by then the flick has already changed the
    // value.
    expected.push_back("up inside");
    EXPECT_EQ(log, expected);
}

// 10 points is still a tap, 15 is a flick. Right moves 15 across and 4 down and counts as +1; Left
// moves 20 across and 5 up and counts as -1, as the smaller vertical part is ignored.
const FlickCase kFlickCases[] = {
    {"Up", 0, {100, 85}, 1, true},
    {"Down", 0, {100, 115}, -1, true},
    {"Right", 2.5f, {115, 104}, 3.5f, true},
    {"Left", 0, {80, 95}, -1, true},
    {"TenPointsIsATap", 0, {100, 90}, 0, false},
    {"UpAtTheTopStillSendsChanged", 12, {100, 70}, 12, true},
    {"DownAtTheBottom", -12, {100, 130}, -12, true},
};

INSTANTIATE_TEST_SUITE_P(VRLGainKnob, KnobFlick, ::testing::ValuesIn(kFlickCases), testsupport::byName);

TEST_F(Knob, SlowReleaseIsNoFlickAndCancelKeepsTheValue)
{
    window->sendTouchBegan({100, 100}, 3.0);
    // 40 points up would be long enough for a flick, so the elapsed time alone rules it out.
    window->sendTouchEnded({100, 60}, 3.12); // exactly at the window's end
    EXPECT_EQ(knob->value(), 0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up inside"}));
    log.clear();
    hold(4.0);
    window->sendTouchMoved({100, 90}, 4.2 + 1.0 / 60);
    const float turned = knob->value();
    // The change already made by the finger is kept, not rolled back to the value at touch-down,
    // and no further "changed" is sent.
    window->sendTouchCancelled(4.5);
    EXPECT_EQ(knob->value(), turned);
    EXPECT_FALSE(knob->isTracking());
    EXPECT_EQ(log, (std::vector<std::string>{"down", "changed", "cancel"}));
}

TEST_F(Knob, TouchOutsideOrEmptyRangeIsNotTracked)
{
    window->sendTouchBegan({20, 20}, 1.0); // the window, not the knob
    EXPECT_FALSE(knob->isTracking());
    // Maximum and minimum are now both -12, so a touch at the centre is refused before it sends
    // even "down".
    knob->setMaximumValue(-12);
    window->sendTouchBegan({100, 100}, 2.0);
    EXPECT_FALSE(knob->isTracking());
    window->sendTouchEnded({100, 50}, 2.05);
    EXPECT_TRUE(log.empty());
    // The fraction is (value - minimum) / (maximum - minimum); the zero divisor must not reach the
    // indicator as an infinity.
    EXPECT_EQ(knob->calcValueForLayer(5), 0.0f) << "an empty range gives the fraction 0";
}

struct RoundCase {
    std::string name;
    float minimum, value, rounded;
};

class KnobRounding : public ::testing::TestWithParam<RoundCase>
{
};

// Rounding works on the distance from the minimum, which is added back afterwards, so the results
// are steps of ten counted from the minimum rather than multiples of ten.
TEST_P(KnobRounding, NearestTenFromTheMinimum)
{
    auto knob = VRLGainKnob::create(CGRectMake(0, 0, 50, 50));
    knob->setMaximumValue(1000);
    knob->setMinimumValue(GetParam().minimum);
    EXPECT_EQ(knob->calcRoundedValue(GetParam().value), GetParam().rounded);
}

// OffsetMinimum: 11 - (-3) = 14, rounded to 10, gives 7. BelowTheMinimum: -1 - 5 = -6, rounded to
// -10, gives -5, so this function does not clamp to the range. Halves go away from zero on both
// sides.
const RoundCase kRoundCases[] = {
    {"Exact", 0, 30, 30},         {"Down", 0, 34.9f, 30},        {"HalfAwayFromZero", 0, 35, 40},
    {"OffsetMinimum", -3, 11, 7}, {"NegativeHalf", 0, -15, -20}, {"BelowTheMinimum", 5, -1, -5},
};

INSTANTIATE_TEST_SUITE_P(VRLGainKnob, KnobRounding, ::testing::ValuesIn(kRoundCases), testsupport::byName);

// The touches have no move in between, so the flick is judged by touch-down and release alone. 133
// rounds to 130.
TEST_F(Knob, VerticalFlickOnAWideRangeMovesByTensRounded)
{
    knob->setMaximumValue(400);
    knob->setMinimumValue(0);
    knob->setValue(123);
    window->sendTouchBegan({100, 100}, 1.0);
    window->sendTouchEnded({100, 80}, 1.05);
    EXPECT_EQ(knob->value(), 130.0f) << "123 + 10, rounded to the tens";
    window->sendTouchBegan({100, 100}, 2.0);
    // The step of one is not rounded; if it were, 131 would fall back to 130 and the flick would
    // have no effect.
    window->sendTouchEnded({130, 100}, 2.05);
    EXPECT_EQ(knob->value(), 131.0f) << "sideways flicks still move by one";
}

// setValue stores what it is given, unlike a turning finger, which stops at the ends.
TEST_F(Knob, ValueIsStoredUnclampedAndAnimatedOnRequest)
{
    AnimationClock::shared().setManual(true, 20.0);
    knob->setValue(20);
    EXPECT_EQ(knob->value(), 20.0f);
    // The layer holds the value as a fraction of the range: (20 + 12) / 24 = 1.33 here and (-6 +
    // 12) / 24 = 0.25 below.
    EXPECT_NEAR(knob->indicatorLayer().value(), 32.0 / 24, 1e-6) << "beyond the maximum";
    EXPECT_TRUE(knob->indicatorLayer().animationKeys().empty());

    knob->setValue(-6, true);
    EXPECT_EQ(knob->indicatorLayer().animationKeys(), std::vector<std::string>{"valueMove"});
    EXPECT_NEAR(knob->indicatorLayer().value(), 0.25, 1e-6) << "the model rests at the end value";
    AnimationClock::shared().advance(0.1);
    const auto shown = knob->indicatorLayer().presentationLayer();
    ASSERT_NE(shown, nullptr);
    const double midway = std::get<double>(*shown->valueForKey("value"));
    EXPECT_LT(midway, 32.0 / 24);
    EXPECT_GT(midway, 0.25);
    // 0.25 s in all, past the animation's 0.2 s, so its key must be gone.
    AnimationClock::shared().advance(0.15);
    EXPECT_TRUE(knob->indicatorLayer().animationKeys().empty()) << "0.2 s";
    knob->setValue(-6, true);
    EXPECT_TRUE(knob->indicatorLayer().animationKeys().empty()) << "the same value starts nothing";
    EXPECT_TRUE(log.empty()) << "setValue sends no event";
    // Gives the shared clock back to real time for the tests that follow.
    AnimationClock::shared().setManual(false);
}

// A point on a circle around the middle of a square knob of width w. As y grows downward, angles
// run clockwise from the right: polar(160, 52.8, 270) is (80, 27.2), straight above the centre.
CGPoint polar(double w, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    return {w / 2 + radius * std::cos(a), w / 2 + radius * std::sin(a)};
}

TEST(KnobIndicatorLayer, PresentationCopiesDrawTheInFlightValue)
{
    AnimationClock::shared().setManual(true, 30.0);
    const double w = 160;
    auto knob = VRLGainKnob::create(CGRectMake(0, 0, w, w));
    knob->setMaximumValue(12);
    knob->setMinimumValue(-12);
    knob->setValue(-12);
    knob->setOn(false);
    KnobIndicatorLayer& layer = knob->indicatorLayer();
    // Only a key that asks for display makes the layer redraw during its animation. Without it for
    // "value", the dot would not be drawn at the positions in between.
    EXPECT_TRUE(layer.needsDisplayForKey("value"));
    EXPECT_FALSE(layer.needsDisplayForKey("opacity"));

    knob->setValue(12, true);
    AnimationClock::shared().advance(0.1); // halfway through 0.2 s, eased: near the middle
    // The cast checks the type of the copy: a plain layer would not have the fields that drawing
    // needs.
    const auto shown = std::dynamic_pointer_cast<KnobIndicatorLayer>(layer.presentationLayer());
    ASSERT_NE(shown, nullptr) << "the copy is a knob indicator";
    // The look and the two angles are not animated, so they reach the copy only if copying the
    // layer carries them over.
    EXPECT_FALSE(shown->on()) << "copied look";
    EXPECT_EQ(shown->starAngle(), 130.0f);
    EXPECT_EQ(shown->angle(), 280.0f);
    EXPECT_NEAR(shown->value(), 0.5, 0.1);
    // The render shows the dot near the top, where neither end puts it.
    const auto image = ViewSnapshot::render(*knob, 2);
    // The angle comes from the copy's own value, so the probe follows the easing exactly; at 0.5
    // it is 130 + 140 = 270, the top.
    const auto top = ViewSnapshot::pixelAt(image, 2, polar(w, 0.33 * w, 130 + 280 * shown->value()));
    EXPECT_GT(top.getRed(), 200) << "the pale dot in flight";
    EXPECT_EQ(layer.value(), 1.0f) << "the model rests at the end";
    AnimationClock::shared().setManual(false);
}

// The indicator of a 160-point knob: the dot 0.33 w from the centre at 130 + 280 u degrees, the arc at 0.4 w
// from the top (270 degrees) to the dot's angle.
struct IndicatorCase {
    std::string name;
    float value;
    // Kept within 0 to 360, so +12, which the layer places at 410, is written as 50.
    double dotDegrees;
};

class KnobIndicator : public ::testing::TestWithParam<IndicatorCase>
{
};

TEST_P(KnobIndicator, DotAndArcLieAtTheValuesAngle)
{
    const auto& c = GetParam();
    const double w = 160;
    auto knob = VRLGainKnob::create(CGRectMake(0, 0, w, w));
    knob->setMaximumValue(12);
    knob->setMinimumValue(-12);
    knob->setValue(c.value);
    // Angles below 130 have passed the full circle and get 360 added to match the layer's 130 to
    // 410.
    EXPECT_NEAR(knob->indicatorLayer().angleForValue(knob->indicatorLayer().value()),
                c.dotDegrees + 360 * (c.dotDegrees < 130), 1e-3);
    auto image = ViewSnapshot::render(*knob, 2);
    const auto dot = ViewSnapshot::pixelAt(image, 2, polar(w, 0.33 * w, c.dotDegrees));
    EXPECT_NEAR(dot.getRed(), 123, 8);
    EXPECT_NEAR(dot.getGreen(), 212, 8);
    EXPECT_NEAR(dot.getBlue(), 253, 8);
    // Halfway between the top and the dot, on the arc's circle: the tint when there is an arc.
    const double halfway = (270 + c.dotDegrees + 360 * (c.dotDegrees < 130)) / 2;
    // For -12 the halfway angle is (270 + 130) / 2 = 200, for +12 (270 + 410) / 2 = 340. At 0 the
    // arc has no length and halfway is the top itself, so a point beside it, at 300, is probed.
    const auto arc = ViewSnapshot::pixelAt(image, 2, polar(w, 0.4 * w, halfway == 270 ? 300 : halfway));
    if (c.value == 0) {
        EXPECT_LT(arc.getBlue(), 60) << "no arc at the middle position";
    } else {
        EXPECT_NEAR(arc.getRed(), 100, 8);
        EXPECT_NEAR(arc.getGreen(), 204, 8);
        EXPECT_NEAR(arc.getBlue(), 253, 8);
    }
    // Off: thinner arc and a pale dot in the same place.
    knob->setOn(false);
    // A picture is a still of one state, so the change to off needs a new render before it can be
    // probed.
    image = ViewSnapshot::render(*knob, 2);
    const auto paleDot = ViewSnapshot::pixelAt(image, 2, polar(w, 0.33 * w, c.dotDegrees));
    EXPECT_NEAR(paleDot.getRed(), 243, 8);
    EXPECT_NEAR(paleDot.getBlue(), 255, 8);
}

// The angle is 130 + 280 * (value + 12) / 24. For -6 that is 130 + 70 = 200; for +12 it is 410,
// written as 50.
const IndicatorCase kIndicatorCases[] = {
    {"Minus12", -12, 130},
    {"Zero", 0, 270},
    {"Plus12", 12, 50},
    {"Minus6", -6, 200},
};

INSTANTIATE_TEST_SUITE_P(VRLGainKnob, KnobIndicator, ::testing::ValuesIn(kIndicatorCases), testsupport::byName);

} // namespace
