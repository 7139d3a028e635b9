#pragma once
// Gesture recognisers: objects attached to a view that watch the touches of that view and its subviews and turn
// them into a gesture (a tap, a swipe, a long press, a pan). The window hands every touch to the recognisers of
// the hit view and its ancestors before the view itself. A recogniser moves from possible to began/changed/ended
// (continuous gestures) or straight to recognized (discrete ones), or to failed or cancelled; each change but
// failure calls its actions. Once it recognises, the other recognisers of the touch fail (unless a delegate lets
// them recognise together) and, with cancelsTouchesInView, the hit view's touches are cancelled.
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"

#include <functional>
#include <memory>
#include <vector>

class UIView;
class UIGestureRecognizer;

enum UIGestureRecognizerState {
    UIGestureRecognizerStatePossible,
    UIGestureRecognizerStateBegan,
    UIGestureRecognizerStateChanged,
    UIGestureRecognizerStateEnded,
    UIGestureRecognizerStateCancelled,
    UIGestureRecognizerStateFailed,
    UIGestureRecognizerStateRecognized = UIGestureRecognizerStateEnded
};

class UIGestureRecognizerDelegate
{
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    /// Asked when the recogniser is about to leave the possible state; false makes it fail.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer*) { return true; }
    /// Asked before a new touch is handed to the recogniser; false keeps the touch from it.
    virtual bool gestureRecognizer(UIGestureRecognizer*, UITouch*) { return true; }
    /// Asked when one of the two recognises while the other may too; true lets both go on.
    virtual bool gestureRecognizer(UIGestureRecognizer*, UIGestureRecognizer*) { return false; }
};

class UIGestureRecognizer
{
public:
    using Action = std::function<void(UIGestureRecognizer* recognizer)>;

    UIGestureRecognizer() = default;
    /// A recogniser with one action; `target` identifies it for removeTarget (may be null).
    UIGestureRecognizer(const void* target, Action action);
    virtual ~UIGestureRecognizer();
    UIGestureRecognizer(const UIGestureRecognizer&) = delete;
    UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

    void addTarget(const void* target, Action action);
    /// Removes the actions of a target (every action when target is null).
    void removeTarget(const void* target);

    UIGestureRecognizerState state() const { return currentState; }
    /// The view the recogniser is attached to; null when none.
    UIView* view() const { return attachedView; }
    bool isEnabled() const { return enabled; }
    /// Disabling an active recogniser cancels its gesture.
    void setEnabled(bool value);
    UIGestureRecognizerDelegate* delegate() const { return delegatePtr; }
    void setDelegate(UIGestureRecognizerDelegate* d) { delegatePtr = d; }
    bool cancelsTouchesInView() const { return cancelsTouches; }
    void setCancelsTouchesInView(bool value) { cancelsTouches = value; }

    /// Where the gesture's touch is in a view (the window's coordinates when view is null).
    CGPoint locationInView(const UIView* view) const;
    size_t numberOfTouches() const { return touch ? 1 : 0; }

    // Called by the window while a touch sequence goes on.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);
    /// True when the recogniser may take this touch (enabled, attached, and its delegate agrees).
    bool shouldReceive(UITouch* touch);
    /// The sequence has ended or was cancelled: a recogniser that has finished goes back to possible.
    void sequenceFinished();
    /// Back to possible, forgetting the touch; subclasses clear their own progress too.
    virtual void reset();

    /// Set by UIView::addGestureRecognizer / removeGestureRecognizer.
    void setView(UIView* view) { attachedView = view; }

protected:
    /// Moves to a state: leaving possible asks the delegate and the other recognisers of the touch; recognising
    /// cancels the view's touches when asked to; every new state but failed calls the actions.
    void setState(UIGestureRecognizerState state);
    bool isFinished() const
    {
        return currentState == UIGestureRecognizerStateEnded || currentState == UIGestureRecognizerStateCancelled ||
               currentState == UIGestureRecognizerStateFailed;
    }
    /// The recogniser stopped watching before the sequence ended (another one recognised): drop timers and counts.
    virtual void stopped() {}
    std::shared_ptr<UITouch> touch;

private:
    void failQuietly();
    struct Target {
        const void* target;
        Action action;
    };
    bool mayRecognizeWith(UIGestureRecognizer* other);
    void cancelTouchesInView();

    std::vector<Target> targets;
    UIGestureRecognizerState currentState = UIGestureRecognizerStatePossible;
    UIView* attachedView = nullptr;
    UIGestureRecognizerDelegate* delegatePtr = nullptr;
    bool enabled = true;
    bool cancelsTouches = true;
};

/// Recognises a number of taps (default one) that each stay within 10 points of where they began and follow each
/// other within 0.35 s.
class UITapGestureRecognizer : public UIGestureRecognizer
{
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    static constexpr double maximumTapInterval = 0.35;
    static constexpr double allowableMovement = 10;

    int numberOfTapsRequired() const { return tapsRequired; }
    void setNumberOfTapsRequired(int taps) { tapsRequired = taps < 1 ? 1 : taps; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

protected:
    void stopped() override;

private:
    int tapsRequired = 1;
    int taps = 0;
    double lastEnd = 0;
    CGPoint start;
};

enum UISwipeGestureRecognizerDirection : unsigned {
    UISwipeGestureRecognizerDirectionRight = 1 << 0,
    UISwipeGestureRecognizerDirectionLeft = 1 << 1,
    UISwipeGestureRecognizerDirectionUp = 1 << 2,
    UISwipeGestureRecognizerDirectionDown = 1 << 3
};

/// Recognises a quick stroke of at least 50 points in one of its directions (default right), mostly along that
/// axis, within 0.5 s of the touch down.
class UISwipeGestureRecognizer : public UIGestureRecognizer
{
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    static constexpr double minimumDistance = 50;
    static constexpr double maximumDuration = 0.5;

    unsigned direction() const { return directions; }
    void setDirection(unsigned d) { directions = d; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    unsigned directions = UISwipeGestureRecognizerDirectionRight;
    CGPoint start;
    double startTime = 0;
};

/// Recognises a touch held still (within allowableMovement) for minimumPressDuration (0.5 s) on the animation
/// clock; it then reports began, changed as the finger moves, and ended when it lifts.
class UILongPressGestureRecognizer : public UIGestureRecognizer
{
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    ~UILongPressGestureRecognizer() override;

    double minimumPressDuration() const { return duration; }
    void setMinimumPressDuration(double seconds) { duration = seconds; }
    CGFloat allowableMovement() const { return movement; }
    void setAllowableMovement(CGFloat points) { movement = points; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

protected:
    void stopped() override;

private:
    void stopTimer();

    double duration = 0.5;
    CGFloat movement = 10;
    CGPoint start;
    int timer = 0;
};

/// Recognises a drag once the touch has moved 10 points; reports the translation since then began, and the
/// velocity of the last tenth of a second.
class UIPanGestureRecognizer : public UIGestureRecognizer
{
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    static constexpr double slop = 10;

    /// The finger's movement since the touch began, in a view's coordinate axes.
    CGPoint translationInView(const UIView* view) const;
    void setTranslation(CGPoint translation, const UIView* view);
    /// Points per second in a view's axes.
    CGPoint velocityInView(const UIView* view) const;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    void reset() override;

private:
    struct Sample {
        double time;
        CGPoint point;
    };
    void record();
    CGPoint start; // window coordinates
    std::vector<Sample> samples;
};
