/*
 * Turns the touches a view receives into control events and calls the actions registered for them.
 * touchesBegan opens tracking, touchesMoved updates it, and touchesEnded or touchesCancelled
 * closes it through finishTracking; the tracking and touchInside flags carry the state between
 * these calls. The setters for enabled, selected and highlighted report through stateDidChange()
 * only when the value differs.
 */
#include "platform/ui/UIControl.h"

UIControl::UIControl(const CGRect& frame) : UIView(frame) {}

void UIControl::setEnabled(bool value)
{
    if (enabled == value)
        return;
    // Stored before tracking ends, so cancel actions that read state() already see the control as
    // disabled.
    enabled = value;
    // A control disabled while tracking stops tracking as if its touch were cancelled.
    if (!enabled && tracking)
        finishTracking(true, nullptr, nullptr);
    stateDidChange();
}

void UIControl::setSelected(bool value)
{
    if (selected == value)
        return;
    selected = value;
    stateDidChange();
}

void UIControl::setHighlighted(bool value)
{
    if (highlighted == value)
        return;
    highlighted = value;
    stateDidChange();
}

unsigned UIControl::state() const
{
    // Highlighted and selected together give 1 | 4 = 5.
    unsigned s = UIControlStateNormal;
    if (highlighted)
        s |= UIControlStateHighlighted;
    if (!enabled)
        s |= UIControlStateDisabled;
    if (selected)
        s |= UIControlStateSelected;
    return s;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment a)
{
    horizontal = a;
    setNeedsLayout();
    setNeedsDisplay();
}

void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment a)
{
    vertical = a;
    setNeedsLayout();
    setNeedsDisplay();
}

void UIControl::addTarget(const void* target, Action action, unsigned controlEvents)
{
    // An empty std::function would throw when called, and a zero mask could never match an event.
    // Adding the same target twice keeps two entries, and both run.
    if (action && controlEvents != 0)
        registrations.push_back({target, std::move(action), controlEvents});
}

void UIControl::removeTarget(const void* target, unsigned controlEvents)
{
    // Bits are cleared first and emptied entries erased afterwards, so the vector keeps its size
    // during the loop. Removing 1 from events 5 leaves 4, and the entry stays.
    for (auto& r : registrations)
        if (target == nullptr || r.target == target)
            r.events &= ~controlEvents;
    std::erase_if(registrations, [](const Registration& r) { return r.events == 0; });
}

unsigned UIControl::allControlEvents() const
{
    unsigned all = 0;
    for (auto& r : registrations)
        all |= r.events;
    return all;
}

void UIControl::sendActionsForControlEvents(unsigned controlEvents, UIEvent* event)
{
    // Actions may add or remove registrations (or release the control): work on a copy, keep the control alive.
    auto keep = weak_from_this().lock();
    // Each pass takes the lowest set bit, then bits &= bits - 1 clears it: a mask of 3 sends 1,
    // then 2, then stops.
    for (unsigned bits = controlEvents; bits != 0; bits &= bits - 1) {
        const unsigned bit = bits & (~bits + 1);
        // Copied afresh for each bit, so a registration removed by an action still runs for the
        // current event but not for the next one.
        const auto current = registrations;
        for (auto& r : current)
            if ((r.events & bit) != 0)
                r.action(this, event);
    }
}

bool UIControl::isInsideForTracking(CGPoint p) const
{
    // Negative insets grow the rectangle: bounds spanning 0 to 100 accept points from -70 to 170.
    return CGRectContainsPoint(CGRectInset(bounds(), -touchOutsideMargin, -touchOutsideMargin), p);
}

bool UIControl::beginTracking(UITouch*, UIEvent*)
{
    return true;
}
bool UIControl::continueTracking(UITouch*, UIEvent*)
{
    return true;
}
void UIControl::endTracking(UITouch*, UIEvent*) {}
void UIControl::cancelTracking(UIEvent*) {}

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    if (!enabled || touches.empty())
        return;
    // A touch sequence that was never ended or cancelled must not leave the control stuck in tracking.
    if (tracking)
        finishTracking(true, nullptr, event);
    UITouch* t = touches.begin()->get();
    touchInside = true;
    tracking = beginTracking(t, event);
    setHighlighted(true);
    sendActionsForControlEvents(
        t->tapCount() > 1 ? UIControlEventTouchDown | UIControlEventTouchDownRepeat : UIControlEventTouchDown, event);
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    if (!enabled || touches.empty() || !tracking)
        return;
    UITouch* t = touches.begin()->get();
    const bool inside = isInsideForTracking(t->locationInView(this));
    const bool was = touchInside;
    touchInside = inside;
    setHighlighted(inside);
    // Crossing the edge sends enter or exit first, then the drag event for the new side.
    if (inside != was)
        sendActionsForControlEvents(inside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit, event);
    sendActionsForControlEvents(inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside, event);
    // Tracking is tested again because an action just sent may have disabled the control, which
    // already ended it.
    if (tracking && !continueTracking(t, event)) {
        // The control stopped tracking on its own: the touch goes on, but sends nothing more.
        tracking = false;
        setHighlighted(false);
    }
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    if (!tracking || touches.empty())
        return;
    UITouch* t = touches.begin()->get();
    // Measured again at the release point, since finishTracking chooses between touch up inside
    // and outside from this flag.
    touchInside = isInsideForTracking(t->locationInView(this));
    finishTracking(false, t, event);
}

void UIControl::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    if (!tracking)
        return;
    finishTracking(true, touches.empty() ? nullptr : touches.begin()->get(), event);
}

void UIControl::finishTracking(bool cancelled, UITouch* t, UIEvent* event)
{
    // Saved before the reset below, which would otherwise make every release count as outside.
    // Both flags are cleared before hooks and actions run, so an action that disables the control
    // does not trigger a second cancel.
    const bool inside = touchInside;
    tracking = false;
    touchInside = false;
    setHighlighted(false);
    if (cancelled) {
        cancelTracking(event);
        sendActionsForControlEvents(UIControlEventTouchCancel, event);
    } else {
        endTracking(t, event);
        sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
    }
}
