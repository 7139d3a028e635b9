/*
 * Compares the two ends of each touch step and tells the listener which slots the finger entered,
 * crossed or left. A location becomes a slot index and an offset along one axis; an offset at or
 * past activeRange lies in the gap before the next slot. A begin inside the area sets tracking,
 * without which moves and ends are ignored, and an end or cancel clears it after the closing step.
 * An axis must be set beforehand, or no begin is accepted.
 */
#include "app/shell/SwipeSliderMediator.h"

#include "platform/ui/UITouch.h"

#include <cmath>

namespace
{

// Truncates toward zero, so a point less than one whole point before the area (-0.5) still gives 0
// and counts as slot 0.
NSInteger wholePoints(CGFloat value)
{
    return static_cast<NSInteger>(std::trunc(value));
}

} // namespace

// The two locations of one touch step, with their slots, offsets and whether they lie on an active part.
struct SwipeSliderMediator::Step {
    NSInteger k0 = 0, o0 = 0, k1 = 0, o1 = 0;
    bool in0 = false, in1 = false;
    bool a0 = false, a1 = false;
    // The arrival point relative to its own slot; crossSlots passes it with each callback of the
    // step, also for slots merely crossed.
    CGPoint pt{};
};

void SwipeSliderMediator::setupHorizontalSlots(const CGRect& firstSlot, CGFloat slotInterval, NSInteger numberOfSlot)
{
    horizontal = true;
    vertical = false;
    size = firstSlot.size;
    interval = slotInterval;
    slotCount = numberOfSlot;
    // The area spans whole intervals, so it includes the gap after the last slot. Eight slots 40
    // wide at an interval of 50 give an area of 400, with offsets 0 to 39 active and 40 to 49 in
    // the gap.
    area = CGRectMake(firstSlot.origin.x, firstSlot.origin.y, slotInterval * static_cast<CGFloat>(numberOfSlot),
                      firstSlot.size.height);
    activeRange = wholePoints(firstSlot.size.width);
}

void SwipeSliderMediator::setupVerticalSlots(const CGRect& firstSlot, CGFloat slotInterval, NSInteger numberOfSlot)
{
    horizontal = false;
    vertical = true;
    size = firstSlot.size;
    interval = slotInterval;
    slotCount = numberOfSlot;
    area = CGRectMake(firstSlot.origin.x, firstSlot.origin.y, firstSlot.size.width,
                      slotInterval * static_cast<CGFloat>(numberOfSlot));
    activeRange = wholePoints(firstSlot.size.height);
}

// With an interval of 50 and 8 slots, a distance of 120 gives slot 2, offset 20; -3 gives -1,
// offset 50; 400 gives slot 7, offset 50. The full-interval offset counts as inactive as long as
// activeRange is not larger than the interval.
void SwipeSliderMediator::slotIndexAndOffset(CGPoint point, NSInteger& index, NSInteger& offset) const
{
    const NSInteger w = wholePoints(interval);
    const NSInteger d = wholePoints(vertical && !horizontal ? point.y - area.origin.y : point.x - area.origin.x);
    if (d < 0) {
        index = -1;
        offset = w;
        return;
    }
    // An interval below one point truncates to 0; the test avoids dividing by it.
    const NSInteger k = w == 0 ? 0 : d / w;
    if (k < slotCount) {
        index = k;
        offset = d - k * w;
    } else {
        index = slotCount - 1;
        offset = w;
    }
}

CGPoint SwipeSliderMediator::pointInTheIndex(CGPoint point, NSInteger offset) const
{
    if (horizontal)
        return {static_cast<CGFloat>(offset), point.y - area.origin.y};
    if (vertical)
        return {point.x - area.origin.x, static_cast<CGFloat>(offset)};
    return CGPointZero;
}

SwipeSliderMediator::Step SwipeSliderMediator::stepFor(const UITouch& touch, bool stationary) const
{
    Step s;
    const CGPoint p0 = stationary ? touch.locationInView(owner) : touch.previousLocationInView(owner);
    const CGPoint p1 = touch.locationInView(owner);
    slotIndexAndOffset(p0, s.k0, s.o0);
    slotIndexAndOffset(p1, s.k1, s.o1);
    s.in0 = CGRectContainsPoint(area, p0);
    s.in1 = CGRectContainsPoint(area, p1);
    // The offset looks along the axis only; the area test also rules out a finger that has strayed
    // off the row sideways.
    s.a0 = s.in0 && s.o0 < activeRange;
    s.a1 = s.in1 && s.o1 < activeRange;
    s.pt = pointInTheIndex(p1, s.o1);
    return s;
}

void SwipeSliderMediator::enter(NSInteger k, CGPoint pt)
{
    if (listener != nullptr)
        listener->swipeDidEnter(*this, k, pt);
}

