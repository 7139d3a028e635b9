/*
 * Drives the slot mediator with touches and checks the order of its delegate callbacks, the
 * slot-relative points it reports and the arithmetic of its grid. In most tests a touch enters at
 * the window in window coordinates, reaches the owner view, which forwards it to the mediator, and
 * comes back as callbacks that a recorder logs as words. Wherever callbacks are expected, the
 * owner, the delegate and the slots are set before the first touch. Two tables feed parameterised
 * suites, one with whole gestures and one with single points; the plain tests cover setup, two
 * touches at once and a vertical column.
 */
#include "app/shell/SwipeSliderMediator.h"

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Records every callback as a short word ("enter 2", "began"), in order.
class Recorder : public SwipeSliderMediatorDelegate
{
public:
    std::vector<std::string> log;
    // Filled by enter, moved and exit, but not by began, ended or cancelled, so an index here does
    // not match the same index in the log.
    std::vector<CGPoint> points;

    void swipeBegan(SwipeSliderMediator&) override { log.push_back("began"); }
    void swipeEnded(SwipeSliderMediator&) override { log.push_back("ended"); }
    void swipeDidEnter(SwipeSliderMediator&, NSInteger index, CGPoint point) override
    {
        log.push_back("enter " + std::to_string(index));
        points.push_back(point);
    }
    void swipeDidMoved(SwipeSliderMediator&, NSInteger index, CGPoint point) override
    {
        log.push_back("moved " + std::to_string(index));
        points.push_back(point);
    }
    void swipeDidExit(SwipeSliderMediator&, NSInteger index, CGPoint point) override
    {
        log.push_back("exit " + std::to_string(index));
        points.push_back(point);
    }
    // Logs first and hands on to the base class afterwards, so that any callback the base makes in
    // turn is logged after "cancelled".
    void swipeCancelled(SwipeSliderMediator& mediator) override
    {
        log.push_back("cancelled");
        SwipeSliderMediatorDelegate::swipeCancelled(mediator);
    }
};

// A row owner that forwards its touches to the mediator, as the equaliser's band view does.
class OwnerView : public UIView
{
public:
    using UIView::UIView;
    // Not owned, and null until a test sets it. The four overrides below use it without a check,
    // so it must be set before the window sends a touch.
    SwipeSliderMediator* mediator = nullptr;
    void touchesBegan(const UITouchSet& t, UIEvent* e) override { mediator->touchesBegan(t, e); }
    void touchesMoved(const UITouchSet& t, UIEvent* e) override { mediator->touchesMoved(t, e); }
    void touchesEnded(const UITouchSet& t, UIEvent* e) override { mediator->touchesEnded(t, e); }
    void touchesCancelled(const UITouchSet& t, UIEvent* e) override { mediator->touchesCancelled(t, e); }
};

// Five slots of 20 x 200 points every 30 points from (20, 40) in the owner; the owner sits at (10, 30) in the
// window. Slot k is active from x = 20 + 30k to 40 + 30k, its gap runs on to 50 + 30k.
constexpr CGFloat kOwnerX = 10, kOwnerY = 30;
// Gives an x in owner coordinates: slotX(2) is 20 + 60 + 5 = 85, inside slot 2, while slotX(2, 25)
// is 105, in the gap behind it, because a slot is 20 wide and the next one starts 30 on.
CGFloat slotX(int k, CGFloat offset = 5)
{
    return 20 + 30 * k + offset;
}

// One step of a finger. A Cancel ignores x and y, since the window's cancel call takes only a
// time.
struct Gesture {
    enum Kind { Begin, Move, End, Cancel };
    Kind kind;
    CGFloat x; // owner coordinates (y is 100 unless a case says otherwise)
    CGFloat y = 100;
};

struct SwipeCase {
    std::string name;
    std::vector<Gesture> gestures;
    // The complete log, compared as a whole: an extra callback fails a case just as a missing one
    // does, and an empty list demands silence.
    std::vector<std::string> expected;
};

class SwipeOrder : public ::testing::TestWithParam<SwipeCase>
{
};

