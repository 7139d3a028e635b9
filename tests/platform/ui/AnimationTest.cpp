// View and layer animations on the manual animation clock: timing curves against an independent evaluation of
// their Bezier curves, springs against a numerically integrated damped spring, interruption and completion order,
// starting from the state on screen, views removed mid-animation, layer animations replaced under their key,
// custom properties redrawn on every frame, transactions without implicit animations, and snapshots that show
// the in-flight values.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/CASpringAnimation.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

// Starts animations, steps the shared clock by hand and compares the model, which takes the new
// value at once, with the presentation layer, which holds the value on screen and is null when
// nothing runs. Clock, animation switch and layer change callbacks are global, so a test that
// alters one has to put it back. Time moves in frames of at most this length, and completions are
// logged into local vectors to check their order and count.
constexpr double kFrame = 1.0 / 60.0;

class Animation : public ::testing::Test
{
protected:
    // Manual time starts at 100 s instead of zero, so tests measure elapsed time from the clock's
    // current value. The animation switch is global and is set here as well, so a test does not
    // depend on what ran before it.
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 100.0);
        UIView::setAnimationsEnabled(true);
    }
    void TearDown() override
    {
        // A test that turns animations off may leave early through a failed ASSERT, before its own
        // line turns them on again. This restores the switch in that case too.
        UIView::setAnimationsEnabled(true);
        AnimationClock::shared().setManual(false);
    }
    static void advance(double seconds) { AnimationClock::shared().advance(seconds); }

    static double shownOpacity(const CALayer& layer)
    {
        // With no animation running there is no presentation layer and the model is what shows, so
        // the helper falls back to it. A test that needs an animation to be in flight must
        // therefore check the presentation layer itself.
        const auto shown = layer.presentationLayer();
        return shown ? shown->opacity() : layer.opacity();
    }
    static CGPoint shownPosition(const CALayer& layer)
    {
        const auto shown = layer.presentationLayer();
        return shown ? shown->position() : layer.position();
    }
};

// Records when animations stop.
struct StopLog : CAAnimationDelegate {
    // Held by reference, so the vector has to outlive the delegate and the animation that reports
    // to it, including reports made while a layer is being destroyed.
    std::vector<std::pair<std::string, bool>>& log;
    std::string name;
    StopLog(std::vector<std::pair<std::string, bool>>& l, std::string n) : log(l), name(std::move(n)) {}
    void animationDidStop(CAAnimation&, bool finished) override { log.emplace_back(name, finished); }
};

// --- Timing curves -----------------------------------------------------------------------------------------

struct CurveCase {
    std::string name;
    double x1, y1, x2, y2;
};

// The point of the cubic Bezier (0,0) (x1,y1) (x2,y2) (1,1) at parameter t by de Casteljau's construction.
std::pair<double, double> deCasteljau(const CurveCase& c, double t)
{
    auto lerp = [](double a, double b, double u) { return a + (b - a) * u; };
    const double px[4] = {0, c.x1, c.x2, 1}, py[4] = {0, c.y1, c.y2, 1};
    double x[4], y[4];
    for (int i = 0; i < 4; ++i)
        x[i] = px[i], y[i] = py[i];
    // Each level blends neighbouring points and leaves one fewer, until a single point remains.
    // Working in place is fine because x[i] is overwritten before x[i + 1] is, so each blend still
    // reads the previous level. For ease-in-ease-out at t = 0.5, x goes 0, 0.42, 0.58, 1 to 0.21,
    // 0.5, 0.79, then 0.355, 0.645, then 0.5.
    for (int level = 3; level > 0; --level)
        for (int i = 0; i < level; ++i)
            x[i] = lerp(x[i], x[i + 1], t), y[i] = lerp(y[i], y[i + 1], t);
    return {x[0], y[0]};
}

class TimingCurve : public Animation, public ::testing::WithParamInterface<CurveCase>
{
};

TEST_P(TimingCurve, ValuesMatchTheBezierCurveAtSampledParameters)
{
    const auto& c = GetParam();
    // The case's name is also the name the timing function is looked up by, so the control points
    // listed in the case must be the ones that belong to that name.
    const auto function = CAMediaTimingFunction::functionWithName(c.name);
    // Samples are taken along the curve parameter t, not along x. That gives the exact x and y of
    // a point without solving the curve, and the function under test has to do the solving to get
    // from x back to y.
    for (int i = 0; i <= 40; ++i) {
        const auto [x, y] = deCasteljau(c, i / 40.0);
        EXPECT_NEAR(function->valueAtFraction(x), y, 1e-6) << "t " << i / 40.0;
    }
    // Fractions outside 0 to 1 are clamped to the ends of the curve, and the result is exactly 0
    // or 1.
    EXPECT_EQ(function->valueAtFraction(-1), 0);
    EXPECT_EQ(function->valueAtFraction(2), 1);
}

