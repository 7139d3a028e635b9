// Gesture recognisers through the window's touches: a long press that cancels the button under it, swipe
// directions, tap counts, pan translation and velocity, delegate hooks, and cancelled sequences.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::ui::AnimationClock;

namespace
{

class Gestures : public testing::Test
{
protected:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 100);
        window->setRootView(root);
        window->layoutIfNeeded();
        root->addSubview(button);
        button->addTarget([this](UIControl*, UIEvent*) { log.push_back("down"); }, UIControlEventTouchDown);
        button->addTarget([this](UIControl*, UIEvent*) { log.push_back("upInside"); }, UIControlEventTouchUpInside);
        button->addTarget([this](UIControl*, UIEvent*) { log.push_back("cancel"); }, UIControlEventTouchCancel);
    }
    void TearDown() override { AnimationClock::shared().setManual(false); }

    // Records the recogniser's state at each action.
    template <typename R> std::shared_ptr<R> attach(UIView& view, std::vector<UIGestureRecognizerState>& states)
    {
        auto r = std::make_shared<R>(nullptr, [&states](UIGestureRecognizer* g) { states.push_back(g->state()); });
        view.addGestureRecognizer(r);
        return r;
    }

    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 400, 600));
    std::shared_ptr<UIView> root = UIView::create();
    std::shared_ptr<UIButton> button = std::make_shared<UIButton>(CGRectMake(100, 100, 100, 50));
    std::vector<std::string> log;
};

TEST_F(Gestures, LongPressCancelsTheButtonsTouchesWhenItRecognises)
{
    std::vector<UIGestureRecognizerState> states;
    auto press = attach<UILongPressGestureRecognizer>(*button, states);
    EXPECT_DOUBLE_EQ(press->minimumPressDuration(), 0.5);

    window->sendTouchBegan({150, 125}, 1);
    AnimationClock::shared().advance(0.45);
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(button->isHighlighted());
    AnimationClock::shared().advance(0.1);
    EXPECT_EQ(states, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerStateBegan}));
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
    window->sendTouchMoved({152, 125}, 1.6);
    window->sendTouchEnded({152, 125}, 1.7);
    EXPECT_EQ(states,
              (std::vector<UIGestureRecognizerState>{UIGestureRecognizerStateBegan, UIGestureRecognizerStateChanged,
                                                     UIGestureRecognizerStateEnded}));
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_EQ(press->state(), UIGestureRecognizerStatePossible);

    // A short press is the button's: the recogniser fails quietly and is ready again.
    states.clear();
    log.clear();
    window->sendTouchBegan({150, 125}, 2);
    AnimationClock::shared().advance(0.3);
    window->sendTouchEnded({150, 125}, 2.3);
    AnimationClock::shared().advance(0.5);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"down", "upInside"}));
    EXPECT_EQ(press->state(), UIGestureRecognizerStatePossible);
    EXPECT_EQ(AnimationClock::shared().callbackCount(), 0u);
}

TEST_F(Gestures, LongPressFailsWhenTheFingerWanders)
{
    std::vector<UIGestureRecognizerState> states;
    attach<UILongPressGestureRecognizer>(*button, states);
    window->sendTouchBegan({150, 125}, 1);
    window->sendTouchMoved({165, 125}, 1.1);
    AnimationClock::shared().advance(1);
    window->sendTouchEnded({165, 125}, 2);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"down", "upInside"}));
}

struct Swipe {
    std::string name;
    unsigned direction;
    CGPoint stroke;
    double duration;
    bool recognized;
};

class SwipeDirections : public Gestures, public testing::WithParamInterface<Swipe>
{
};

TEST_P(SwipeDirections, RecogniseOnlyQuickStrokesTheirWay)
{
    const auto& p = GetParam();
    std::vector<UIGestureRecognizerState> states;
    auto swipe = attach<UISwipeGestureRecognizer>(*root, states);
    swipe->setDirection(p.direction);
    const CGPoint start{200, 300};
    window->sendTouchBegan(start, 1);
    for (int i = 1; i <= 4; ++i)
        window->sendTouchMoved({start.x + p.stroke.x * i / 4, start.y + p.stroke.y * i / 4}, 1 + p.duration * i / 4);
    window->sendTouchEnded({start.x + p.stroke.x, start.y + p.stroke.y}, 1 + p.duration);
    if (p.recognized)
        EXPECT_EQ(states, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerStateRecognized}));
    else
        EXPECT_TRUE(states.empty());
    EXPECT_EQ(swipe->state(), UIGestureRecognizerStatePossible);
}