// Plays a case's steps through the window and compares the log only at the end, so callbacks are
// checked for order but not for the step that caused them.
TEST_P(SwipeOrder, CallbacksFollowTheFingerAcrossTheSlots)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    auto owner = std::make_shared<OwnerView>(CGRectMake(kOwnerX, kOwnerY, 300, 300));
    window->addSubview(owner);
    SwipeSliderMediator mediator;
    Recorder recorder;
    mediator.setOwnerView(owner.get());
    mediator.setDelegate(&recorder);
    // The rectangle is the first slot, 30 is the distance between the starts of neighbouring slots
    // and 5 is their count. The area therefore runs from x = 20 to 20 + 5 * 30 = 170, the last gap
    // included.
    mediator.setupHorizontalSlots(CGRectMake(20, 40, 20, 200), 30, 5);
    owner->mediator = &mediator;

    double t = 1;
    for (const auto& g : GetParam().gestures) {
        // The window expects its own coordinates, so the owner's origin is added: slotX(1) = 55 at
        // y = 100 is sent as (65, 130).
        const CGPoint w{g.x + kOwnerX, g.y + kOwnerY};
        switch (g.kind) {
        case Gesture::Begin:
            window->sendTouchBegan(w, t);
            break;
        case Gesture::Move:
            window->sendTouchMoved(w, t);
            break;
        case Gesture::End:
            window->sendTouchEnded(w, t);
            break;
        case Gesture::Cancel:
            window->sendTouchCancelled(t);
            break;
        }
        // Later steps carry later times, so no two touches of a gesture share a timestamp.
        t += 0.05;
    }
    EXPECT_EQ(recorder.log, GetParam().expected);
    // Holds after each case, whether the swipe ended, was cancelled or was ignored from the start:
    // no tracking may be left over for the next one.
    EXPECT_FALSE(mediator.startTrackingInContent());
}

// A single move reports the slots it jumps over: from x = 55 to 145 the finger skips slots 2 and
// 3, yet both are entered and left in order. "moved" appears only when the finger stays in its
// slot. An exit does not prove a matching enter: a swipe begun in the gap of slot 2 gives only
// "exit 2", and a cancel in a gap repeats the exit of the slot already left, so a delegate has to
// accept both. A begin at x = 5, before the area, silences the whole gesture, even when it later
// moves over slot 2.
const SwipeCase kSwipeCases[] = {
    {"ForwardFromSlot1ToSlot4",
     {{Gesture::Begin, slotX(1)}, {Gesture::Move, slotX(4)}, {Gesture::End, slotX(4)}},
     {"began", "enter 1", "exit 1", "enter 2", "exit 2", "enter 3", "exit 3", "enter 4", "exit 4", "ended"}},
    {"BackwardFromSlot4ToSlot1",
     {{Gesture::Begin, slotX(4)}, {Gesture::Move, slotX(1)}, {Gesture::End, slotX(1)}},
     {"began", "enter 4", "exit 4", "enter 3", "exit 3", "enter 2", "exit 2", "enter 1", "exit 1", "ended"}},
    {"UpAndDownInsideOneSlot",
     {{Gesture::Begin, slotX(2), 100},
      {Gesture::Move, slotX(2), 60},
      {Gesture::Move, slotX(2, 10), 200},
      {Gesture::End, slotX(2, 10), 200}},
     {"began", "enter 2", "moved 2", "moved 2", "exit 2", "ended"}},
    {"IntoAGapAndOnToTheNextSlot",
     {{Gesture::Begin, slotX(0)}, {Gesture::Move, slotX(0, 25)}, {Gesture::Move, slotX(1)}, {Gesture::End, slotX(1)}},
     {"began", "enter 0", "exit 0", "enter 1", "exit 1", "ended"}},
    {"BeginInAGapEntersNothing",
     {{Gesture::Begin, slotX(2, 25)}, {Gesture::End, slotX(2, 25)}},
     {"began", "exit 2", "ended"}},
    {"SidewaysOutOfTheLastSlot",
     {{Gesture::Begin, slotX(3)}, {Gesture::Move, 200}, {Gesture::End, 200}},
     {"began", "enter 3", "exit 3", "enter 4", "exit 4", "ended"}},
    {"BeginOutsideTheAreaIsIgnored", {{Gesture::Begin, 5}, {Gesture::Move, slotX(2)}, {Gesture::End, slotX(3)}}, {}},
    // A cancel closes the slot under the finger and ends the swipe; the next swipe starts clean.
    {"CancelClosesTheEnteredSlot",
     {{Gesture::Begin, slotX(2)}, {Gesture::Move, slotX(3)}, {Gesture::Cancel, 0}},
     {"began", "enter 2", "exit 2", "enter 3", "exit 3", "cancelled", "ended"}},
    {"CancelThenANewSwipe",
     {{Gesture::Begin, slotX(1)}, {Gesture::Cancel, 0}, {Gesture::Begin, slotX(0)}, {Gesture::End, slotX(0)}},
     {"began", "enter 1", "exit 1", "cancelled", "ended", "began", "enter 0", "exit 0", "ended"}},
    {"CancelInAGapAfterLeavingTheSlot",
     {{Gesture::Begin, slotX(0)}, {Gesture::Move, slotX(0, 25)}, {Gesture::Cancel, 0}},
     {"began", "enter 0", "exit 0", "exit 0", "cancelled", "ended"}},
};

