#pragma once
// Scroll views: a view whose bounds origin (the content offset) moves over a larger content. A finger (or the
// mouse) that moves more than 10 points becomes a drag, which cancels the touch in the subview it began on; the
// content follows the finger, stretches past its edges with half resistance when it bounces (and stops there when
// it does not), decelerates after a flick, springs back inside its edges, and settles on whole pages when paging.
// A wheel or touchpad moves it within its edges. Motion runs on the animation clock. Indicators show while it moves.
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIView.h"

#include <memory>

class UIScrollView;

/// Deceleration rates: the share of its speed a decelerating scroll keeps per millisecond.
inline constexpr double UIScrollViewDecelerationRateNormal = 0.998;
inline constexpr double UIScrollViewDecelerationRateFast = 0.99;

class UIScrollViewDelegate
{
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView*) {}
    virtual void scrollViewWillBeginDragging(UIScrollView*) {}
    /// The drag ends with a velocity (points per millisecond, in the direction the offset moves); the delegate
    /// may change where the content comes to rest.
    virtual void scrollViewWillEndDragging(UIScrollView*, CGPoint /*velocity*/, CGPoint* /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(UIScrollView*, bool /*decelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView*) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView*) {}
    /// An animated setContentOffset or scrollRectToVisible has arrived.
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView*) {}
};

class UIScrollView : public UIView
{
public:
    explicit UIScrollView(const CGRect& frame = CGRectZero);
    ~UIScrollView() override;
    static std::shared_ptr<UIScrollView> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<UIScrollView>(frame);
    }

    CGSize contentSize() const { return content; }
    void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin; }
    void setContentOffset(CGPoint offset);
    /// Animated: the content glides to the offset on the animation clock and the delegate hears
    /// scrollViewDidEndScrollingAnimation on arrival.
    void setContentOffset(CGPoint offset, bool animated);
    UIEdgeInsets contentInset() const { return inset; }
    void setContentInset(const UIEdgeInsets& insets);
    /// The smallest and largest offsets that keep the content (with its insets) filling the view.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    bool bounces() const { return bouncing; }
    void setBounces(bool value) { bouncing = value; }
    bool alwaysBounceVertical() const { return bounceVertical; }
    void setAlwaysBounceVertical(bool value) { bounceVertical = value; }
    bool alwaysBounceHorizontal() const { return bounceHorizontal; }
    void setAlwaysBounceHorizontal(bool value) { bounceHorizontal = value; }
    bool isPagingEnabled() const { return paging; }
    void setPagingEnabled(bool value) { paging = value; }
    bool isScrollEnabled() const { return scrollable; }
    void setScrollEnabled(bool value);
    bool showsVerticalScrollIndicator() const { return showsVertical; }
    void setShowsVerticalScrollIndicator(bool value) { showsVertical = value; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal; }
    void setShowsHorizontalScrollIndicator(bool value) { showsHorizontal = value; }
    double decelerationRate() const { return rate; }
    void setDecelerationRate(double value) { rate = value; }

    UIScrollViewDelegate* delegate() const { return delegatePtr; }
    void setDelegate(UIScrollViewDelegate* d) { delegatePtr = d; }

    /// A finger is on the content (it may not have moved yet).
    bool isTracking() const { return tracking; }
    /// The content follows a finger.
    bool isDragging() const { return dragging; }
    /// The content moves on its own after a drag (deceleration, bounce back, paging).
    bool isDecelerating() const { return decelerating; }

    /// Moves the content the least that shows the rectangle (content coordinates), within the edges.
    void scrollRectToVisible(const CGRect& rect, bool animated);

    /// The recogniser that turns drags into scrolling.
    UIPanGestureRecognizer* panGestureRecognizer() const { return pan.get(); }

    /// A wheel or touchpad movement in points (positive moves the content right/down). Returns false when the
    /// view cannot move that way (so an enclosing scroll view may take it).
    bool scrollWheel(CGFloat deltaX, CGFloat deltaY);

    /// The indicator views (shown while the content moves, when enabled and the content is larger).
    UIView* verticalScrollIndicator() const { return verticalIndicator.get(); }
    UIView* horizontalScrollIndicator() const { return horizontalIndicator.get(); }

    void setBounds(const CGRect& bounds) override;

    /// Whether a drag that begins on a subview may scroll the content (and cancel that subview's touch); a view
    /// that tracks drags of its own (an index bar) answers no, so the content stays put. Yes by default.
    virtual bool touchesShouldCancelInContentView(UIView* /*view*/) { return true; }

private:
    class Pan;
    class PanDelegate;
    struct Axis {
        enum Kind { Idle, Decay, Spring } kind = Idle;
        double start = 0, target = 0, velocity = 0; // points, points per second
        double position = 0;
        double begin = 0; // clock time the current kind of motion started
    };
    friend class Pan;

    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    void touchDown();
    void touchUp();
    void handlePan();
    void startMotion(CGPoint target, CGPoint velocity, bool decay, bool animation);
    void stopMotion();
    void frame(double now);
    bool stepAxis(Axis& axis, double t, double lo, double hi);
    void motionFinished();
    void updateIndicators();
    void hideIndicatorsLater();

    std::shared_ptr<UIPanGestureRecognizer> pan;
    std::unique_ptr<PanDelegate> panDelegate;
    std::shared_ptr<UIView> verticalIndicator, horizontalIndicator;
    UIScrollViewDelegate* delegatePtr = nullptr;
    CGSize content{0, 0};
    UIEdgeInsets inset = UIEdgeInsetsZero;
    bool bouncing = true, bounceVertical = false, bounceHorizontal = false;
    bool paging = false, scrollable = true, showsVertical = true, showsHorizontal = true;
    double rate = UIScrollViewDecelerationRateNormal;
    bool tracking = false, dragging = false, decelerating = false, animating = false;
    CGPoint dragStart;
    Axis motionX, motionY;
    int motionTimer = 0;
    int hideTimer = 0;
    double hideAt = 0;
};
