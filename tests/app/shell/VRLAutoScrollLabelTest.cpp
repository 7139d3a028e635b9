/*
 * Checks the scrolling label by stepping a manually driven animation clock and reading the offset
 * and mask on screen, so no test waits in real time. The fixture freezes the clock before each
 * test and releases it afterwards. A typical test builds a label whose text measures exactly 300
 * points, sets the text to start the loop, advances the clock past the 1.5 s pause and compares
 * the offset. With the defaults, 320 points take 10 s, so the expected offsets follow from 32
 * points per second. The steps within a test add up, so changing one shifts every later
 * expectation.
 */
#include "app/shell/VRLAutoScrollLabel.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

// Margin for checks on either side of an event: a test stops a few frames before or after it
// instead of exactly on it.
constexpr double kFrame = 1.0 / 60.0;
const std::string kLongText = "A very long song title that has to scroll";

class AutoScrollLabel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock and the animation switch are shared state, so each test sets both before it
        // creates a label.
        AnimationClock::shared().setManual(true, 100.0);
        UIView::setAnimationsEnabled(true);
    }
    void TearDown() override { AnimationClock::shared().setManual(false); }

    static void advance(double seconds) { AnimationClock::shared().advance(seconds); }

    // The content offset on screen (the running animation's value, else the model's).
    static double shownOffset(VRLAutoScrollLabel& label)
    {
        // During an animation the model already holds the final offset, so the moving value has to
        // come from the presentation layer.
        const auto shown = label.scrollView().layer().presentationLayer();
        return shown ? shown->bounds().origin.x : label.contentOffset().x;
    }

    // An empty result means there is no gradient mask, which keeps a missing mask distinct from
    // one whose stops are wrong.
    static std::vector<CGFloat> maskStops(VRLAutoScrollLabel& label)
    {
        const auto mask = std::dynamic_pointer_cast<CAGradientLayer>(label.layer().mask());
        return mask ? mask->locations() : std::vector<CGFloat>{};
    }

    // A system font size at which the text measures exactly `width` points.
    static std::shared_ptr<UIFont> fontForWidth(const std::string& text, double width)
    {
        auto probe = UILabel::create();
        probe->setText(text);
        // Tries up to about 10,400 sizes and takes the first whose measured width equals the
        // target exactly. The exact match lets tests use whole numbers such as 300 + 20 without a
        // tolerance.
        for (double size = 8; size < 60; size += 0.005) {
            auto font = UIFont::systemFontOfSize(size);
            probe->setFont(font);
            if (probe->sizeThatFits({0, 0}).width == width)
                return font;
        }
        return nullptr;
    }

    static std::shared_ptr<VRLAutoScrollLabel> makeLabel(double textWidth, double viewWidth = 200)
    {
        auto label = VRLAutoScrollLabel::create(CGRectMake(10, 40, viewWidth, 30));
        auto font = fontForWidth(kLongText, textWidth);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value; the test goes on with a null font after the failure is recorded.
        EXPECT_NE(font, nullptr) << "no font size gives " << textWidth << " points";
        label->setFont(font);
        // The label is returned without a text, so a test can still set speed, spacing or
        // direction before the loop starts.
        return label;
    }
};

// One set of label settings and the timing they must give. For the 300-point text the travel is
// 300 plus the spacing and the duration is 300 over the speed: a spacing of 93 gives 393 points,
// and a speed of 46 gives about 6.52 s.
struct TimingCase {
    std::string name;
    float speed;                           // 0: the default
    // The marker is -1 rather than 0, since 0 is itself a spacing the test would pass on to the
    // label.
    VRLAutoScrollLabel::NSInteger spacing; // -1: the default
    double pause;                          // 0: the default
    VRLAutoScrollLabel::NSInteger direction;
    double expectedPause, expectedDuration, expectedTravel;
};

class AutoScrollTiming : public AutoScrollLabel, public ::testing::WithParamInterface<TimingCase>
{
};

