// Scroll views through the window's touches and wheel on a manual animation clock: wheel steps clamp to the
// edges, drags follow the finger (stretching past an edge only when bouncing), content springs back, flicks
// decelerate, paging settles on page boundaries, delegates hear the calls in order, and a drag that starts on a
// button cancels the button's touch.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::ui::AnimationClock;

namespace
{

// Logs delegate calls by name; consecutive did-scroll calls count as one entry.
struct ScrollRecorder : UIScrollViewDelegate {
    // Holds the order of the calls, which the tests compare as a whole; because runs of did-scroll
    // are folded, the expected lists do not depend on how many frames an animation took.
    std::vector<std::string> calls;
    // Counts every did-scroll call, including those folded away in calls.
    int scrolls = 0;
    CGPoint velocity;
    // While unset, the target handed to scrollViewWillEndDragging is left as the scroll view
    // proposed it.
    std::optional<CGPoint> overrideTarget;
    bool decelerate = false;

    void add(const std::string& c)
    {
        // Only did-scroll is folded. Any other call arriving twice in a row appears twice and
        // fails the list comparison, and a did-scroll after a different call starts a new entry.
        if (c == "didScroll" && !calls.empty() && calls.back() == c)
            return;
        calls.push_back(c);
    }
    void scrollViewDidScroll(UIScrollView*) override
    {
        ++scrolls;
        add("didScroll");
    }
    void scrollViewWillBeginDragging(UIScrollView*) override { add("willBeginDragging"); }
    void scrollViewWillEndDragging(UIScrollView*, CGPoint v, CGPoint* target) override
    {
        velocity = v;
        // The target is an in-out parameter: writing through the pointer is how a delegate moves
        // the resting point.
        if (overrideTarget)
            *target = *overrideTarget;
        add("willEndDragging");
    }
    void scrollViewDidEndDragging(UIScrollView*, bool d) override
    {
        decelerate = d;
        add("didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView*) override { add("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView*) override { add("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView*) override { add("didEndScrollingAnimation"); }
};

class ScrollView : public testing::Test
{
protected:
    void SetUp() override
    {
        // With the clock in manual mode an animation moves only when a test calls advance,
        // directly or through settle, so results do not depend on real time.
        AnimationClock::shared().setManual(true, 50);
        window->setRootView(root);
        window->layoutIfNeeded();
        root->addSubview(scroll);
        // Content of 300 x 1200 in a 300 x 400 view gives a vertical range of 0 to 1200 - 400 =
        // 800 and no horizontal range. The edge values in the tests below come from these numbers.
        scroll->setContentSize({300, 1200});
        scroll->setDelegate(&recorder);
    }
    // The clock is shared by the whole process, so manual mode has to be switched off again or it
    // would carry over into later tests.
    void TearDown() override { AnimationClock::shared().setManual(false); }

    // A drag from `from` by `by` in `steps` moves 10 ms apart, then (optionally) a pause, then the release.
    void drag(CGPoint from, CGPoint by, int steps, double pause = 0)
    {
        // Touch times come from t, not from the animation clock, and drag never advances that
        // clock: after it returns, a deceleration has started but not moved on. t keeps its value,
        // so a second drag in the same test happens later than the first.
        window->sendTouchBegan(from, t);
        CGPoint p = from;
        for (int i = 1; i <= steps; ++i) {
            t += 0.01;
            // Each point is worked out from the start instead of being added up, so the last step
            // lands on from + by. With by.y = -100 and 10 steps, the finger moves 10 points every
            // 10 ms, which is 1000 points per second.
            p = {from.x + by.x * i / steps, from.y + by.y * i / steps};
            window->sendTouchMoved(p, t);
        }
        if (pause > 0) {
            t += pause;
            // Repeating the last position after the pause tells the scroll view that the finger
            // was resting, so the release counts as still and not as a flick.
            window->sendTouchMoved(p, t);
        }
        t += 0.01;
        window->sendTouchEnded(p, t);
    }
    // The default of 5 seconds is meant to outlast any deceleration, spring or animated offset
    // started here; a shorter time looks at one midway.
    void settle(double seconds = 5) { AnimationClock::shared().advance(seconds); }

    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 400, 600));
    std::shared_ptr<UIView> root = UIView::create();
    std::shared_ptr<UIScrollView> scroll = UIScrollView::create(CGRectMake(0, 0, 300, 400));
    ScrollRecorder recorder;
    double t = 10;
};

TEST_F(ScrollView, WheelMovesWithinTheEdges)
{
    // The return value tells whether something scrolled. A negative delta increases the offset:
    // from 0, -100 leads to 100.
    EXPECT_TRUE(window->sendScrollWheel({150, 200}, 0, -100));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 100));
    EXPECT_TRUE(window->sendScrollWheel({150, 200}, 0, -5000));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 800));
    EXPECT_FALSE(window->sendScrollWheel({150, 200}, 0, -10)); // already at the end
    EXPECT_FALSE(window->sendScrollWheel({150, 200}, -50, 0)); // the content is no wider than the view
    EXPECT_TRUE(window->sendScrollWheel({150, 200}, 0, 5000));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    EXPECT_FALSE(window->sendScrollWheel({350, 200}, 0, -100)); // not over the scroll view
    // Three of the six wheel events moved the content, and each reported once, even those cut
    // short at an edge. The refused ones reported nothing.
    EXPECT_EQ(recorder.scrolls, 3);
}

