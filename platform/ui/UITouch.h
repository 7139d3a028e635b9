#pragma once
// One finger on the screen (here: the mouse from press to release): its view (the one hit when it began), its
// window, phase, timestamp (seconds) and its current and previous locations, given in any view's coordinates.
#include "platform/ui/CGGeometry.h"

#include <memory>
#include <set>
#include <vector>

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum UITouchPhase {
    UITouchPhaseBegan,
    UITouchPhaseMoved,
    UITouchPhaseStationary,
    UITouchPhaseEnded,
    UITouchPhaseCancelled
};

class UITouch
{
public:
    /// The location in a view's coordinates (the window's when view is null).
    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;

    UIView* view() const { return hitView.get(); }
    UIWindow* window() const { return touchWindow; }
    UITouchPhase phase() const { return touchPhase; }
    double timestamp() const { return time; }
    int tapCount() const { return taps; }

    // Set by the window as the touch goes on.
    std::shared_ptr<UIView> hitView;
    UIWindow* touchWindow = nullptr;
    UITouchPhase touchPhase = UITouchPhaseBegan;
    double time = 0;
    int taps = 1;
    CGPoint windowLocation;
    CGPoint previousWindowLocation;
    /// The recognisers that watch this touch (those of the hit view and its ancestors when it began).
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers;
    /// Set once the hit view's touches were cancelled for a recogniser: the view hears no more of this touch.
    bool cancelledInView = false;
};

using UITouchSet = std::set<std::shared_ptr<UITouch>>;