TEST_P(TimingCurve, LayerAnimationShowsTheCurveOnEveryFrame)
{
    const auto& c = GetParam();
    auto root = CALayer::layer();
    auto layer = CALayer::layer();
    root->addSublayer(layer);
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(0.0);
    fade->setToValue(1.0);
    fade->setDuration(0.5);
    fade->setTimingFunction(CAMediaTimingFunction::functionWithName(c.name));
    layer->addAnimation(*fade, "fade");
    const double start = AnimationClock::shared().now();
    // Stops at frame 29, since frame 30 falls at 0.5 s, the end of the animation, where the
    // presentation layer goes away and there is nothing left to compare.
    for (int frame = 1; frame < 30; ++frame) {
        advance(kFrame);
        const double fraction = (AnimationClock::shared().now() - start) / 0.5;
        // The curve parameter whose x is the elapsed fraction, by bisection on the independent evaluation.
        double lo = 0, hi = 1;
        // Bisection works because x never falls as t grows when both control x values lie between
        // 0 and 1. Sixty halvings of the unit interval take the error far below the 1e-5
        // tolerance.
        for (int i = 0; i < 60; ++i)
            (deCasteljau(c, (lo + hi) / 2).first < fraction ? lo : hi) = (lo + hi) / 2;
        ASSERT_NE(layer->presentationLayer(), nullptr) << "frame " << frame;
        EXPECT_NEAR(shownOpacity(*layer), deCasteljau(c, lo).second, 1e-5) << "frame " << frame;
    }
    // Frame 29 leaves about 0.017 s to run, so this step goes past the end and the layer must drop
    // both the animation and its key.
    advance(0.05);
    EXPECT_EQ(layer->presentationLayer(), nullptr) << "the model is shown again after the end";
    EXPECT_TRUE(layer->animationKeys().empty());
}

INSTANTIATE_TEST_SUITE_P(Curves, TimingCurve,
                         ::testing::Values(CurveCase{kCAMediaTimingFunctionLinear, 0, 0, 1, 1},
                                           CurveCase{kCAMediaTimingFunctionEaseIn, 0.42, 0, 1, 1},
                                           CurveCase{kCAMediaTimingFunctionEaseOut, 0, 0, 0.58, 1},
                                           CurveCase{kCAMediaTimingFunctionEaseInEaseOut, 0.42, 0, 0.58, 1},
                                           CurveCase{kCAMediaTimingFunctionDefault, 0.25, 0.1, 0.25, 1}),
                         testsupport::byName);

TEST_F(Animation, ViewCurveOptionsPickTheirCurves)
{
    struct Option {
        unsigned options;
        std::string curve;
    };
    for (const auto& o : {Option{UIViewAnimationOptionCurveEaseInOut, kCAMediaTimingFunctionEaseInEaseOut},
                          Option{UIViewAnimationOptionCurveEaseIn, kCAMediaTimingFunctionEaseIn},
                          Option{UIViewAnimationOptionCurveEaseOut, kCAMediaTimingFunctionEaseOut},
                          Option{UIViewAnimationOptionCurveLinear, kCAMediaTimingFunctionLinear}}) {
        auto view = UIView::create(CGRectMake(0, 0, 10, 10));
        view->setAlpha(0);
        UIView::animateWithDuration(1.0, 0, o.options, [&] { view->setAlpha(1); });
        EXPECT_EQ(view->alpha(), 1) << "the model changes at once";
        // At 0.3 the four curves give different values. Halfway would not do, because the linear
        // and the ease-in-ease-out curve both pass through 0.5 there.
        advance(0.3);
        EXPECT_NEAR(shownOpacity(view->layer()), CAMediaTimingFunction::functionWithName(o.curve)->valueAtFraction(0.3),
                    1e-5)
            << o.curve;
        view->layer().removeAllAnimations();
    }
}

// --- Springs ---------------------------------------------------------------------------------------------

struct SpringCase {
    std::string name;
    // The duration is in seconds, and the damping is the ratio to critical, where 1 means no
    // overshoot. The velocity is in whole distances per second, so 0.2 over the 1000 points moved
    // here is 200 points a second.
    double duration, damping, velocity;
};

class Spring : public Animation, public ::testing::WithParamInterface<SpringCase>
{
};