INSTANTIATE_TEST_SUITE_P(SwipeSliderMediator, SwipeOrder, ::testing::ValuesIn(kSwipeCases), testsupport::byName);

// Separates two kinds of rounding: the coordinate along the row is cut to whole points, while the
// one across it keeps its fraction.
TEST(SwipeSliderMediator, PointsAreRelativeToTheirSlot)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    auto owner = std::make_shared<OwnerView>(CGRectMake(kOwnerX, kOwnerY, 300, 300));
    window->addSubview(owner);
    SwipeSliderMediator mediator;
    Recorder recorder;
    mediator.setOwnerView(owner.get());
    mediator.setDelegate(&recorder);
    mediator.setupHorizontalSlots(CGRectMake(20, 40, 20, 200), 30, 5);
    owner->mediator = &mediator;
    window->sendTouchBegan({slotX(2, 7.6) + kOwnerX, 90 + kOwnerY}, 1);
    window->sendTouchMoved({slotX(2, 12) + kOwnerX, 140.5 + kOwnerY}, 1.1);
    // One point from the enter and one from the move inside the same slot; "began" adds none.
    ASSERT_EQ(recorder.points.size(), 2u);
    EXPECT_EQ(recorder.points[0].x, 7); // 87.6 lies 67.6 points into the area: slot 2, offset 7
    // 90 less the slot's top at 40. The second touch gives 140.5 - 40 = 100.5, uncut.
    EXPECT_EQ(recorder.points[0].y, 50);
    EXPECT_EQ(recorder.points[1].x, 12);
    EXPECT_EQ(recorder.points[1].y, 100.5);
}

struct IndexCase {
    std::string name;
    bool vertical;
    CGFloat interval;
    CGPoint point;
    // The offset counts from the start of the slot and runs on through the gap, so it can reach
    // the full interval and not just the slot's width.
    NSInteger index, offset;
};

class SlotIndex : public ::testing::TestWithParam<IndexCase>
{
};

TEST_P(SlotIndex, MapsAPointToItsSlotAndWholePointOffset)
{
    const auto& c = GetParam();
    SwipeSliderMediator mediator;
    // The vertical grid has its slots 20 high instead of 20 wide and starts at the same corner, so
    // the row of x = 20 becomes a column from y = 40.
    if (c.vertical)
        mediator.setupVerticalSlots(CGRectMake(20, 40, 200, 20), c.interval, 5);
    else
        mediator.setupHorizontalSlots(CGRectMake(20, 40, 20, 200), c.interval, 5);
    // No case expects 99, so an output that was left unwritten shows up as a failure.
    NSInteger index = 99, offset = 99;
    mediator.slotIndexAndOffset(c.point, index, offset);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(offset, c.offset);
}

// Points off the area are clamped, not rejected: before it the index is -1, beyond it the last
// slot, and both carry the full interval of 30 as offset. Inside, 93.9 lies 73.9 into the area,
// which is slot 2 with 13.9 left over, cut to 13. With an interval of 0.5 the area is 2.5 points
// long, and 21.9 is expected as slot 0 with offset 1.
const IndexCase kIndexCases[] = {
    {"BeforeTheArea", false, 30, {19, 100}, -1, 30},
    {"FirstPoint", false, 30, {20, 100}, 0, 0},
    {"InsideSlot2", false, 30, {20 + 60 + 13.9, 100}, 2, 13},
    {"GapOfSlot3", false, 30, {20 + 90 + 25, 100}, 3, 25},
    {"FarEdgeIsLastSlotFullOffset", false, 30, {170, 100}, 4, 30},
    {"BeyondTheArea", false, 30, {400, 100}, 4, 30},
    {"IntervalBelowOnePoint", false, 0.5, {21.9, 100}, 0, 1},
    {"VerticalSlot1", true, 30, {100, 40 + 30 + 4}, 1, 4},
    {"VerticalAbove", true, 30, {100, 10}, -1, 30},
};

INSTANTIATE_TEST_SUITE_P(SwipeSliderMediator, SlotIndex, ::testing::ValuesIn(kIndexCases), testsupport::byName);

