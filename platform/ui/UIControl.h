#pragma once
// Controls: views with a state (normal, highlighted, selected, disabled) that track a touch and send control
// events (touch down, drags inside and outside, enter and exit, touch up inside and outside, cancel, value and
// editing changes) to the actions registered for them. A touch counts as inside while it stays within 70 points
// of the bounds. A cancelled touch ends tracking as an end does (highlight cleared, touch cancel sent), and a touch
// that begins while an old one is still tracked first cancels the old one.
#include "platform/ui/UIView.h"

#include <functional>
#include <vector>

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2
};

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF
};

enum UIControlContentHorizontalAlignment {
    UIControlContentHorizontalAlignmentCenter = 0,
    UIControlContentHorizontalAlignmentLeft = 1,
    UIControlContentHorizontalAlignmentRight = 2,
    UIControlContentHorizontalAlignmentFill = 3
};

enum UIControlContentVerticalAlignment {
    UIControlContentVerticalAlignmentCenter = 0,
    UIControlContentVerticalAlignmentTop = 1,
    UIControlContentVerticalAlignmentBottom = 2,
    UIControlContentVerticalAlignmentFill = 3
};

class UIControl : public UIView
{
public:
    /// An action: called with the control and the event that caused it (null when sent by code).
    using Action = std::function<void(UIControl* sender, UIEvent* event)>;
    /// How far outside the bounds (points) a tracked touch still counts as inside.
    static constexpr double touchOutsideMargin = 70;

    explicit UIControl(const CGRect& frame = CGRectZero);

    // State.
    bool isEnabled() const { return enabled; }
    virtual void setEnabled(bool value);
    bool isSelected() const { return selected; }
    virtual void setSelected(bool value);
    bool isHighlighted() const { return highlighted; }
    virtual void setHighlighted(bool value);
    /// The state as a mask of UIControlState values.
    unsigned state() const;

    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontal; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return vertical; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a);

    // Target-action. `target` identifies the registration for removeTarget (may be null).
    void addTarget(const void* target, Action action, unsigned controlEvents);
    void addTarget(Action action, unsigned controlEvents) { addTarget(nullptr, std::move(action), controlEvents); }
    /// Removes the given events from the registrations of a target (of every target when it is null); a
    /// registration left with no events is dropped.
    void removeTarget(const void* target, unsigned controlEvents);
    /// The events some action is registered for.
    unsigned allControlEvents() const;
    /// Calls the actions of each event in the mask, event by event in the order of the bits, each event's actions
    /// in the order they were added.
    void sendActionsForControlEvents(unsigned controlEvents, UIEvent* event = nullptr);

    // Tracking.
    bool isTracking() const { return tracking; }
    bool isTouchInside() const { return touchInside; }
    /// Hooks for custom controls: begin returns whether to track the touch, continue whether to go on.
    virtual bool beginTracking(UITouch* touch, UIEvent* event);
    virtual bool continueTracking(UITouch* touch, UIEvent* event);
    virtual void endTracking(UITouch* touch, UIEvent* event);
    virtual void cancelTracking(UIEvent* event);

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    /// Called when enabled, selected or highlighted change (controls redraw or restyle here).
    virtual void stateDidChange() { setNeedsDisplay(); }
    /// Whether a point in bounds coordinates counts as inside for a tracked touch.
    bool isInsideForTracking(CGPoint point) const;

private:
    struct Registration {
        const void* target;
        Action action;
        unsigned events;
    };
    void finishTracking(bool cancelled, UITouch* touch, UIEvent* event);

    std::vector<Registration> registrations;
    bool enabled = true, selected = false, highlighted = false;
    bool tracking = false, touchInside = false;
    UIControlContentHorizontalAlignment horizontal = UIControlContentHorizontalAlignmentCenter;
    UIControlContentVerticalAlignment vertical = UIControlContentVerticalAlignmentCenter;
};