TEST_P(Spring, FollowsTheDampedSpringAndSettlesByTheDuration)
{
    const auto& s = GetParam();
    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    view->setCenter({0, 0});
    bool done = false, finishedFlag = false;
    UIView::animateWithDuration(
        s.duration, 0, s.damping, s.velocity, 0,
        [&] {
            // The move starts at 0 and covers 1000 points, so the shown x divided by 1000 is the
            // progress that the integrated spring gives as x.
            view->setCenter({1000, 0});
        },
        [&](bool finished) { done = true, finishedFlag = finished; });

    // Independent truth: x'' = -w^2 (x - 1) - 2 z w x', x(0) = 0, x'(0) = velocity, integrated with RK4, where
    // the natural frequency w makes the bound e^(-y) (1 + y), y = z w t, of the distance left a thousandth at the
    // end of the duration (y found by bisection).
    double lo = 1, hi = 20;
    // The bound falls steadily from about 0.74 at y = 1 to almost nothing at 20, so the bisection
    // closes in on the one crossing, near y = 9.23. With damping 1 and a duration of 0.35 s this
    // makes w about 26.4 per second.
    for (int i = 0; i < 100; ++i)
        (std::exp(-(lo + hi) / 2) * (1 + (lo + hi) / 2) > 1e-3 ? lo : hi) = (lo + hi) / 2;
    const double z = s.damping, w = lo / (z * s.duration);
    double x = 0, v = s.velocity, t = 0;
    auto accel = [&](double px, double pv) { return -w * w * (px - 1) - 2 * z * w * pv; };
    double highest = 0;
    bool monotonic = true;
    double previous = 0;
    const double start = AnimationClock::shared().now();
    while (true) {
        advance(kFrame);
        const double now = AnimationClock::shared().now() - start;
        // Leaves before comparing at the end time, because the animation may be over by then and
        // the spring is still a thousandth or so short of its target. The small allowance absorbs
        // rounding in the summed frame times.
        if (now >= s.duration - 1e-9)
            break;
        // The integration carries on from the previous frame in steps of 0.0001 s, keeping x, v
        // and t between frames. A frame is not a whole number of such steps, so x can trail the
        // clock by less than one step, which the 2e-3 tolerance covers.
        for (const double h = 1e-4; t + h <= now + 1e-12; t += h) {
            const double k1x = v, k1v = accel(x, v);
            const double k2x = v + h / 2 * k1v, k2v = accel(x + h / 2 * k1x, v + h / 2 * k1v);
            const double k3x = v + h / 2 * k2v, k3v = accel(x + h / 2 * k2x, v + h / 2 * k2v);
            const double k4x = v + h * k3v, k4v = accel(x + h * k3x, v + h * k3v);
            x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
            v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
        }
        const double shown = shownPosition(view->layer()).x / 1000.0;
        EXPECT_NEAR(shown, x, 2e-3) << "at " << now << " s";
        highest = std::max(highest, shown);
        // The slack of 1e-12 keeps rounding noise near the target, where the values hardly change,
        // from counting as a swing back.
        monotonic = monotonic && shown >= previous - 1e-12;
        previous = shown;
        if (now >= 0.9 * s.duration) {
            EXPECT_NEAR(shown, 1.0, 0.01) << "settled near the end, at " << now << " s";
        }
    }
    // Both branches are needed: a spring that always crept up to its target would pass the
    // critically damped case, and one that always overshot would pass the others.
    if (s.damping >= 1) {
        EXPECT_TRUE(monotonic) << "critically damped: no swing back";
        EXPECT_LE(highest, 1.0) << "critically damped: no overshoot";
    } else
        EXPECT_GT(highest, 1.0) << "underdamped: overshoots";
    // The durations are all whole numbers of frames, so the loop may stop a rounding error short
    // of the end. Two more frames carry the clock clearly past it and let the completion run.
    advance(2 * kFrame);
    EXPECT_TRUE(done);
    EXPECT_TRUE(finishedFlag);
    EXPECT_EQ(view->layer().presentationLayer(), nullptr);
    EXPECT_EQ(view->center(), (CGPoint{1000, 0}));
}

INSTANTIATE_TEST_SUITE_P(ScreenSprings, Spring,
                         ::testing::Values(SpringCase{"d035_r10", 0.35, 1.0, 0}, SpringCase{"d040_r07", 0.4, 0.7, 0},
                                           SpringCase{"d060_r09_v02", 0.6, 0.9, 0.2},
                                           SpringCase{"d070_r07", 0.7, 0.7, 0}),
                         testsupport::byName);

TEST_F(Animation, SpringOvershootGrowsAsTheDampingRatioFalls)
{
    auto peak = [](double ratio) {
        auto spring = CASpringAnimation::animationWithKeyPath("position");
        spring->setDuration(0.7);
        spring->setDampingRatio(ratio);
        double best = 0;
        // Reads the spring directly at millisecond steps, with no layer or clock involved. The
        // height of the peak depends on the damping ratio alone, so the duration just has to be
        // long enough to contain the first peak.
        for (double t = 0; t <= 0.7; t += 0.001)
            best = std::max(best, spring->progressAtTime(t));
        return best;
    };
    // A damped oscillator's first peak overshoots by exp(-z pi / sqrt(1 - z^2)).
    EXPECT_NEAR(peak(0.7) - 1, std::exp(-0.7 * M_PI / std::sqrt(1 - 0.49)), 1e-3);
    // The formula holds for a spring that starts at rest. It gives an overshoot of about 0.046 for
    // a ratio of 0.7 and about 0.163 for 0.5.
    EXPECT_NEAR(peak(0.5) - 1, std::exp(-0.5 * M_PI / std::sqrt(1 - 0.25)), 1e-3);
    EXPECT_LE(peak(1.0), 1.0);
}

// --- Completion and interruption ---------------------------------------------------------------------------

TEST_F(Animation, InterruptedAnimationCompletesUnfinishedBeforeTheLaterOne)
{
    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    std::vector<std::pair<std::string, bool>> log;
    UIView::animateWithDuration(
        1.0, [&] { view->setAlpha(0); }, [&](bool f) { log.emplace_back("first", f); });
    advance(0.3);
    EXPECT_TRUE(log.empty());
    // The opacity is already animating, so this replaces the running animation. The first
    // completion is called with false inside this call, before it returns and without the clock
    // moving.
    UIView::animateWithDuration(
        1.0, [&] { view->setAlpha(1); }, [&](bool f) { log.emplace_back("second", f); });
    ASSERT_EQ(log.size(), 1u) << "the interrupted animation completes when the later one replaces it";
    EXPECT_EQ(log[0], (std::pair<std::string, bool>{"first", false}));
    // The clock is now 1.2 s past the first start, beyond the time the first animation would have
    // ended, and the log must not have gained a second entry for it. The later animation still has
    // 0.1 s to go.
    advance(0.9);
    EXPECT_EQ(log.size(), 1u);
    advance(0.2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], (std::pair<std::string, bool>{"second", true}));
}