// A 300-point text in a 200-point view: still during the pause, then a linear scroll over the label width plus
// the spacing, then the next pause from the starting offset.
TEST_P(AutoScrollTiming, PausesThenScrollsAtConstantSpeed)
{
    const auto& c = GetParam();
    auto label = makeLabel(300);
    if (c.speed > 0)
        label->setScrollSpeed(c.speed);
    if (c.spacing >= 0)
        label->setLabelSpacing(c.spacing);
    if (c.pause > 0)
        label->setPauseInterval(c.pause);
    label->setScrollDirection(c.direction);
    label->setText(kLongText);
    ASSERT_EQ(label->mainLabel().frame().size.width, 300);
    // One view width beyond the travel: with the default spacing the content is 520 points wide,
    // so at the final offset of 320 the 200-point view is still filled.
    EXPECT_EQ(label->contentSize().width, 200 + 300 + label->labelSpacing());

    // Direction 1 runs from 0 up to the travel, and direction 0 runs the same distance back down
    // to 0, so its resting offset is the travel itself.
    const double start = c.direction == 1 ? 0 : c.expectedTravel;
    const double end = c.direction == 1 ? c.expectedTravel : 0;
    advance(c.expectedPause - 2 * kFrame);
    EXPECT_FALSE(label->scrolling());
    EXPECT_NEAR(shownOffset(*label), start, 1e-6) << "still during the pause";

    // Crosses the end of the pause, from two frames before it to two frames after.
    advance(4 * kFrame);
    EXPECT_TRUE(label->scrolling());
    // Those two frames are already used up, so subtracting them lands exactly at half the
    // duration.
    advance(c.expectedDuration / 2 - 2 * kFrame);
    EXPECT_NEAR(shownOffset(*label), (start + end) / 2, c.expectedTravel * 0.01) << "halfway at half time";

    // Stops three frames short of the end. With the defaults that is 1.6 points from the target,
    // well inside the 6.4 points allowed.
    advance(c.expectedDuration / 2 - 3 * kFrame);
    EXPECT_TRUE(label->scrolling());
    EXPECT_NEAR(shownOffset(*label), end, c.expectedTravel * 0.02) << "about to arrive";

    // Two frames past the end: the offset must have jumped back to the start instead of resting at
    // the end.
    advance(5 * kFrame);
    EXPECT_FALSE(label->scrolling()) << "the next pause began";
    EXPECT_NEAR(shownOffset(*label), start, 1e-6);
    // The two frames already spent in this pause carry over, so the clock is now two frames into
    // the second scroll.
    advance(c.expectedPause);
    EXPECT_TRUE(label->scrolling()) << "and the loop goes on";
}

const TimingCase kTimingCases[] = {
    // The defaults: 1.5 s still, then 10 s over 320 points.
    {"Defaults", 0, -1, 0, 1, 1.5, 10, 320},
    {"TitleLine", 46, 93, 2.5, 1, 2.5, 300.0 / 46, 393},
    {"Rightward", 0, -1, 0, 0, 1.5, 10, 320},
};

INSTANTIATE_TEST_SUITE_P(VRLAutoScrollLabel, AutoScrollTiming, ::testing::ValuesIn(kTimingCases), testsupport::byName);

// A requested speed and the value the label must keep after applying its minimum of 1.
struct SpeedCase {
    std::string name;
    float requested, stored;
};

class AutoScrollSpeed : public AutoScrollLabel, public ::testing::WithParamInterface<SpeedCase>
{
};

// A narrow owner computes trunc(W x 0.0625) = 0 points per second below 16 points: the label scrolls at 1.
TEST_P(AutoScrollSpeed, IsAtLeastOnePointPerSecond)
{
    auto label = makeLabel(300);
    label->setText(kLongText);
    // Set after the text, unlike in the timing test, but with no time passing between: the new
    // speed must still govern the first scroll.
    label->setScrollSpeed(GetParam().requested);
    EXPECT_EQ(label->scrollSpeed(), GetParam().stored);
    advance(1.5 + 2 + kFrame);
    EXPECT_TRUE(label->scrolling());
    // The duration is the label width over the speed, and the copy travels the width plus the spacing.
    EXPECT_NEAR(shownOffset(*label), (2 + kFrame) * GetParam().stored * 320.0 / 300.0, 0.01);
    // The duration divides by the speed, so a stored 0 or NaN would spoil the offset. At speed 1
    // the expected offset here is about 2.15 points.
    EXPECT_TRUE(std::isfinite(shownOffset(*label)));
}

// The owner cases sit on both sides of the limit: 15 x 0.0625 = 0.9375 truncates to 0, while 16 x
// 0.0625 is exactly 1. NaN has its own case because it compares false with every number, so a
// plain "less than 1" test would let it through.
const SpeedCase kSpeedCases[] = {
    {"NarrowOwnersZero", std::trunc(15 * 0.0625f), 1},
    {"Negative", -4, 1},
    {"NotANumber", std::nanf(""), 1},
    {"Half", 0.5f, 1},
    {"OneKept", 1, 1},
    {"SixteenPointOwner", std::trunc(16 * 0.0625f), 1},
    {"SeventyTwoKept", 72, 72},
};

INSTANTIATE_TEST_SUITE_P(VRLAutoScrollLabel, AutoScrollSpeed, ::testing::ValuesIn(kSpeedCases), testsupport::byName);

TEST_F(AutoScrollLabel, SameTextAgainDoesNotRestart)
{
    auto label = makeLabel(300);
    label->setText(kLongText);
    // Three seconds into the scroll, at about 96 points. A restart would bring the offset back to
    // 0 and fail the comparison with the earlier value.
    advance(1.5 + 3);
    const double before = shownOffset(*label);
    EXPECT_GT(before, 80);
    label->setText(kLongText);
    advance(kFrame);
    EXPECT_GT(shownOffset(*label), before);
    EXPECT_TRUE(label->scrolling());
}

