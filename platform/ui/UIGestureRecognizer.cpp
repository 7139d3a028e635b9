/*
 * Turns the touches handed to a view's recognisers into taps, swipes, long presses and pans. Each
 * subclass measures the touch in window coordinates and reports its verdict through setState,
 * which settles conflicts with the other recognisers on the same touch, cancels the view's touch
 * and then runs the actions. The base touchesBegan stores the touch that the later calls rely on,
 * so subclasses call it first. After a sequence, sequenceFinished returns a finished recogniser to
 * possible through reset, where subclasses drop their own progress.
 */
#include "platform/ui/UIGestureRecognizer.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <cmath>

namespace
{
std::shared_ptr<UITouch> firstTouch(const UITouchSet& touches)
{
    return touches.empty() ? nullptr : *touches.begin();
}

double distance(CGPoint a, CGPoint b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

// Attaching to views (UIView's side, kept here beside the recognisers).
void UIView::addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer)
{
    if (!recognizer || std::find(recognizers.begin(), recognizers.end(), recognizer) != recognizers.end())
        return;
    // A recogniser belongs to one view at a time, so it leaves the previous one first; that also
    // resets any gesture in progress.
    if (auto* previous = recognizer->view())
        previous->removeGestureRecognizer(recognizer.get());
    recognizer->setView(this);
    recognizers.push_back(std::move(recognizer));
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer)
{
    auto it =
        std::find_if(recognizers.begin(), recognizers.end(), [&](const auto& g) { return g.get() == recognizer; });
    if (it == recognizers.end())
        return;
    // The list may hold the last reference, so this one keeps the recogniser alive for the two
    // calls after the erase.
    auto keep = *it;
    recognizers.erase(it);
    // reset sets the state directly, so removing an active recogniser calls no cancelled action.
    keep->reset();
    keep->setView(nullptr);
}

UIGestureRecognizer::UIGestureRecognizer(const void* target, Action action)
{
    addTarget(target, std::move(action));
}

UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::addTarget(const void* target, Action action)
{
    if (action)
        targets.push_back({target, std::move(action)});
}

void UIGestureRecognizer::removeTarget(const void* target)
{
    std::erase_if(targets, [&](const Target& t) { return target == nullptr || t.target == target; });
}

void UIGestureRecognizer::setEnabled(bool value)
{
    if (enabled == value)
        return;
    enabled = value;
    if (!enabled) {
        // Only a gesture that has begun is reported as cancelled; from any other state the
        // recogniser just resets without calling its actions.
        if (currentState == UIGestureRecognizerStateBegan || currentState == UIGestureRecognizerStateChanged)
            setState(UIGestureRecognizerStateCancelled);
        reset();
    }
}

CGPoint UIGestureRecognizer::locationInView(const UIView* v) const
{
    return touch ? touch->locationInView(v) : CGPoint{};
}

bool UIGestureRecognizer::shouldReceive(UITouch* t)
{
    if (!enabled || attachedView == nullptr)
        return false;
    return delegatePtr == nullptr || delegatePtr->gestureRecognizer(this, t);
}

void UIGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*)
{
    touch = firstTouch(touches);
}
void UIGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*)
{
    // A gesture already reported ends as cancelled, which calls the actions; one still undecided
    // fails silently. Finished states stay as they are.
    if (currentState == UIGestureRecognizerStateBegan || currentState == UIGestureRecognizerStateChanged)
        setState(UIGestureRecognizerStateCancelled);
    else if (currentState == UIGestureRecognizerStatePossible)
        setState(UIGestureRecognizerStateFailed);
}

void UIGestureRecognizer::sequenceFinished()
{
    // A recogniser still in possible is left alone, which lets a multi-tap count survive from one
    // touch to the next.
    if (isFinished())
        reset();
}

void UIGestureRecognizer::reset()
{
    currentState = UIGestureRecognizerStatePossible;
    touch.reset();
}

bool UIGestureRecognizer::mayRecognizeWith(UIGestureRecognizer* other)
{
    // Consent from either delegate is enough for both to go on.
    return (delegatePtr != nullptr && delegatePtr->gestureRecognizer(this, other)) ||
           (other->delegatePtr != nullptr && other->delegatePtr->gestureRecognizer(other, this));
}