TEST_F(ScrollView, WheelOverAnInnerScrollViewThatCannotMovePassesToTheOuterOne)
{
    auto inner = UIScrollView::create(CGRectMake(0, 0, 300, 100));
    // As tall as its own view but three times as wide, so the inner view can move only sideways.
    inner->setContentSize({900, 100});
    scroll->addSubview(inner);
    EXPECT_TRUE(window->sendScrollWheel({150, 50}, -100, 0));
    EXPECT_EQ(inner->contentOffset(), CGPointMake(100, 0));
    // The inner view has no vertical range, so this delta goes on to the outer one, while the
    // inner offset of 100 stays as it was.
    EXPECT_TRUE(window->sendScrollWheel({150, 50}, 0, -100));
    EXPECT_EQ(inner->contentOffset(), CGPointMake(100, 0));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 100));
}

TEST_F(ScrollView, DragFollowsTheFingerAndClampsWithoutBouncing)
{
    scroll->setBounces(false);
    // 15 points of slop, then 200 more: the content follows the 200.
    window->sendTouchBegan({150, 350}, t);
    // Five points are still within the slop: the touch is tracked, but no drag has begun.
    window->sendTouchMoved({150, 345}, t += 0.01);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_TRUE(scroll->isTracking());
    window->sendTouchMoved({150, 335}, t += 0.01);
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_TRUE(scroll->verticalScrollIndicator() != nullptr && !scroll->verticalScrollIndicator()->isHidden());
    // The drag was recognised at y = 335, so the offset is 335 - 135 = 200; the first 15 points
    // are not counted.
    window->sendTouchMoved({150, 135}, t += 0.01);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 200));
    window->sendTouchMoved({150, 600}, t += 0.01); // far past the top
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    // Resting for 0.2 s takes the speed out of the long jump before it, so that the release starts
    // no deceleration.
    window->sendTouchMoved({150, 600}, t += 0.2);
    window->sendTouchEnded({150, 600}, t += 0.01);
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_FALSE(recorder.decelerate);
    EXPECT_TRUE(scroll->verticalScrollIndicator()->isHidden());
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging"}));
}