TEST_F(Animation, BlockCompletesOnceAfterItsLastAnimationAndReportsAnyInterruption)
{
    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    std::vector<bool> completions;
    UIView::animateWithDuration(
        1.0,
        [&] {
            // The second alpha change replaces the animation of the first under the same key. That
            // replacement inside the block must not complete the block, and the model ends at 0.2.
            view->setAlpha(0.5), view->setCenter({50, 50}), view->setAlpha(0.2);
        },
        [&](bool f) { completions.push_back(f); });
    EXPECT_EQ(view->layer().animationKeys().size(), 2u) << "two properties, one animation each";
    EXPECT_NEAR(view->alpha(), 0.2, 1e-6);
    advance(0.2);
    // Only the position is interrupted: the block still waits for its opacity animation.
    UIView::animateWithDuration(0.1, [&] { view->setCenter({0, 0}); });
    EXPECT_TRUE(completions.empty());
    // At 0.7 s the animation that took over the position has ended, but the block's own opacity
    // animation runs until 1.0 s, so its completion stays pending.
    advance(0.5);
    EXPECT_TRUE(completions.empty());
    advance(0.4);
    ASSERT_EQ(completions.size(), 1u);
    // The opacity ran to its end, yet the result is false because the position was cut short. One
    // interrupted animation is enough to mark the whole block unfinished.
    EXPECT_FALSE(completions[0]);
    advance(1.0);
    EXPECT_EQ(completions.size(), 1u);
}

TEST_F(Animation, BlockWithoutChangesCompletesOnTheNextFrameNotInsideTheCall)
{
    int calls = 0;
    bool finishedFlag = false;
    // With nothing to animate, the 0.5 s duration plays no part: the completion comes with the
    // first frame. Code that starts a block can thus rely on its completion not running before the
    // call returns.
    UIView::animateWithDuration(
        0.5, [] {}, [&](bool f) { ++calls, finishedFlag = f; });
    EXPECT_EQ(calls, 0);
    advance(kFrame);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(finishedFlag);
    advance(1.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(Animation, DisabledAnimationsApplyAtOnceAndCompleteBeforeReturning)
{
    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    UIView::setAnimationsEnabled(false);
    std::vector<bool> completions;
    UIView::animateWithDuration(
        1.0, [&] { view->setAlpha(0.25); }, [&](bool f) { completions.push_back(f); });
    // The clock has not moved since the call, so the completion must have run inside it. It
    // reports true, because a change applied at once counts as finished.
    ASSERT_EQ(completions, std::vector<bool>{true});
    EXPECT_TRUE(view->layer().animationKeys().empty());
    EXPECT_EQ(view->layer().presentationLayer(), nullptr);
    UIView::setAnimationsEnabled(true);
    // The block started inside is applied at once like any other change, although it asks for a
    // full second. Afterwards the switch must be back on, which the last check of this test
    // covers.
    UIView::performWithoutAnimation([&] { UIView::animateWithDuration(1.0, [&] { view->setAlpha(1); }); });
    EXPECT_TRUE(view->layer().animationKeys().empty());
    EXPECT_TRUE(UIView::areAnimationsEnabled());
}

TEST_F(Animation, ViewLayersChangeAtOnceOutsideAnimationBlocks)
{
    auto root = UIView::create(CGRectMake(0, 0, 100, 100));
    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    // Being in a tree matters here: a standalone layer would start an implicit animation for such
    // changes once it has a parent, while a layer that belongs to a view must not.
    root->addSubview(view);
    view->setAlpha(0.5);
    view->setFrame(CGRectMake(5, 5, 20, 20));
    view->setBackgroundColor(UIColor::redColor());
    EXPECT_TRUE(view->layer().animationKeys().empty());
}

struct PropertyCase {
    std::string name;
    std::function<void(UIView&)> change;
    // The key names the layer's property, which can differ from the view's: alpha is stored as
    // opacity, and both frame and center move the position.
    std::string key;
    // The value expected on screen after half of a linear animation, midway between the view's
    // starting value and the one that the change sets.
    CALayer::Value halfway;
};

class AnimatableProperty : public Animation, public ::testing::WithParamInterface<PropertyCase>
{
};

TEST_P(AnimatableProperty, ShowsTheHalfwayValueHalfwayThroughALinearAnimation)
{
    auto view = UIView::create(CGRectMake(0, 0, 20, 20));
    view->setBackgroundColor(UIColor::blackColor());
    const auto before = view->layer().valueForKey(GetParam().key);
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] { GetParam().change(*view); });
    const auto after = view->layer().valueForKey(GetParam().key);
    EXPECT_NE(before, after) << "the model holds the new value at once";
    advance(0.5);
    const auto shown = view->layer().presentationLayer();
    ASSERT_NE(shown, nullptr);
    const auto value = shown->valueForKey(GetParam().key);
    ASSERT_TRUE(value.has_value());
    // Colours and numbers are compared with a tolerance, as blending can leave rounding in them.
    // Points, rectangles and transforms go through their own equality.
    if (const auto* c = std::get_if<UIColor>(&*value)) {
        const auto& want = std::get<UIColor>(GetParam().halfway);
        EXPECT_NEAR(c->red(), want.red(), 1e-6);
        EXPECT_NEAR(c->green(), want.green(), 1e-6);
        EXPECT_NEAR(c->blue(), want.blue(), 1e-6);
        EXPECT_NEAR(c->alpha(), want.alpha(), 1e-6);
    } else if (const auto* d = std::get_if<double>(&*value))
        EXPECT_NEAR(*d, std::get<double>(GetParam().halfway), 1e-6);
    else
        EXPECT_EQ(*value, GetParam().halfway);
    advance(0.6);
    EXPECT_EQ(view->layer().presentationLayer(), nullptr);
    EXPECT_EQ(view->layer().valueForKey(GetParam().key), after);
}