void UIGestureRecognizer::cancelTouchesInView()
{
    // The flag on the touch makes sure the view gets the cancellation once, even when several
    // recognisers start on the same touch.
    if (!cancelsTouches || !touch || touch->cancelledInView || !touch->hitView)
        return;
    touch->cancelledInView = true;
    // Holds the touch through the view's handler, even if that handler resets this recogniser and
    // so clears its member.
    auto keep = touch;
    const UITouchSet touches{keep};
    UIEvent event(touches, keep->timestamp());
    // The view sees the cancelled phase only during its call; afterwards the touch gets its real
    // phase back for whoever else still follows it.
    const auto phase = keep->touchPhase;
    keep->touchPhase = UITouchPhaseCancelled;
    keep->hitView->touchesCancelled(touches, &event);
    keep->touchPhase = phase;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state)
{
    // Discrete gestures jump from possible straight to ended (the same value as recognized), so
    // both ways of starting pass the checks below. Later changes skip them.
    const bool starting = currentState == UIGestureRecognizerStatePossible &&
                          (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateEnded);
    if (starting) {
        bool allowed = delegatePtr == nullptr || delegatePtr->gestureRecognizerShouldBegin(this);
        // A recogniser already active on this touch wins over a later one.
        if (allowed && touch)
            for (auto& other : touch->gestureRecognizers)
                if (other.get() != this &&
                    (other->currentState == UIGestureRecognizerStateBegan ||
                     other->currentState == UIGestureRecognizerStateChanged) &&
                    !mayRecognizeWith(other.get()))
                    allowed = false;
        // A refused start becomes a failure: no other recogniser is failed, the view keeps its
        // touch and no action runs.
        if (!allowed) {
            currentState = UIGestureRecognizerStateFailed;
            return;
        }
        // Iterates over a copy, because the delegates asked on the way could change the touch's
        // list.
        if (touch)
            for (auto& other : std::vector<std::shared_ptr<UIGestureRecognizer>>(touch->gestureRecognizers))
                if (other.get() != this && other->currentState == UIGestureRecognizerStatePossible &&
                    !mayRecognizeWith(other.get()))
                    other->failQuietly();
    }
    currentState = state;
    if (state == UIGestureRecognizerStateFailed)
        return;
    // The view's touch is cancelled before the actions run, so an action finds the view already
    // out of its pressed handling.
    if (starting)
        cancelTouchesInView();
    // The copy lets an action add or remove targets while the loop runs; such changes count from
    // the next state change.
    for (auto& t : std::vector<Target>(targets))
        t.action(this);
}

void UIGestureRecognizer::failQuietly()
{
    // Written directly instead of through setState, since the loser needs no delegate question and
    // no action. The stopped hook then drops timers and counts that would otherwise outlive the
    // failure.
    currentState = UIGestureRecognizerStateFailed;
    stopped();
}

// Tap.

void UITapGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesBegan(touches, event);
    if (!touch)
        return;
    // The gap runs from the last lift to this touch down: after a lift at 1.00 s, a touch at 1.30
    // s continues the count and one at 1.40 s starts over.
    if (taps > 0 && touch->timestamp() - lastEnd > maximumTapInterval)
        taps = 0;
    start = touch->windowLocation;
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*)
{
    if (touch && state() == UIGestureRecognizerStatePossible &&
        distance(touch->windowLocation, start) > allowableMovement)
        setState(UIGestureRecognizerStateFailed);
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*)
{
    if (!touch || state() != UIGestureRecognizerStatePossible)
        return;
    if (distance(touch->windowLocation, start) > allowableMovement) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    // With two taps required, the first lift makes the count 1 and leaves the state possible, so
    // sequenceFinished does not reset it; the second lift recognises.
    ++taps;
    lastEnd = touch->timestamp();
    if (taps >= tapsRequired)
        setState(UIGestureRecognizerStateRecognized);
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesCancelled(touches, event);
}

void UITapGestureRecognizer::reset()
{
    UIGestureRecognizer::reset();
    taps = 0;
}

void UITapGestureRecognizer::stopped()
{
    taps = 0;
}

// Swipe.

void UISwipeGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesBegan(touches, event);
    if (touch) {
        start = touch->windowLocation;
        startTime = touch->timestamp();
    }
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*)
{
    if (!touch || state() != UIGestureRecognizerStatePossible)
        return;
    // Time is checked before distance, so a stroke that gets far enough too late still fails.
    if (touch->timestamp() - startTime > maximumDuration) {
        setState(UIGestureRecognizerStateFailed);
        return;
    }
    const double dx = touch->windowLocation.x - start.x, dy = touch->windowLocation.y - start.y;
    unsigned seen = 0;
    // The main axis must exceed twice the other: a move of (60, 20) is a swipe right, while (60,
    // 35) decides nothing yet because 60 is not above 70. Positive y points down.
    if (std::fabs(dx) >= minimumDistance && std::fabs(dx) > 2 * std::fabs(dy))
        seen = dx > 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft;
    else if (std::fabs(dy) >= minimumDistance && std::fabs(dy) > 2 * std::fabs(dx))
        seen = dy > 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp;
    if (seen == 0)
        return;
    // The first clear stroke decides: in a direction outside the mask it fails at once rather than
    // waiting for the finger to turn.
    setState((seen & directions) != 0 ? UIGestureRecognizerStateRecognized : UIGestureRecognizerStateFailed);
}

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    // The lift is judged like one last move, so a stroke that reaches the distance only there
    // still counts; anything undecided then fails.
    touchesMoved(touches, event);
    if (state() == UIGestureRecognizerStatePossible)
        setState(UIGestureRecognizerStateFailed);
}

// Long press.

UILongPressGestureRecognizer::~UILongPressGestureRecognizer()
{
    // The frame callback captures this object, so it must be gone before the object is.
    stopTimer();
}

void UILongPressGestureRecognizer::stopTimer()
{
    if (timer != 0)
        platform::ui::AnimationClock::shared().removeFrameCallback(timer);
    timer = 0;
}