// The area is as long as interval times count, 31.5 * 10 = 315 and then 20 * 3 = 60. The range is
// the slot's own length cut to whole points, 20.7 to 20 and 12.9 to 12, whereas slotSize() keeps
// the 12.9. The second setup replaces the first, orientation included.
TEST(SwipeSliderMediator, SetupDescribesTheGrid)
{
    SwipeSliderMediator mediator;
    // Before any setup the grid has neither direction, so one being false does not mean the other
    // is true.
    EXPECT_FALSE(mediator.isHorizontal());
    EXPECT_FALSE(mediator.isVertical());
    mediator.setupHorizontalSlots(CGRectMake(5, 6, 20.7, 100), 31.5, 10);
    EXPECT_TRUE(mediator.isHorizontal());
    EXPECT_FALSE(mediator.isVertical());
    EXPECT_EQ(mediator.range(), 20);
    EXPECT_EQ(mediator.slotArea(), CGRectMake(5, 6, 315, 100));
    mediator.setupVerticalSlots(CGRectMake(5, 6, 100, 12.9), 20, 3);
    EXPECT_FALSE(mediator.isHorizontal());
    EXPECT_TRUE(mediator.isVertical());
    EXPECT_EQ(mediator.range(), 12);
    EXPECT_EQ(mediator.slotArea(), CGRectMake(5, 6, 100, 60));
    EXPECT_EQ(mediator.slotSize().height, 12.9);
}

// Builds two touches by hand and gives them to the mediator in one set, without the window or the
// owner's forwarding; that is why the owner's mediator pointer stays unset here.
TEST(SwipeSliderMediator, TwoTouchesBeganTogetherSendOneBegin)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    auto owner = std::make_shared<OwnerView>(CGRectMake(0, 0, 300, 300));
    window->addSubview(owner);
    SwipeSliderMediator mediator;
    Recorder recorder;
    mediator.setOwnerView(owner.get());
    mediator.setDelegate(&recorder);
    mediator.setupHorizontalSlots(CGRectMake(20, 40, 20, 200), 30, 5);
    UITouchSet touches;
    for (int k : {1, 3}) {
        auto touch = std::make_shared<UITouch>();
        touch->hitView = owner;
        touch->touchWindow = window.get();
        // The owner sits at the window's origin, so owner and window coordinates are the same.
        // Equal current and previous locations describe a touch that has not moved yet.
        touch->windowLocation = touch->previousWindowLocation = {slotX(k), 100};
        touches.insert(touch);
    }
    UIEvent event(touches, 1);
    mediator.touchesBegan(touches, &event);
    // One "began" and two further entries, whose content is left open; only the first place and
    // the single count of "began" are fixed.
    ASSERT_EQ(recorder.log.size(), 3u);
    EXPECT_EQ(recorder.log[0], "began");
    EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "began"), 1);
}

TEST(SwipeSliderMediator, VerticalColumnFollowsTheFingerDown)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    auto owner = std::make_shared<OwnerView>(CGRectMake(0, 0, 300, 400));
    window->addSubview(owner);
    SwipeSliderMediator mediator;
    Recorder recorder;
    mediator.setOwnerView(owner.get());
    mediator.setDelegate(&recorder);
    mediator.setupVerticalSlots(CGRectMake(50, 10, 100, 40), 50, 4); // slot k active from y = 10 + 50k to 50 + 50k
    owner->mediator = &mediator;
    // 15 is 5 points into slot 0, and 80 is 30 from the column's left edge at 50, which gives the
    // first point (30, 5).
    window->sendTouchBegan({80, 15}, 1);
    // One move from y = 15 to 123 jumps over slot 1, which still gets its enter and exit.
    window->sendTouchMoved({90.5, 123}, 1.1);
    window->sendTouchEnded({90.5, 123}, 1.2);
    const std::vector<std::string> expected = {"began",  "enter 0", "exit 0", "enter 1",
                                               "exit 1", "enter 2", "exit 2", "ended"};
    EXPECT_EQ(recorder.log, expected);
    ASSERT_FALSE(recorder.points.empty());
    EXPECT_EQ(recorder.points.front(), (CGPoint{30, 5}));
    EXPECT_EQ(recorder.points.back(), (CGPoint{40.5, 13})); // 113 points down the column: slot 2, offset 13
}

// Owner, delegate and forwarding are all in place, so the silence comes from the missing slots
// alone.
TEST(SwipeSliderMediator, NoCallbackBeforeSetup)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 320, 480));
    auto owner = std::make_shared<OwnerView>(CGRectMake(0, 0, 300, 300));
    window->addSubview(owner);
    SwipeSliderMediator mediator;
    Recorder recorder;
    mediator.setOwnerView(owner.get());
    mediator.setDelegate(&recorder);
    owner->mediator = &mediator;
    window->sendTouchBegan({0, 0}, 1);
    window->sendTouchMoved({50, 50}, 1.1);
    window->sendTouchEnded({50, 50}, 1.2);
    EXPECT_TRUE(recorder.log.empty());
}

} // namespace