// Each case starts from a black 20 by 20 view at the origin, with its center at (10, 10). The
// frame case moves the center to (60, 10), so halfway it is at (35, 10). The bounds case takes the
// origin from 0 to 10 and the width from 20 to 60, giving 5 and 40. A scale of (3, 2) starts from
// (1, 1) and passes (2, 1.5).
INSTANTIATE_TEST_SUITE_P(
    ViewProperties, AnimatableProperty,
    ::testing::Values(PropertyCase{"frame", [](UIView& v) { v.setFrame(CGRectMake(40, 0, 40, 20)); }, "position",
                                   CGPoint{35, 10}},
                      PropertyCase{"bounds", [](UIView& v) { v.setBounds(CGRectMake(10, 0, 60, 20)); }, "bounds",
                                   CGRectMake(5, 0, 40, 20)},
                      PropertyCase{"center",
                                   [](UIView& v) {
                                       v.setCenter({110, 50});
                                   },
                                   "position", CGPoint{60, 30}},
                      PropertyCase{"transform", [](UIView& v) { v.setTransform(CGAffineTransformMakeScale(3, 2)); },
                                   "transform", CGAffineTransformMakeScale(2, 1.5)},
                      PropertyCase{"alpha", [](UIView& v) { v.setAlpha(0.2); }, "opacity", 0.6},
                      PropertyCase{"backgroundColor", [](UIView& v) { v.setBackgroundColor(UIColor::whiteColor()); },
                                   "backgroundColor", UIColor(0.5, 0.5, 0.5, 1)}),
    testsupport::byName);

struct StartCase {
    std::string name;
    unsigned options;
    double firstFrameX;
};

class BeginFromCurrentState : public Animation, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(BeginFromCurrentState, SecondAnimationStartsFromTheShownOrTheModelValue)
{
    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    view->setCenter({0, 0});
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] { view->setCenter({100, 0}); });
    advance(0.5);
    EXPECT_NEAR(shownPosition(view->layer()).x, 50, 1e-6);
    // At this moment the screen shows 50 while the model already holds 100. The option under test
    // decides which of the two the new animation starts from.
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear | GetParam().options, [&] {
        view->setCenter({200, 0});
    });
    advance(kFrame);
    EXPECT_NEAR(shownPosition(view->layer()).x, GetParam().firstFrameX, 1e-6);
}

// From the shown value there are 150 points left to cover in 60 frames, so the first frame is at
// 52.5. From the model value there are 100, so it is at about 101.67, and the view jumps from 50
// to get there.
INSTANTIATE_TEST_SUITE_P(Options, BeginFromCurrentState,
                         ::testing::Values(StartCase{"FromShownValue", UIViewAnimationOptionBeginFromCurrentState,
                                                     50 + 150.0 / 60},
                                           StartCase{"FromModelValue", 0, 100 + 100.0 / 60}),
                         testsupport::byName);

TEST_F(Animation, DelayShowsTheStartValueThenRunsAndCompletesAfterDelayAndDuration)
{
    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    view->setAlpha(0);
    bool done = false;
    // The first number is the duration and the second the delay, so the change runs from 0.5 s to
    // 1.0 s. The checks fall at 0.25 s, inside the delay, at 0.75 s, halfway through the run, and
    // at 1.05 s, after the end.
    UIView::animateWithDuration(
        0.5, 0.5, UIViewAnimationOptionCurveLinear, [&] { view->setAlpha(1); }, [&](bool) { done = true; });
    advance(0.25);
    EXPECT_EQ(shownOpacity(view->layer()), 0) << "the old value stays on screen during the delay";
    advance(0.5);
    EXPECT_NEAR(shownOpacity(view->layer()), 0.5, 1e-5);
    EXPECT_FALSE(done);
    advance(0.3);
    EXPECT_TRUE(done);
}

TEST_F(Animation, RemovedViewCompletesUnfinishedWithItsSubviews)
{
    auto root = UIView::create(CGRectMake(0, 0, 100, 100));
    auto view = UIView::create(CGRectMake(0, 0, 50, 50));
    auto inner = UIView::create(CGRectMake(0, 0, 10, 10));
    root->addSubview(view);
    view->addSubview(inner);
    std::vector<std::pair<std::string, bool>> log;
    UIView::animateWithDuration(
        1.0, [&] { view->setAlpha(0); }, [&](bool f) { log.emplace_back("view", f); });
    UIView::animateWithDuration(
        1.0,
        [&] {
            inner->setCenter({40, 40});
        },
        [&](bool f) { log.emplace_back("inner", f); });
    advance(0.2);
    // Removal ends the animations of the whole subtree before it returns, the view's own first and
    // then those of its subviews. Each completion gets false.
    view->removeFromSuperview();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], (std::pair<std::string, bool>{"view", false}));
    EXPECT_EQ(log[1], (std::pair<std::string, bool>{"inner", false}));
    EXPECT_EQ(view->layer().presentationLayer(), nullptr);
    EXPECT_EQ(AnimationClock::shared().callbackCount(), 0u) << "nothing left running on the clock";
    // Goes past the time both animations would have ended, to show that neither completion is
    // called a second time.
    advance(2.0);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(Animation, ViewMovedToAnotherSuperviewKeepsAnimating)
{
    auto a = UIView::create(CGRectMake(0, 0, 100, 100));
    auto b = UIView::create(CGRectMake(0, 0, 100, 100));
    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    a->addSubview(view);
    std::vector<bool> completions;
    UIView::animateWithDuration(
        0.5, [&] { view->setAlpha(0); }, [&](bool f) { completions.push_back(f); });
    advance(0.1);
    // Adding the view straight to another parent does not count as removal, unlike
    // removeFromSuperview. The animation keeps its timing and completes with true after 0.5 s in
    // all.
    b->addSubview(view);
    EXPECT_TRUE(completions.empty());
    advance(0.5);
    EXPECT_EQ(completions, std::vector<bool>{true});
}