void UILongPressGestureRecognizer::stopped()
{
    stopTimer();
}

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesBegan(touches, event);
    if (!touch)
        return;
    start = touch->windowLocation;
    // Clears a timer left from an earlier touch, so that at most one callback is registered.
    stopTimer();
    auto& clock = platform::ui::AnimationClock::shared();
    // The deadline is on the animation clock, because a finger held still need not send any touch
    // that could trigger the check.
    const double due = clock.now() + duration;
    timer = clock.addFrameCallback([this, due](double now) {
        // The small tolerance lets a frame that falls on the deadline count despite rounding,
        // instead of waiting one frame more.
        if (now + 1e-9 < due)
            return;
        stopTimer();
        if (state() == UIGestureRecognizerStatePossible && touch)
            setState(UIGestureRecognizerStateBegan);
    });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*)
{
    if (!touch)
        return;
    if (state() == UIGestureRecognizerStatePossible) {
        // The movement limit applies only while waiting. Once the press has begun, the finger may
        // go anywhere and each move reports a change.
        if (distance(touch->windowLocation, start) > movement) {
            stopTimer();
            setState(UIGestureRecognizerStateFailed);
        }
    } else if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged) {
        setState(UIGestureRecognizerStateChanged);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*)
{
    // Stopped before the state is judged: a lift before the deadline is a failed press and must
    // not begin afterwards.
    stopTimer();
    if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged)
        setState(UIGestureRecognizerStateEnded);
    else if (state() == UIGestureRecognizerStatePossible)
        setState(UIGestureRecognizerStateFailed);
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    stopTimer();
    UIGestureRecognizer::touchesCancelled(touches, event);
}

void UILongPressGestureRecognizer::reset()
{
    stopTimer();
    UIGestureRecognizer::reset();
}

// Pan.

void UIPanGestureRecognizer::record()
{
    // With samples at 0.00, 0.05, 0.12 and 0.16 s, the first is dropped because 0.16 - 0.05 is at
    // least 0.1; the next stays because 0.16 - 0.12 is not.
    samples.push_back({touch->timestamp(), touch->windowLocation});
    // Keep the last tenth of a second (and at least two samples) for the velocity.
    while (samples.size() > 2 && samples.back().time - samples[1].time >= 0.1)
        samples.erase(samples.begin());
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesBegan(touches, event);
    samples.clear();
    if (touch) {
        start = touch->windowLocation;
        record();
    }
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*)
{
    if (!touch)
        return;
    // Recorded before the state changes, so an action that asks for the velocity gets this move
    // included.
    record();
    if (state() == UIGestureRecognizerStatePossible) {
        // The start point is not moved here, so the first translation reported already contains
        // the distance that triggered the pan.
        if (distance(touch->windowLocation, start) > slop)
            setState(UIGestureRecognizerStateBegan);
    } else if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged) {
        setState(UIGestureRecognizerStateChanged);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*)
{
    if (!touch)
        return;
    // A release where the last move left off adds no movement: the velocity stays that of the moves.
    if (samples.empty() || samples.back().point != touch->windowLocation)
        record();
    if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged)
        setState(UIGestureRecognizerStateEnded);
    else if (state() == UIGestureRecognizerStatePossible)
        setState(UIGestureRecognizerStateFailed);
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    UIGestureRecognizer::touchesCancelled(touches, event);
}

void UIPanGestureRecognizer::reset()
{
    UIGestureRecognizer::reset();
    samples.clear();
}

CGPoint UIPanGestureRecognizer::translationInView(const UIView* v) const
{
    if (!touch)
        return {};
    // Both points are converted before subtracting, so the difference follows the view's own scale
    // and rotation.
    const CGPoint now = touch->locationInView(v);
    const CGPoint from = v != nullptr ? v->convertPointFromView(start, nullptr) : start;
    return {now.x - from.x, now.y - from.y};
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView* v)
{
    if (!touch)
        return;
    // The start moves so that the current location lies `translation` away from it.
    const CGPoint now = touch->locationInView(v);
    // A translation of zero puts the start at the current location; a caller that does this after
    // each change reads increments instead of a total.
    const CGPoint from{now.x - translation.x, now.y - translation.y};
    start = v != nullptr ? v->convertPointToView(from, nullptr) : from;
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* v) const
{
    // A finger that has rested for a tenth of a second has no velocity left.
    if (samples.size() < 2 || (touch && touch->timestamp() - samples.back().time > 0.1))
        return {};
    // Average over the kept samples, oldest to newest: 30 points in 0.1 s gives 300 points per
    // second.
    const auto& a = samples.front();
    const auto& b = samples.back();
    const double dt = b.time - a.time;
    // Samples with equal timestamps give no usable interval and would divide by zero.
    if (dt <= 0)
        return {};
    CGPoint pa = a.point, pb = b.point;
    if (v != nullptr) {
        pa = v->convertPointFromView(pa, nullptr);
        pb = v->convertPointFromView(pb, nullptr);
    }
    return {(pb.x - pa.x) / dt, (pb.y - pa.y) / dt};
}