// With animations off the scroll takes no time, so only the pause separates one loop from the
// next. Without that wait, each finished loop would start another at once.
TEST_F(AutoScrollLabel, WithAnimationsOffEachLoopWaitsForItsPauseInsteadOfRecursing)
{
    UIView::setAnimationsEnabled(false);
    auto label = makeLabel(300);
    label->setText(kLongText); // loops at once, then waits for the pause
    const double travelled = label->contentOffset().x;
    EXPECT_GT(travelled, 0);
    advance(1.5 + kFrame);
    EXPECT_EQ(label->contentOffset().x, travelled); // the next loop ran and jumped to its end again
    // TearDown does not reset this switch, so the test turns it on again for whatever runs next.
    UIView::setAnimationsEnabled(true);
}

TEST_F(AutoScrollLabel, TextThatFitsStaysStillAlignedWithoutFade)
{
    auto label = VRLAutoScrollLabel::create(CGRectMake(0, 0, 200, 30));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setText("Short");
    EXPECT_EQ(label->mainLabel().frame(), label->bounds());
    EXPECT_EQ(label->mainLabel().textAlignment(), NSTextAlignmentCenter);
    EXPECT_TRUE(label->labels()[1]->isHidden());
    EXPECT_EQ(label->layer().mask(), nullptr);
    // Long enough to expose an unwanted loop: with the default timing, 20 s would fall 7 s into a
    // second scroll.
    advance(20);
    EXPECT_FALSE(label->scrolling());
    EXPECT_EQ(shownOffset(*label), 0);
}

TEST_F(AutoScrollLabel, EmptyTextNeverScrolls)
{
    auto label = makeLabel(300);
    // The long text goes first so that a loop is already pending, which the replacement must
    // cancel.
    label->setText(kLongText);
    label->setText("");
    advance(20);
    EXPECT_FALSE(label->scrolling());
    EXPECT_EQ(shownOffset(*label), 0);
    EXPECT_EQ(label->layer().mask(), nullptr);
}

TEST_F(AutoScrollLabel, MaskFadesTheRightEdgeWhileStillAndBothWhileScrolling)
{
    auto label = makeLabel(300);
    label->setText(kLongText);
    // Stops are fractions of the view width: a 3-point fade over 200 points is 0.015. Two equal
    // stops at an edge leave it sharp.
    const double f = 3.0 / 200;
    EXPECT_EQ(maskStops(*label), (std::vector<CGFloat>{0, 0, 1 - f, 1}));
    advance(1.5 + kFrame);
    EXPECT_EQ(maskStops(*label), (std::vector<CGFloat>{0, f, 1 - f, 1}));
    label->setScrollDirection(0); // restarts still, rightward: no fade
    EXPECT_EQ(maskStops(*label), (std::vector<CGFloat>{0, 0, 1, 1}));
}

TEST_F(AutoScrollLabel, FrameChangeWhileScrollingRestartsAfterANewPause)
{
    auto label = makeLabel(300);
    label->setText(kLongText);
    advance(1.5 + 4);
    ASSERT_GT(shownOffset(*label), 100);
    // Only the view gets narrower. The travel depends on the text and the spacing, so it stays at
    // 320 points.
    label->setFrame(CGRectMake(10, 40, 180, 30));
    EXPECT_FALSE(label->scrolling());
    advance(kFrame);
    EXPECT_EQ(shownOffset(*label), 0);
    advance(1.4);
    EXPECT_EQ(shownOffset(*label), 0);
    EXPECT_FALSE(label->scrolling());
    // Together with the frame and the 1.4 s above, this reaches one frame past 1 s of scrolling,
    // or about 32.5 points.
    advance(0.1 + 1);
    EXPECT_TRUE(label->scrolling());
    EXPECT_NEAR(shownOffset(*label), 32, 1) << "1 s into a 10 s scroll over 320 points";
}