TEST_F(Animation, AnimatedViewTakesTouchesOnlyWhenAllowed)
{
    auto root = UIView::create(CGRectMake(0, 0, 100, 100));
    auto view = UIView::create(CGRectMake(0, 0, 50, 50));
    root->addSubview(view);
    UIView::animateWithDuration(1.0, [&] { view->setAlpha(0.9); });
    // The point lies inside both views. While the subview animates without the option, hit testing
    // passes over it and the parent takes the touch.
    EXPECT_EQ(root->hitTest({10, 10}, nullptr), root.get());
    // This replaces the running opacity animation with one that allows touches, so the same point
    // finds the subview again even though it is still animating.
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionAllowUserInteraction, [&] { view->setAlpha(0.8); });
    EXPECT_EQ(root->hitTest({10, 10}, nullptr), view.get());
    advance(1.1);
    EXPECT_EQ(root->hitTest({10, 10}, nullptr), view.get());
}

// --- Layer animations -----------------------------------------------------------------------------------

// A layer drawing a bar whose length is its own "value" property (as the volume slider's value layer does).
class ValueLayer : public CALayer
{
public:
    double value = 0;
    // Optional record of the values drawn, not owned by the layer. It is null unless a test sets
    // it, and the vector must stay alive for as long as the layer or a copy of it may draw.
    std::vector<double>* drawn = nullptr;

    void drawInContext(CGContext& c) override
    {
        if (drawn)
            drawn->push_back(value);
        c.setFillColor(UIColor::redColor());
        c.fillRect(CGRectMake(0, 0, bounds().size.width * value, bounds().size.height));
    }
    // Makes the custom property readable by key, so that animations and tests can reach it like a
    // built-in one. Other keys go to the base class.
    std::optional<Value> valueForKey(const std::string& key) const override
    {
        return key == "value" ? std::optional<Value>(value) : CALayer::valueForKey(key);
    }
    bool setValueForKey(const std::string& key, const Value& v) override
    {
        if (key != "value")
            return CALayer::setValueForKey(key, v);
        const auto* d = std::get_if<double>(&v);
        // A value of another type is refused and leaves the property as it was, and the caller
        // learns of it from the false result.
        if (!d)
            return false;
        value = *d;
        setNeedsDisplay();
        return true;
    }
    // Tells the layer machinery that a change of this key alters the drawn content. The bar's
    // length exists only in what drawInContext paints, so without a redraw the animated value
    // would not show.
    bool needsDisplayForKey(const std::string& key) const override
    {
        return key == "value" || CALayer::needsDisplayForKey(key);
    }
    // The presentation copy has to be of this class too. A plain CALayer would know nothing of the
    // property and could not draw the bar.
    std::shared_ptr<CALayer> newLayerOfSameClass() const override { return std::make_shared<ValueLayer>(); }
    void initWithLayer(const CALayer& other) override
    {
        CALayer::initWithLayer(other);
        // The recorder pointer is copied along with the value, so drawing done by the presentation
        // copy lands in the same vector as drawing done by the model layer.
        if (const auto* o = dynamic_cast<const ValueLayer*>(&other))
            value = o->value, drawn = o->drawn;
    }
};

// Builds a move of 0.2 s, twelve frames, without a delegate. It sets nothing on the model, so the
// caller assigns the final value to the layer itself.
std::shared_ptr<CABasicAnimation> valueMove(double from, double to)
{
    auto move = CABasicAnimation::animationWithKeyPath("value");
    move->setFromValue(from);
    move->setToValue(to);
    move->setDuration(0.2);
    move->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    return move;
}