INSTANTIATE_TEST_SUITE_P(
    UISwipeGestureRecognizer, SwipeDirections,
    testing::Values(Swipe{"RightStrokeRight", UISwipeGestureRecognizerDirectionRight, {80, 5}, 0.2, true},
                    Swipe{"LeftStrokeLeft", UISwipeGestureRecognizerDirectionLeft, {-80, -5}, 0.2, true},
                    Swipe{"LeftStrokeForRightOnly", UISwipeGestureRecognizerDirectionRight, {-80, 0}, 0.2, false},
                    Swipe{"UpStrokeUp", UISwipeGestureRecognizerDirectionUp, {0, -90}, 0.2, true},
                    Swipe{"DownStrokeDown", UISwipeGestureRecognizerDirectionDown, {3, 90}, 0.2, true},
                    Swipe{"DownStrokeForLeftOrRight",
                          UISwipeGestureRecognizerDirectionLeft | UISwipeGestureRecognizerDirectionRight,
                          {0, 90},
                          0.2,
                          false},
                    Swipe{"EitherWayTakesLeft",
                          UISwipeGestureRecognizerDirectionLeft | UISwipeGestureRecognizerDirectionRight,
                          {-90, 0},
                          0.2,
                          true},
                    Swipe{"TooShort", UISwipeGestureRecognizerDirectionRight, {40, 0}, 0.2, false},
                    Swipe{"Diagonal", UISwipeGestureRecognizerDirectionRight, {70, 60}, 0.2, false},
                    Swipe{"TooSlow", UISwipeGestureRecognizerDirectionRight, {120, 0}, 2.0, false}),
    testsupport::byName);

TEST_F(Gestures, DoubleTapNeedsTwoQuickTaps)
{
    std::vector<UIGestureRecognizerState> single, twice;
    auto one = attach<UITapGestureRecognizer>(*root, single);
    auto two = attach<UITapGestureRecognizer>(*root, twice);
    two->setNumberOfTapsRequired(2);
    // Both may recognise: let them.
    struct Both : UIGestureRecognizerDelegate {
        bool gestureRecognizer(UIGestureRecognizer*, UIGestureRecognizer*) override { return true; }
    } both;
    one->setDelegate(&both);

    auto tap = [&](double t, CGPoint p = {300, 400}) {
        window->sendTouchBegan(p, t);
        window->sendTouchEnded(p, t + 0.05);
    };
    tap(1);
    EXPECT_EQ(single.size(), 1u);
    EXPECT_TRUE(twice.empty());
    tap(1.2);
    EXPECT_EQ(single.size(), 2u);
    EXPECT_EQ(twice.size(), 1u);
    // Taps too far apart in time never make a double tap.
    tap(5);
    tap(6);
    EXPECT_EQ(twice.size(), 1u);
    // A tap that slides is no tap.
    window->sendTouchBegan({300, 400}, 8);
    window->sendTouchMoved({330, 400}, 8.05);
    window->sendTouchEnded({330, 400}, 8.1);
    EXPECT_EQ(single.size(), 4u);
}