TEST_F(ScrollView, BouncingContentStretchesPastTheEdgeAndSpringsBack)
{
    drag({150, 100}, {0, 110}, 11, 0.2); // 100 points down past the top, then still
    EXPECT_LT(scroll->contentOffset().y, -40);
    EXPECT_GT(scroll->contentOffset().y, -60); // resisted: less than the finger's 100
    // The finger was still, yet the view decelerates: being past the edge is enough to start the
    // spring back.
    EXPECT_TRUE(scroll->isDecelerating());
    const double stretched = scroll->contentOffset().y;
    // A short advance catches the spring midway, between the stretched offset and the edge.
    AnimationClock::shared().advance(0.05);
    EXPECT_GT(scroll->contentOffset().y, stretched);
    EXPECT_LT(scroll->contentOffset().y, 0);
    settle();
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging",
                                        "willBeginDecelerating", "didScroll", "didEndDecelerating"}));
    // A finished animation must take its callback off the shared clock, or it would go on being
    // called.
    EXPECT_EQ(AnimationClock::shared().callbackCount(), 0u);
}

TEST_F(ScrollView, FlickDeceleratesToTheProjectedOffset)
{
    scroll->setContentOffset({0, 100});
    // Drops whatever setting the offset logged, so the list below starts with the drag.
    recorder.calls.clear();
    drag({150, 350}, {0, -100}, 10); // 1000 points per second upward: the content moves down the list
    // Velocity is in points per millisecond and has the sign of the offset, not of the finger: 100
    // points up in 100 ms gives +1.0.
    EXPECT_NEAR(recorder.velocity.y, 1.0, 0.01);
    EXPECT_TRUE(recorder.decelerate);
    // At most 100 + 100 = 200, so another 499 points still end short of the edge at 800 and no
    // bounce disturbs the result.
    const double released = scroll->contentOffset().y;
    settle(0.1);
    EXPECT_GT(scroll->contentOffset().y, released);
    settle();
    // A rate of 0.998 per millisecond carries 1 point/ms on for 0.998 / 0.002 = 499 points.
    EXPECT_NEAR(scroll->contentOffset().y, released + 499, 1);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging",
                                        "willBeginDecelerating", "didScroll", "didEndDecelerating"}));
}

TEST_F(ScrollView, FlickPastTheEndBouncesBackToIt)
{
    scroll->setContentOffset({0, 700});
    drag({150, 350}, {0, -100}, 10);
    double furthest = 0;
    // Walks through 5 seconds frame by frame, because the overshoot exists only midway; a single
    // settle would show just the final 800.
    for (int i = 0; i < 300; ++i) {
        AnimationClock::shared().advance(1.0 / 60);
        furthest = std::max(furthest, scroll->contentOffset().y);
    }
    EXPECT_GT(furthest, 800.5);
    EXPECT_LT(furthest, 900);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 800));
    EXPECT_EQ(recorder.calls.back(), "didEndDecelerating");
}

TEST_F(ScrollView, DelegateMayChooseWhereTheContentRests)
{
    // Left alone, this flick would coast several hundred points; the delegate's 333 replaces that
    // target and must be reached exactly.
    recorder.overrideTarget = CGPointMake(0, 333);
    drag({150, 350}, {0, -100}, 10);
    settle();
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 333));
}

struct Paging {
    std::string name;
    double startOffset;
    // Negative moves the finger left and so increases the offset, towards later pages.
    double fingerMove; // horizontal, points
    int steps;         // 10 ms apart
    double pause;      // still before the release
    double expected;
};

class ScrollPaging : public ScrollView, public testing::WithParamInterface<Paging>
{
};

TEST_P(ScrollPaging, SettlesOnAPageBoundary)
{
    const auto& p = GetParam();
    // Replaces the fixture's tall content with four pages side by side, each as wide as the view:
    // they start at 0, 300, 600 and 900. The height equals the view's, so nothing moves
    // vertically.
    scroll->setContentSize({1200, 400});
    scroll->setPagingEnabled(true);
    scroll->setContentOffset({p.startOffset, 0});
    drag({150, 200}, {p.fingerMove, 0}, p.steps, p.pause);
    settle();
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(p.expected, 0));
    EXPECT_FALSE(scroll->isDecelerating());
}