TEST_F(Animation, LayerAnimationUnderAKeyIsReplacedByTheNextAndCanBeRemoved)
{
    auto layer = std::make_shared<ValueLayer>();
    std::vector<std::pair<std::string, bool>> log;
    auto first = valueMove(0, 0.5);
    first->setDelegate(std::make_shared<StopLog>(log, "first"));
    // An added animation affects what is shown and not the model, so the value is set by hand. The
    // last check of the test relies on it staying 0.5 through all three animations.
    layer->value = 0.5;
    layer->addAnimation(*first, "valueMove");
    first->setToValue(0.9); // the layer runs its own copy
    advance(0.1);
    EXPECT_GT(std::get<double>(*layer->presentationLayer()->valueForKey("value")), 0.0);
    EXPECT_LT(std::get<double>(*layer->presentationLayer()->valueForKey("value")), 0.5);

    auto second = valueMove(0.25, 0.8);
    second->setDelegate(std::make_shared<StopLog>(log, "second"));
    // Using the same key again stops the first animation at once, with false, before this call
    // returns. Its place under the key goes to the second, recognised below by its target of 0.8.
    layer->addAnimation(*second, "valueMove");
    EXPECT_EQ(log, (std::vector<std::pair<std::string, bool>>{{"first", false}}));
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"valueMove"});
    const auto running = std::dynamic_pointer_cast<CABasicAnimation>(layer->animationForKey("valueMove"));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(std::get<double>(*running->toValue()), 0.8);

    auto third = valueMove(0, 1);
    third->setDelegate(std::make_shared<StopLog>(log, "third"));
    // Both animations drive the same property, but replacement goes by key, so under a different
    // key this one runs beside the second and neither is stopped.
    layer->addAnimation(*third, "other");
    advance(kFrame);
    layer->removeAnimationForKey("valueMove");
    EXPECT_EQ(log.back(), (std::pair<std::string, bool>{"second", false}));
    EXPECT_NE(layer->presentationLayer(), nullptr) << "the other animation still runs";
    layer->removeAllAnimations();
    EXPECT_EQ(log.back(), (std::pair<std::string, bool>{"third", false}));
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(layer->presentationLayer(), nullptr);
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(layer->animationForKey("valueMove"), nullptr);
    layer->removeAnimationForKey("nothing"); // unknown keys are ignored
    EXPECT_EQ(layer->value, 0.5) << "the model keeps its value throughout";
}

TEST_F(Animation, LayerDestroyedMidAnimationStillTellsItsDelegate)
{
    // Declared outside the inner scope, because the delegate writes to it while the layer is being
    // destroyed at the end of that scope.
    std::vector<std::pair<std::string, bool>> log;
    {
        auto layer = std::make_shared<ValueLayer>();
        auto move = valueMove(0, 1);
        move->setDelegate(std::make_shared<StopLog>(log, "move"));
        layer->addAnimation(*move, "valueMove");
        advance(kFrame);
    }
    EXPECT_EQ(log, (std::vector<std::pair<std::string, bool>>{{"move", false}}));
    EXPECT_EQ(AnimationClock::shared().callbackCount(), 0u);
    advance(1.0);
    EXPECT_EQ(log.size(), 1u);
}

// The window repaints only where a change can show, from the layer it is told of: on every frame that is the
// animated layer itself, in its tree, never the presentation copy being filled in (which belongs to no tree).
TEST_F(Animation, TheLayerChangeCallbackNamesTheAnimatedLayerNeverItsPresentationCopy)
{
    auto view = UIView::create(CGRectMake(0, 0, 100, 10));
    auto bar = std::make_shared<ValueLayer>();
    bar->setFrame(view->bounds());
    view->layer().addSublayer(bar);
    bar->value = 0.8;
    bar->addAnimation(*valueMove(0.2, 0.8), "valueMove");
    std::vector<const CALayer*> told;
    // The callback is global and captures a local vector, so it is cleared before the checks
    // below, one of which can leave the test early.
    CALayer::setLayerChangeCallback([&](const CALayer& layer, CALayerChange) { told.push_back(&layer); });
    advance(kFrame * 3);
    CALayer::setLayerChangeCallback(nullptr);
    ASSERT_FALSE(told.empty()) << "every frame asks for a repaint";
    for (const CALayer* layer : told)
        EXPECT_EQ(layer, bar.get());
}

TEST_F(Animation, CustomPropertyIsRedrawnWithEachFramesValue)
{
    auto view = UIView::create(CGRectMake(0, 0, 100, 10));
    auto bar = std::make_shared<ValueLayer>();
    std::vector<double> drawn;
    bar->drawn = &drawn;
    bar->setFrame(view->bounds());
    view->layer().addSublayer(bar);
    bar->value = 0.8; // the model holds the final value at once
    bar->addAnimation(*valueMove(0.2, 0.8), "valueMove");
    int changes = 0;
    CALayer::setChangeCallback([&] { ++changes; });
    int frames = 0;
    std::vector<double> perFrame;
    // The frame count lets the body run at least once, whether or not a presentation layer exists
    // before the first frame. After that the loop ends when the animation does.
    while (bar->presentationLayer() || frames == 0) {
        const int before = changes;
        advance(kFrame);
        ++frames;
        EXPECT_GT(changes, before) << "every frame asks for a repaint";
        // Emptied before each render, so the size check below proves that one render draws the bar
        // exactly once, from a single layer.
        drawn.clear();
        ViewSnapshot::render(*view, 1);
        ASSERT_EQ(drawn.size(), 1u);
        perFrame.push_back(drawn[0]);
        // Stops the test if the animation never ends, which would otherwise keep the loop going
        // forever. The 0.2 s move needs about twelve frames.
        ASSERT_LT(frames, 30);
    }
    CALayer::setChangeCallback(nullptr);
    ASSERT_GE(perFrame.size(), 11u);
    // The last entry is left out, since it is drawn from the model after the animation has ended.
    // All the earlier ones must rise strictly, which shows that no frame reused an old drawing.
    for (size_t i = 1; i + 1 < perFrame.size(); ++i)
        EXPECT_GT(perFrame[i], perFrame[i - 1]) << "frame " << i;
    EXPECT_EQ(perFrame.back(), 0.8) << "after the end the model value is drawn";
}