TEST_F(Gestures, InnerRecogniserWinsUnlessBothMayRecognise)
{
    std::vector<UIGestureRecognizerState> inner, outer;
    auto a = attach<UITapGestureRecognizer>(*button, inner);
    auto b = attach<UITapGestureRecognizer>(*root, outer);
    window->sendTouchBegan({150, 125}, 1);
    window->sendTouchEnded({150, 125}, 1.05);
    EXPECT_EQ(inner.size(), 1u);
    EXPECT_TRUE(outer.empty());
    // The tap recognised first and cancelled the button's touch.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));

    struct Both : UIGestureRecognizerDelegate {
        bool gestureRecognizer(UIGestureRecognizer*, UIGestureRecognizer*) override { return true; }
    } both;
    b->setDelegate(&both);
    a->setCancelsTouchesInView(false);
    log.clear();
    window->sendTouchBegan({150, 125}, 3);
    window->sendTouchEnded({150, 125}, 3.05);
    EXPECT_EQ(inner.size(), 2u);
    EXPECT_EQ(outer.size(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"})); // the outer one still cancels
}

TEST_F(Gestures, DelegateKeepsTouchesAwayOrStopsTheStart)
{
    std::vector<UIGestureRecognizerState> states;
    auto tap = attach<UITapGestureRecognizer>(*root, states);
    struct Refuse : UIGestureRecognizerDelegate {
        bool receive = true, begin = true;
        int asked = 0;
        bool gestureRecognizer(UIGestureRecognizer*, UITouch*) override
        {
            ++asked;
            return receive;
        }
        bool gestureRecognizerShouldBegin(UIGestureRecognizer*) override { return begin; }
    } refuse;
    tap->setDelegate(&refuse);
    refuse.receive = false;
    window->sendTouchBegan({300, 400}, 1);
    window->sendTouchEnded({300, 400}, 1.05);
    EXPECT_EQ(refuse.asked, 1);
    EXPECT_TRUE(states.empty());
    refuse.receive = true;
    refuse.begin = false;
    window->sendTouchBegan({300, 400}, 2);
    window->sendTouchEnded({300, 400}, 2.05);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(tap->state(), UIGestureRecognizerStatePossible);
    refuse.begin = true;
    window->sendTouchBegan({300, 400}, 3);
    window->sendTouchEnded({300, 400}, 3.05);
    EXPECT_EQ(states.size(), 1u);
}

TEST_F(Gestures, PanReportsTranslationAndVelocityAndEndsOnCancel)
{
    std::vector<UIGestureRecognizerState> states;
    std::vector<CGPoint> translations;
    auto pan = std::make_shared<UIPanGestureRecognizer>(nullptr, [&](UIGestureRecognizer* g) {
        states.push_back(g->state());
        translations.push_back(static_cast<UIPanGestureRecognizer*>(g)->translationInView(root.get()));
    });
    root->addGestureRecognizer(pan);
    // 500 points per second to the right, a frame every 20 ms.
    window->sendTouchBegan({100, 400}, 1);
    for (int i = 1; i <= 10; ++i)
        window->sendTouchMoved({100 + 10.0 * i, 400}, 1 + 0.02 * i);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), UIGestureRecognizerStateBegan);
    EXPECT_EQ(states.back(), UIGestureRecognizerStateChanged);
    EXPECT_DOUBLE_EQ(translations.back().x, 100);
    EXPECT_DOUBLE_EQ(translations.back().y, 0);
    EXPECT_NEAR(pan->velocityInView(root.get()).x, 500, 1);
    EXPECT_NEAR(pan->velocityInView(root.get()).y, 0, 1e-9);
    window->sendTouchCancelled(1.3);
    EXPECT_EQ(states.back(), UIGestureRecognizerStateCancelled);
    EXPECT_EQ(pan->state(), UIGestureRecognizerStatePossible);

    // The next sequence starts afresh.
    states.clear();
    window->sendTouchBegan({100, 400}, 2);
    window->sendTouchMoved({100, 430}, 2.1);
    window->sendTouchEnded({100, 430}, 2.2);
    EXPECT_EQ(states,
              (std::vector<UIGestureRecognizerState>{UIGestureRecognizerStateBegan, UIGestureRecognizerStateEnded}));
}

TEST_F(Gestures, CancelledSequenceEndsEveryRecogniserAndControl)
{
    std::vector<UIGestureRecognizerState> press, tap;
    auto lp = attach<UILongPressGestureRecognizer>(*button, press);
    auto tp = attach<UITapGestureRecognizer>(*root, tap);
    struct Both : UIGestureRecognizerDelegate {
        bool gestureRecognizer(UIGestureRecognizer*, UIGestureRecognizer*) override { return true; }
    } both;
    lp->setDelegate(&both);
    lp->setCancelsTouchesInView(false);
    window->sendTouchBegan({150, 125}, 1);
    AnimationClock::shared().advance(0.6);
    EXPECT_EQ(press, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerStateBegan}));
    EXPECT_TRUE(button->isTracking());
    window->sendTouchCancelled(1.7);
    EXPECT_EQ(press.back(), UIGestureRecognizerStateCancelled);
    EXPECT_TRUE(tap.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(button->isTracking());
    EXPECT_EQ(lp->state(), UIGestureRecognizerStatePossible);
    EXPECT_EQ(tp->state(), UIGestureRecognizerStatePossible);
    EXPECT_EQ(AnimationClock::shared().callbackCount(), 0u);
}

} // namespace