// Held still (nothing plays, or the label is off screen) the label shows the start of its text and keeps nothing on
// the animation clock, so no frame runs for it; let go, it pauses and scrolls again; a new text while held stays.
TEST_F(AutoScrollLabel, HeldStillItRunsNothingAndLetGoItLoopsAgain)
{
    AnimationClock& clock = AnimationClock::shared();
    auto label = makeLabel(300);
    // Taken after the label is created but before it has a text, so later counts show just what
    // the loop adds.
    const size_t before = clock.callbackCount();
    label->setText(kLongText);
    EXPECT_GT(clock.callbackCount(), before) << "a scrolling label runs on the clock";
    advance(1.5 + 3);
    ASSERT_TRUE(label->scrolling());

    label->setHeldStill(true);
    EXPECT_TRUE(label->isHeldStill());
    EXPECT_FALSE(label->scrolling());
    EXPECT_EQ(clock.callbackCount(), before) << "nothing is left on the clock";
    EXPECT_EQ(shownOffset(*label), 0);
    EXPECT_EQ(maskStops(*label), (std::vector<CGFloat>{0, 0, 1 - 3.0 / 200, 1})) << "the still look";
    advance(20);
    EXPECT_EQ(shownOffset(*label), 0);
    label->setText(kLongText + " again");
    // Asks for the loop directly as well, since holding must block this route and not only the one
    // through the text.
    label->scrollLabelIfNeeded();
    EXPECT_EQ(clock.callbackCount(), before) << "a new text while held starts nothing";

    label->setHeldStill(false);
    advance(1.4);
    EXPECT_FALSE(label->scrolling()) << "the pause first";
    EXPECT_EQ(shownOffset(*label), 0);
    advance(0.1 + 1);
    EXPECT_TRUE(label->scrolling());
    // Only a lower bound, as the longer text's width is not measured. Its speed is 30 x (1 + 20 /
    // width), which is above 30 points per second for any width.
    EXPECT_GT(shownOffset(*label), 20);
}

TEST_F(AutoScrollLabel, OrientationChangeRestartsOnlyWhenObserving)
{
    auto label = makeLabel(300);
    label->setText(kLongText);
    advance(1.5 + 4);
    auto& centre = platform::NotificationCenter::defaultCenter();
    centre.post("UIApplicationDidChangeStatusBarOrientationNotification");
    // Waits longer than the 0.1 s delay tested below, so a restart would already show. Without
    // one, 4.2 s of scrolling gives about 134 points.
    advance(0.2);
    EXPECT_GT(shownOffset(*label), 120) << "not observed yet";

    label->observeApplicationNotifications();
    centre.post("UIApplicationDidChangeStatusBarOrientationNotification");
    // An orientation change restarts the loop 0.1 s later, not at once. The two steps check two
    // frames before that moment and one frame after it.
    advance(0.1 - 2 * kFrame);
    EXPECT_TRUE(label->scrolling());
    advance(3 * kFrame);
    EXPECT_FALSE(label->scrolling());
    EXPECT_EQ(shownOffset(*label), 0);

    advance(1.5 + 1);
    ASSERT_GT(shownOffset(*label), 20);
    centre.post("UIApplicationDidBecomeActiveNotification");
    // A single frame is enough here: becoming active does not wait the 0.1 s that an orientation
    // change does.
    advance(kFrame);
    EXPECT_EQ(shownOffset(*label), 0) << "becoming active restarts the loop";
    EXPECT_FALSE(label->scrolling());
}

// A snapshot mid-scroll: the copies are painted opaque so that the mask's fade shows in the alpha channel.
TEST_F(AutoScrollLabel, SnapshotFadesTheEdges)
{
    auto label = makeLabel(300);
    label->setFadeLength(8);
    for (auto& copy : label->labels())
        copy->setBackgroundColor(UIColor::whiteColor());
    label->setText(kLongText);

    const auto still = ViewSnapshot::render(*label, 2);
    EXPECT_EQ(ViewSnapshot::pixelAt(still, 2, {1, 15}).getAlpha(), 255) << "left edge sharp while still";
    EXPECT_EQ(ViewSnapshot::pixelAt(still, 2, {100, 15}).getAlpha(), 255);
    // With an 8-point fade, x = 196 lies 4 points from the edge, so about half of 255 remains. At
    // 199.5 only about 16 would.
    EXPECT_NEAR(ViewSnapshot::pixelAt(still, 2, {196, 15}).getAlpha(), 255 / 2, 20) << "right edge half faded";
    EXPECT_LT(ViewSnapshot::pixelAt(still, 2, {199.5, 15}).getAlpha(), 30);

    // One second moves the text about 32 points, so the view shows 32 to 232 of the first
    // 300-point copy. Beyond 100 points the unpainted gap between the copies would come into view
    // and upset the alpha checks.
    advance(1.5 + 1);
    ASSERT_TRUE(label->scrolling());
    const auto moving = ViewSnapshot::render(*label, 2);
    EXPECT_NEAR(ViewSnapshot::pixelAt(moving, 2, {4, 15}).getAlpha(), 255 / 2, 20) << "left edge half faded";
    EXPECT_LT(ViewSnapshot::pixelAt(moving, 2, {0.5, 15}).getAlpha(), 30);
    EXPECT_EQ(ViewSnapshot::pixelAt(moving, 2, {100, 15}).getAlpha(), 255);
    EXPECT_NEAR(ViewSnapshot::pixelAt(moving, 2, {196, 15}).getAlpha(), 255 / 2, 20) << "right edge half faded";
}

} // namespace