TEST_F(Animation, SnapshotMidAnimationShowsThePresentationValues)
{
    auto root = UIView::create(CGRectMake(0, 0, 100, 20));
    auto block = UIView::create(CGRectMake(0, 0, 10, 10));
    block->setBackgroundColor(UIColor::redColor());
    root->addSubview(block);
    UIView::animateWithDuration(1.0, 0, UIViewAnimationOptionCurveLinear, [&] {
        block->setFrame(CGRectMake(80, 0, 10, 10));
        block->setBackgroundColor(UIColor::blueColor());
    });
    // Halfway, the block has gone from x = 0 to 40 and covers 40 to 50, so the pixel at 45 is
    // inside it and those at 5 and 85 are not. Red to blue passes through half of each.
    advance(0.5);
    const auto image = ViewSnapshot::render(*root, 1);
    const auto mid = ViewSnapshot::pixelAt(image, 1, {45, 5});
    EXPECT_NEAR(mid.getFloatRed(), 0.5, 0.02);
    EXPECT_NEAR(mid.getFloatBlue(), 0.5, 0.02);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {5, 5}).getAlpha(), 0) << "no longer at the start";
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {85, 5}).getAlpha(), 0) << "not yet at the end";
    advance(0.6);
    const auto after = ViewSnapshot::render(*root, 1);
    EXPECT_EQ(ViewSnapshot::pixelAt(after, 1, {85, 5}), juce::Colours::blue);
}

// --- Transactions and implicit animations -----------------------------------------------------------------

TEST_F(Animation, StandaloneLayersAnimateImplicitlyUnlessATransactionDisablesActions)
{
    auto root = CALayer::layer();
    auto layer = CALayer::layer();
    layer->setOpacity(1); // not in a tree yet: no animation
    EXPECT_TRUE(layer->animationKeys().empty());
    root->addSublayer(layer);

    // The layer now has a parent, so a plain property change starts an animation on its own,
    // stored under the property's name.
    layer->setOpacity(0);
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"opacity"});
    EXPECT_EQ(layer->opacity(), 0) << "the model changes at once";
    advance(0.125);
    EXPECT_GT(shownOpacity(*layer), 0.0);
    EXPECT_LT(shownOpacity(*layer), 1.0);
    advance(0.15);
    EXPECT_TRUE(layer->animationKeys().empty()) << "over after the default 0.25 s";

    CATransaction::begin();
    CATransaction::setDisableActions(true);
    layer->setOpacity(1);
    CATransaction::begin(); // a nested transaction keeps the outer setting
    layer->setPosition({5, 5});
    CATransaction::commit();
    // Comes after the inner commit, to show that closing the nested transaction leaves the outer
    // setting in force until the outer one is committed too.
    layer->setBackgroundColor(UIColor::redColor());
    CATransaction::commit();
    EXPECT_TRUE(layer->animationKeys().empty());
    EXPECT_EQ(layer->presentationLayer(), nullptr);
    EXPECT_EQ(layer->opacity(), 1);

    CATransaction::begin();
    // The implicit animation takes its duration from the transaction open at the time of the
    // change. Once that is committed, the default of 0.25 s applies again, as the last check
    // shows.
    CATransaction::setAnimationDuration(1.0);
    layer->setCornerRadius(4);
    CATransaction::commit();
    ASSERT_NE(layer->animationForKey("cornerRadius"), nullptr);
    EXPECT_DOUBLE_EQ(layer->animationForKey("cornerRadius")->duration(), 1.0);
    EXPECT_FALSE(CATransaction::disableActions());
    CATransaction::commit(); // none open: harmless
    EXPECT_DOUBLE_EQ(CATransaction::animationDuration(), 0.25);
}

TEST_F(Animation, NoFrameCallbackStaysRegisteredWhenAnimationsEnd)
{
    auto view = UIView::create(CGRectMake(0, 0, 10, 10));
    UIView::animateWithDuration(0.2, [&] { view->setAlpha(0); });
    // The running animation accounts for the one callback. When it ends the count returns to zero,
    // so an idle screen costs no frame work.
    EXPECT_EQ(AnimationClock::shared().callbackCount(), 1u);
    advance(0.3);
    EXPECT_EQ(AnimationClock::shared().callbackCount(), 0u);
}

} // namespace

namespace
{

TEST(UIActivityIndicatorViewClock, SpinsTwelveStepsASecondOnTheAnimationClockOnlyWhileAnimating)
{
    auto& clock = platform::ui::AnimationClock::shared();
    clock.setManual(true, 50.0);
    auto spinner = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleGray);
    spinner->startAnimating();
    EXPECT_EQ(clock.callbackCount(), 1u);
    // Half a second at twelve steps a second is six steps. The extra nanosecond keeps rounding in
    // the summed frame times from leaving the spinner just short of the sixth.
    clock.advance(0.5 + 1e-9);
    EXPECT_EQ(spinner->phase(), 6);
    // Twelve more steps make eighteen in all, and the phase wraps at twelve, which brings it back
    // to 6.
    clock.advance(1.0);
    EXPECT_EQ(spinner->phase(), 6) << "a full turn later the same spoke leads";
    spinner->stopAnimating();
    EXPECT_EQ(clock.callbackCount(), 0u);
    // After stopping, the phase keeps its last value while time goes on, because no callback is
    // registered to move it.
    clock.advance(0.5);
    EXPECT_EQ(spinner->phase(), 6);
    spinner->startAnimating();
    spinner.reset(); // destroyed while spinning: its frame callback goes with it
    EXPECT_EQ(clock.callbackCount(), 0u);
    clock.advance(0.2);
    clock.setManual(false);
}

} // namespace