// Without a pause the flick decides: 60 points at 1 point/ms turn the page, and 280 points in 40
// ms still turn only one. After a 0.3 s rest the distance decides: 100 of 300 points falls back,
// 200 goes on. The last case shows that a flick cannot leave the first page backwards.
INSTANTIATE_TEST_SUITE_P(UIScrollView, ScrollPaging,
                         testing::Values(Paging{"ShortFlickTurnsThePage", 0, -60, 6, 0, 300},
                                         Paging{"ShortSlowDragReturns", 0, -100, 10, 0.3, 0},
                                         Paging{"LongSlowDragTurnsThePage", 0, -200, 20, 0.3, 300},
                                         Paging{"HardFlickTurnsOnlyOnePage", 300, -280, 4, 0, 600},
                                         Paging{"FlickBackTurnsBack", 600, 60, 6, 0, 300},
                                         Paging{"NoPageBeforeTheFirst", 0, 80, 8, 0, 0}),
                         testsupport::byName);

TEST_F(ScrollView, DragThatStartsOnAButtonCancelsTheButton)
{
    auto button = std::make_shared<UIButton>(CGRectMake(50, 100, 200, 60));
    scroll->addSubview(button);
    std::vector<std::string> log;
    button->addTarget([&](UIControl*, UIEvent*) { log.push_back("down"); }, UIControlEventTouchDown);
    button->addTarget([&](UIControl*, UIEvent*) { log.push_back("upInside"); }, UIControlEventTouchUpInside);
    button->addTarget([&](UIControl*, UIEvent*) { log.push_back("cancel"); }, UIControlEventTouchCancel);

    // A tap stays the button's.
    window->sendTouchBegan({150, 130}, t);
    window->sendTouchMoved({152, 133}, t += 0.02);
    window->sendTouchEnded({152, 133}, t += 0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "upInside"}));
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));

    // Moving beyond the slop scrolls and cancels the button.
    log.clear();
    window->sendTouchBegan({150, 130}, t += 1);
    // Ten points are not yet beyond the slop; the next move, 30 points from the start, is what
    // begins the drag and cancels the button.
    window->sendTouchMoved({150, 120}, t += 0.02);
    window->sendTouchMoved({150, 100}, t += 0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(button->isHighlighted());
    window->sendTouchMoved({150, 60}, t += 0.02);
    // The rest before the release prevents a flick, so the offset can be checked exactly without
    // settling.
    window->sendTouchMoved({150, 60}, t += 0.3);
    window->sendTouchEnded({150, 60}, t += 0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));
    // The content follows the finger from where the drag was recognised (100), so it does not jump by the slop.
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 40));
}

TEST_F(ScrollView, DisabledScrollingLeavesTheTouchToTheButton)
{
    auto button = std::make_shared<UIButton>(CGRectMake(50, 100, 200, 60));
    scroll->addSubview(button);
    int ups = 0;
    button->addTarget([&](UIControl*, UIEvent*) { ++ups; }, UIControlEventTouchUpInside);
    scroll->setScrollEnabled(false);
    window->sendTouchBegan({150, 130}, t);
    // Twenty points would start a drag if scrolling were enabled. The finger ends at y = 110,
    // still inside the button (100 to 160), so the release counts as a press.
    window->sendTouchMoved({150, 110}, t += 0.02);
    window->sendTouchEnded({150, 110}, t += 0.02);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
}

TEST_F(ScrollView, AnimatedOffsetAndScrollRectToVisibleArriveOnTheClock)
{
    // An animated change only starts here; the offset stays at 0 until the clock advances.
    scroll->setContentOffset({0, 500}, true);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    AnimationClock::shared().advance(0.1);
    EXPECT_GT(scroll->contentOffset().y, 0);
    EXPECT_LT(scroll->contentOffset().y, 500);
    settle();
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 500));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"didScroll", "didEndScrollingAnimation"}));

    // Below the visible part: the rectangle's bottom comes to the view's bottom.
    scroll->scrollRectToVisible(CGRectMake(0, 1000, 10, 50), false);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 650));
    // Already visible: nothing moves.
    scroll->scrollRectToVisible(CGRectMake(0, 700, 10, 50), false);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 650));
    // Above: its top comes to the view's top; past the end it stays within the edges.
    scroll->scrollRectToVisible(CGRectMake(0, 100, 10, 50), false);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 100));
    // Bringing the bottom at 1240 into view would need 840, which is cut to the maximum of 800.
    scroll->scrollRectToVisible(CGRectMake(0, 1190, 10, 50), false);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 800));
}

