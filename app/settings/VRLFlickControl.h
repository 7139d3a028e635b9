#pragma once
// The base of the equaliser's custom controls (the band slider and the gain knob): a control that tracks one
// touch of its own and tells a flick from a drag by a short time window after the touch went down. Moves within
// the window do not count, so a touch that ends inside it is a flick, and one held longer is a drag.
#include "platform/ui/UIControl.h"

class VRLFlickControl : public UIControl
{
public:
    /// The length of the flick window.
    static constexpr double defaultFlickInterval = 0.12;

    explicit VRLFlickControl(const CGRect& frame = CGRectZero);

    double flickInterval() const { return flickWindow; }
    void setFlickInterval(double seconds) { flickWindow = seconds; }

    /// Where and when the tracked touch went down.
    CGPoint initialPosition() const { return downPosition; }
    double initialTimestamp() const { return downTime; }

protected:
    /// Records the touch-down point and time (the start of the flick window).
    void startFlickWindow(CGPoint point, double timestamp);
    /// More than the window has passed since the touch went down: a move at this time counts as a drag.
    bool isPastFlickWindow(double timestamp) const { return timestamp - downTime > flickWindow; }
    /// Less than the window has passed: an end at this time is a flick.
    bool isWithinFlickWindow(double timestamp) const { return timestamp - downTime < flickWindow; }

    /// The one touch of a set (the controls take a single touch), or null.
    static UITouch* singleTouch(const UITouchSet& touches);
    /// The time of an event, else of the touch (events made by code may carry none).
    static double eventTime(const UITouch* touch, const UIEvent* event);

private:
    double flickWindow = defaultFlickInterval;
    CGPoint downPosition{};
    double downTime = 0;
};