void SwipeSliderMediator::moved(NSInteger k, CGPoint pt)
{
    if (listener != nullptr)
        listener->swipeDidMoved(*this, k, pt);
}

void SwipeSliderMediator::exit(NSInteger k, CGPoint pt)
{
    if (listener != nullptr)
        listener->swipeDidExit(*this, k, pt);
}

void SwipeSliderMediator::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    // Each begin starts afresh: tracking returns only when a touch of this set lands inside the
    // area.
    tracking = false;
    for (const auto& touch : touches)
        touchBegan(*touch, event);
}

void SwipeSliderMediator::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    if (!tracking)
        return;
    for (const auto& touch : touches)
        touchMoved(*touch, event);
}

void SwipeSliderMediator::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    finishTouches(touches, event, false);
}

void SwipeSliderMediator::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    finishTouches(touches, event, true);
}

void SwipeSliderMediator::finishTouches(const UITouchSet& touches, UIEvent* event, bool cancelled)
{
    if (!tracking)
        return;
    for (const auto& touch : touches) {
        // A cancel carries no movement of its own: the finger is closed where it last was.
        if (cancelled)
            endStep(stepFor(*touch, true));
        else
            touchEnded(*touch, event);
    }
    // Cleared after the closing steps but before the listener is told, so a listener asking
    // startTrackingInContent already reads false.
    tracking = false;
    if (listener != nullptr) {
        if (cancelled)
            listener->swipeCancelled(*this);
        else
            listener->swipeEnded(*this);
    }
}

void SwipeSliderMediator::touchBegan(const UITouch& touch, UIEvent*)
{
    const CGPoint p1 = touch.locationInView(owner);
    if (!CGRectContainsPoint(area, p1) || !hasAxis())
        return;
    if (!tracking) {
        tracking = true;
        if (listener != nullptr)
            listener->swipeBegan(*this);
    }
    NSInteger k1 = 0, o1 = 0;
    slotIndexAndOffset(p1, k1, o1);
    // A begin in a gap starts the swipe without entering a slot; a later move can enter one.
    if (k1 >= 0 && k1 < slotCount && o1 < activeRange)
        enter(k1, pointInTheIndex(p1, o1));
}

void SwipeSliderMediator::touchMoved(const UITouch& touch, UIEvent*)
{
    crossSlots(stepFor(touch, false), false);
}

void SwipeSliderMediator::touchEnded(const UITouch& touch, UIEvent*)
{
    endStep(stepFor(touch, false));
}

void SwipeSliderMediator::endStep(const Step& s)
{
    crossSlots(s, true);
}

void SwipeSliderMediator::crossSlots(const Step& s, bool ending)
{
    // The slots between the last point and this one are entered and left in the finger's order. A move leaves
    // the slot it arrives in open while the finger is inside it; the end of the touch closes it in any case.
    if ((!s.in0 && !s.in1) || !hasAxis())
        return;
    NSInteger k0 = s.k0;
    // Moving back: with an interval of 50 and an active range of 40, a step from 120 to 20 leaves
    // slot 2, enters and leaves slot 1, then enters slot 0. From 145, in the gap after slot 2,
    // nothing is left first, and slot 2 itself is crossed by the loop.
    if (s.k1 < k0) {
        if (s.o0 < activeRange) {
            exit(k0, s.pt);
            k0 -= 1;
        }
        if (k0 < 0)
            return;
        for (NSInteger k = k0; k > s.k1; --k) {
            enter(k, s.pt);
            exit(k, s.pt);
        }
        // Coming from behind, the finger meets the gap first, so the slot's active part has not
        // been reached yet.
        if (s.o1 >= activeRange)
            return;
        enter(s.k1, s.pt);
        if (ending || !s.in1)
            exit(s.k1, s.pt);
    } else if (s.k1 > k0) {
        if (s.o0 < activeRange)
            exit(k0, s.pt);
        for (NSInteger k = k0 + 1; k < s.k1; ++k) {
            enter(k, s.pt);
            exit(k, s.pt);
        }
        // Moving forward, the active part comes before the gap, so the slot is entered even if the
        // finger is already past it, and then closed at once.
        enter(s.k1, s.pt);
        if (ending || !s.a1)
            exit(s.k1, s.pt);
    } else {
        if (k0 < 0)
            return;
        if (ending) {
            // The last step may itself come out of the gap; the slot is then entered first, so
            // that the exit below has its enter.
            if (s.a1 && !s.a0)
                enter(k0, s.pt);
            exit(k0, s.pt);
        } else if (s.a0 && !s.a1) {
            // Covers a move into the gap as well as one off the row sideways.
            exit(k0, s.pt);
        } else if (s.a1 && !s.a0) {
            enter(k0, s.pt);
        } else {
            moved(k0, s.pt);
        }
    }
}