TEST_F(ScrollView, InsetsWidenTheRange)
{
    // The top inset lowers the minimum to -20 and the bottom inset raises the maximum to 1200 + 30
    // - 400 = 830.
    scroll->setContentInset(UIEdgeInsetsMake(20, 0, 30, 0));
    EXPECT_EQ(scroll->minimumContentOffset(), CGPointMake(0, -20));
    EXPECT_EQ(scroll->maximumContentOffset(), CGPointMake(0, 830));
    window->sendScrollWheel({150, 200}, 0, 100);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -20));
}

TEST_F(ScrollView, TouchOutlivingItsScrollViewEndsQuietly)
{
    auto button = std::make_shared<UIButton>(CGRectMake(50, 100, 200, 60));
    scroll->addSubview(button);
    window->sendTouchBegan({150, 130}, t);
    window->sendTouchMoved({150, 100}, t += 0.02);
    EXPECT_TRUE(scroll->isDragging());
    // The screen goes away mid-drag; the touch still holds the button and the scroll view's recogniser.
    scroll->removeFromSuperview();
    // The parent's reference went with the removal and this drops the fixture's own, while the
    // window's touch is still in progress.
    scroll.reset();
    window->sendTouchMoved({150, 50}, t += 0.02);
    window->sendTouchEnded({150, 50}, t += 0.02);
    settle();
    EXPECT_EQ(AnimationClock::shared().callbackCount(), 0u);
    EXPECT_FALSE(button->isTracking());
}

TEST_F(ScrollView, SwitchingScrollingOffMidDragEndsTheDrag)
{
    window->sendTouchBegan({150, 300}, t);
    window->sendTouchMoved({150, 250}, t += 0.02);
    window->sendTouchMoved({150, 200}, t += 0.02);
    EXPECT_TRUE(scroll->isDragging());
    const CGPoint reached = scroll->contentOffset();
    // The drag ends at this call, without waiting for the finger to lift, and the moves that
    // follow in the same touch must not shift the content.
    scroll->setScrollEnabled(false);
    EXPECT_FALSE(scroll->isDragging());
    window->sendTouchMoved({150, 100}, t += 0.02);
    window->sendTouchEnded({150, 100}, t += 0.02);
    settle();
    EXPECT_EQ(scroll->contentOffset(), reached);
    // No deceleration follows, although the finger was moving when scrolling was switched off.
    EXPECT_EQ(recorder.calls.back(), "didEndDragging");
}

TEST_F(ScrollView, SwipeAcrossAVerticalListIsTheSwipesAndADragAlongItScrolls)
{
    int swipes = 0;
    auto swipe = std::make_shared<UISwipeGestureRecognizer>(nullptr, [&](UIGestureRecognizer*) { ++swipes; });
    swipe->setDirection(UISwipeGestureRecognizerDirectionLeft);
    scroll->addGestureRecognizer(swipe);

    // Mostly sideways, where the list has no range: the swipe fires, and the empty log shows that
    // no scroll drag ever began.
    drag({250, 200}, {-100, 8}, 10);
    EXPECT_EQ(swipes, 1);
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
    EXPECT_TRUE(recorder.calls.empty());

    // Mostly vertical, with some sideways drift: now the list scrolls and the swipe count stays at
    // 1.
    drag({150, 300}, {-20, -100}, 10, 0.3);
    EXPECT_EQ(swipes, 1);
    // A loose bound, since the part of the 100 points spent on the slop does not move the content.
    EXPECT_GT(scroll->contentOffset().y, 50);
}

} // namespace
