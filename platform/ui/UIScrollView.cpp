/*
 * Turns finger drags, wheel movements and programmatic requests into changes of the view's bounds
 * origin, which is the content offset. Every offset change made here ends in setBounds, which
 * moves the indicators and then tells the delegate. A drag computes the offset directly in
 * handlePan; when it ends, a resting place is chosen and startMotion hands both axes to a frame
 * callback on the shared animation clock. Each frame steps the axes until neither moves, and
 * motionFinished then clears the flags and reports the end. The flags dragging, decelerating and
 * animating, together with the wheel's hide timer, decide whether indicators show.
 */
#include "platform/ui/UIScrollView.h"

#include "platform/ui/AnimationClock.h"

#include <algorithm>
#include <cmath>

namespace
{
// Stiffness of the critically damped spring that bounces back, settles pages and runs animated scrolls (1/s).
constexpr double springOmega = 14;
// A drag ending faster than this (points per second) turns the page; slower ones settle on the nearest page.
constexpr double pageFlickVelocity = 300;
// The inset is left free at both ends of an indicator's track as well as between the indicator and
// the view's edge.
constexpr double indicatorWidth = 2.5, indicatorInset = 3, indicatorMinimumLength = 7;
// How long indicators stay after a wheel movement (seconds).
constexpr double indicatorLinger = 0.5;

// The offset a finger drags past an edge becomes half as large (with rising resistance further out).
double rubberBand(double overshoot, double dimension)
{
    // A view without a size would mean a division by zero below, so the overshoot is simply
    // halved.
    if (dimension <= 0)
        return overshoot * 0.5;
    const double c = 0.55;
    // The result grows ever more slowly and stays below the dimension, however far the finger
    // goes. With an overshoot of 100 in a view of 500, 100 * 0.55 / 500 is 0.11, and (1 - 1 /
    // 1.11) * 500 gives about 49.5.
    return (1.0 - 1.0 / (overshoot * c / dimension + 1.0)) * dimension;
}
} // namespace

// The scroll view's drag recogniser; it also tells the scroll view when a finger lands and lifts. A touch may
// keep the recogniser alive after its scroll view is gone: the owner is then cleared and it reports to no one.
class UIScrollView::Pan : public UIPanGestureRecognizer
{
public:
    explicit Pan(UIScrollView& o) : owner(&o) {}
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override
    {
        // The owner hears first, so content in motion has already stopped when the base class
        // handles the touch.
        if (owner != nullptr)
            owner->touchDown();
        UIPanGestureRecognizer::touchesBegan(touches, event);
    }
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override
    {
        // The base class goes first, so a handler it runs during this call still finds isTracking
        // true. The owner is tested afterwards because such a handler may have destroyed the
        // scroll view, which clears the pointer.
        UIPanGestureRecognizer::touchesEnded(touches, event);
        if (owner != nullptr)
            owner->touchUp();
    }
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override
    {
        UIPanGestureRecognizer::touchesCancelled(touches, event);
        if (owner != nullptr)
            owner->touchUp();
    }

    // Not owned; null once the scroll view has been destroyed.
    UIScrollView* owner;
};

// Answers the recogniser's questions on the scroll view's behalf. The scroll view owns it and
// detaches it from the recogniser in its destructor, so a plain reference is enough here.
class UIScrollView::PanDelegate : public UIGestureRecognizerDelegate
{
public:
    explicit PanDelegate(UIScrollView& o) : owner(o) {}
    // A drag begins only along an axis the content can move on, so an enclosing scroll view may take the others.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer*) override
    {
        if (!owner.scrollable)
            return false;
        // The larger component decides the axis, and a tie counts as vertical: (12, 4) asks about
        // horizontal scrolling, (3, 3) about vertical.
        const CGPoint t = owner.pan->translationInView(nullptr);
        return std::fabs(t.x) > std::fabs(t.y) ? owner.canScrollHorizontally() : owner.canScrollVertically();
    }
    using UIGestureRecognizerDelegate::gestureRecognizer;
    // Touches that begin on a view tracking drags of its own never become scrolls.
    bool gestureRecognizer(UIGestureRecognizer*, UITouch* touch) override
    {
        return owner.touchesShouldCancelInContentView(touch->view());
    }

private:
    UIScrollView& owner;
};

// The recogniser is shared because a touch may outlast the scroll view, while the delegate is
// owned here and passed on as a raw pointer. That is why the destructor has to undo both
// connections.
UIScrollView::UIScrollView(const CGRect& frame)
    : UIView(frame), pan(std::make_shared<Pan>(*this)), panDelegate(std::make_unique<PanDelegate>(*this))
{
    setClipsToBounds(true);
    pan->addTarget(this, [this](UIGestureRecognizer*) { handlePan(); });
    pan->setDelegate(panDelegate.get());
    addGestureRecognizer(pan);
}

UIScrollView::~UIScrollView()
{
    // Both frame callbacks capture this, so they must be gone from the clock before the object is.
    // A timer id of 0 means that no callback is registered.
    auto& clock = platform::ui::AnimationClock::shared();
    if (motionTimer != 0)
        clock.removeFrameCallback(motionTimer);
    if (hideTimer != 0)
        clock.removeFrameCallback(hideTimer);
    pan->setDelegate(nullptr);
    pan->removeTarget(this);
    // The cast holds because the constructor always creates the recogniser as a Pan.
    static_cast<Pan*>(pan.get())->owner = nullptr;
}

void UIScrollView::setContentSize(CGSize size)
{
    // The offset is left alone even if it now lies beyond the new edges; a later drag, wheel
    // movement or scrollRectToVisible applies them.
    content = size;
    updateIndicators();
}

void UIScrollView::setContentInset(const UIEdgeInsets& insets)
{
    inset = insets;
    updateIndicators();
}

void UIScrollView::setScrollEnabled(bool value)
{
    // This also refuses new drags and wheel movements, but setContentOffset and
    // scrollRectToVisible still move the content.
    scrollable = value;
    // Switching scrolling off in the middle of a drag ends the drag (the recogniser reports cancelled).
    pan->setEnabled(value);
}

CGPoint UIScrollView::minimumContentOffset() const
{
    return {-inset.left, -inset.top};
}

CGPoint UIScrollView::maximumContentOffset() const
{
    // The maximum never falls below the minimum, which the std::clamp calls in this class rely on.
    // With a content height of 1000, a view of 480 and insets of 64 above and 20 below, the range
    // is -64 to 540; content that fits has a single resting offset, the minimum.
    const CGPoint lo = minimumContentOffset();
    const CGSize size = bounds().size;
    return {std::max(lo.x, content.width + inset.right - size.width),
            std::max(lo.y, content.height + inset.bottom - size.height)};
}

bool UIScrollView::canScrollHorizontally() const
{
    // Content that fits can still be dragged when it bounces and is set to do so on this axis.
    return maximumContentOffset().x > minimumContentOffset().x || (bouncing && bounceHorizontal);
}

bool UIScrollView::canScrollVertically() const
{
    return maximumContentOffset().y > minimumContentOffset().y || (bouncing && bounceVertical);
}

void UIScrollView::setBounds(const CGRect& b)
{
    // The old origin has to be read before the base class replaces it. A change of size alone is
    // not a scroll, so it neither moves the indicators nor reaches the delegate.
    const CGPoint old = bounds().origin;
    UIView::setBounds(b);
    if (b.origin != old) {
        updateIndicators();
        if (delegatePtr != nullptr)
            delegatePtr->scrollViewDidScroll(this);
    }
}

void UIScrollView::setContentOffset(CGPoint offset)
{
    auto b = bounds();
    b.origin = offset;
    setBounds(b);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated)
{
    stopMotion();
    // A request for the offset already shown takes the direct path too: there is nothing to
    // animate, and the delegate hears of no animation ending.
    if (!animated || offset == contentOffset()) {
        setContentOffset(offset);
        return;
    }
    animating = true;
    // With no starting velocity and no decay, both axes run as springs released from rest.
    startMotion(offset, {0, 0}, false, true);
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated)
{
    const CGRect visible = bounds();
    CGPoint offset = visible.origin;
    // Moves one axis by the least that shows the span, or aligns with its start when it is longer
    // than the view. With offset 50 and a view of 100, a span from 140 to 170 ends past 150, so
    // the offset becomes 140 + 30 - 100 = 70.
    auto axis = [](double& o, double min, double len, double view) {
        if (min < o || len > view)
            o = min;
        else if (min + len > o + view)
            o = min + len - view;
    };
    axis(offset.x, rect.origin.x, rect.size.width, visible.size.width);
    axis(offset.y, rect.origin.y, rect.size.height, visible.size.height);
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    offset = {std::clamp(offset.x, lo.x, hi.x), std::clamp(offset.y, lo.y, hi.y)};
    if (offset != visible.origin)
        setContentOffset(offset, animated);
}

bool UIScrollView::scrollWheel(CGFloat deltaX, CGFloat deltaY)
{
    // A finger that is dragging has priority over the wheel.
    if (!scrollable || dragging)
        return false;
    const CGPoint now = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
    // A positive delta moves the content right or down, which lowers the offset: from 100, a delta
    // of 30 leads to 70. The wheel stops at the edges and never stretches past them.
    const CGPoint next{std::clamp(now.x - deltaX, lo.x, std::max(lo.x, hi.x)),
                       std::clamp(now.y - deltaY, lo.y, std::max(lo.y, hi.y))};
    if (next == now)
        return false;
    stopMotion();
    setContentOffset(next);
    // A wheel has no moment of release that could hide the indicators, so a timer does it.
    hideIndicatorsLater();
    return true;
}

void UIScrollView::touchDown()
{
    tracking = true;
    // A finger on moving content stops it where it is.
    if (motionTimer != 0) {
        stopMotion();
        decelerating = animating = false;
    }
}

void UIScrollView::touchUp()
{
    tracking = false;
}

void UIScrollView::handlePan()
{
    // The finger is measured in the superview, because this view's own coordinates shift with each
    // change of offset and would feed the scrolling back into the translation.
    const UIView* frameOfReference = superview();
    switch (pan->state()) {
    case UIGestureRecognizerStateBegan:
        stopMotion();
        decelerating = animating = false;
        dragging = true;
        // Changes are computed from this offset, and paging later takes the starting page from it.
        dragStart = contentOffset();
        // Drops the distance the finger covered before the drag was recognised, so the content
        // does not jump at the start.
        pan->setTranslation({0, 0}, frameOfReference);
        if (delegatePtr != nullptr)
            delegatePtr->scrollViewWillBeginDragging(this);
        updateIndicators();
        break;
    case UIGestureRecognizerStateChanged: {
        const CGPoint t = pan->translationInView(frameOfReference);
        const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
        const CGSize size = bounds().size;
        // Works from the drag's start rather than the previous offset, so the rubber band is
        // applied once to the whole overshoot instead of piling up with each event. With start 0,
        // minimum 0 and a view of 500, a finger moved down by 100 gives raw -100 and an offset of
        // about -49.5. An axis that cannot scroll keeps its start.
        auto axis = [this](double start, double delta, double min, double max, double dim, bool can) {
            if (!can)
                return start;
            const double raw = start - delta;
            if (raw < min)
                return bouncing ? min - rubberBand(min - raw, dim) : min;
            if (raw > max)
                return bouncing ? max + rubberBand(raw - max, dim) : max;
            return raw;
        };
        setContentOffset(CGPoint{axis(dragStart.x, t.x, lo.x, hi.x, size.width, canScrollHorizontally()),
                                 axis(dragStart.y, t.y, lo.y, hi.y, size.height, canScrollVertically())});
        break;
    }
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled: {
        dragging = false;
        CGPoint v{0, 0}; // points per second, in the direction the offset moves
        // A cancelled drag keeps zero velocity: it never flicks, but it still settles on a page or
        // springs back from an edge.
        if (pan->state() == UIGestureRecognizerStateEnded) {
            const CGPoint finger = pan->velocityInView(frameOfReference);
            // The offset moves against the finger, hence the signs.
            v = {canScrollHorizontally() ? -finger.x : 0, canScrollVertically() ? -finger.y : 0};
        }
        const CGPoint now = contentOffset(), lo = minimumContentOffset(), hi = maximumContentOffset();
        CGPoint target;
        bool decay = false;
        if (paging) {
            const CGSize page = bounds().size;
            // Picks the page to rest on along one axis. With pages of 320 and a drag from 0 to
            // 100, p is 0.3125: let go slowly it rounds back to page 0, while at 500 points per
            // second floor(p) + 1 gives page 1, offset 320.
            auto settle = [](double offset, double start, double velocity, double pageLength, double min, double max) {
                if (pageLength <= 0)
                    return std::clamp(offset, min, max);
                const double p = offset / pageLength, startPage = std::round(start / pageLength);
                double index = std::round(p);
                if (velocity > pageFlickVelocity)
                    index = std::floor(p) + 1;
                else if (velocity < -pageFlickVelocity)
                    index = std::ceil(p) - 1;
                // One drag turns at most one page. Dragged from page 0 to 1.2 pages and flicked
                // onwards, the index would be 2 and is held at 1.
                index = std::clamp(index, startPage - 1, startPage + 1);
                // The last page may be shorter than the view, so the edges still limit the offset.
                return std::clamp(index * pageLength, min, max);
            };
            target = {settle(now.x, dragStart.x, v.x, page.width, lo.x, hi.x),
                      settle(now.y, dragStart.y, v.y, page.height, lo.y, hi.y)};
        } else {
            // Exponential deceleration keeps `rate` of the speed per millisecond; it travels v * rate / (1 - rate)
            // (v in points per millisecond) before it stops.
            const double travel = rate / (1.0 - rate) / 1000.0;
            target = {now.x + v.x * travel, now.y + v.y * travel};
            decay = true;
        }
        const CGPoint projected = target;
        // The delegate is shown a place within the edges, although the projection may lie beyond
        // them. The copy in computed reveals whether the delegate changed it.
        CGPoint reported{std::clamp(target.x, lo.x, hi.x), std::clamp(target.y, lo.y, hi.y)};
        const CGPoint computed = reported;
        if (delegatePtr != nullptr)
            delegatePtr->scrollViewWillEndDragging(this, {v.x / 1000.0, v.y / 1000.0}, &reported);
        if (reported != computed) {
            // The delegate chose the resting place: glide there.
            target = reported;
            decay = false;
        } else if (decay) {
            // The unclamped projection is used, so the content reaches the edge with its speed
            // intact. If it projects to 1300 and the edge is at 1000, stepAxis meets the edge on
            // the way and bounces or stops there.
            target = projected;
        } else {
            target = reported;
        }
        // Content released past an edge has to return even if it has no speed and its target
        // equals its present offset.
        const bool outside = now.x < lo.x || now.x > hi.x || now.y < lo.y || now.y > hi.y;
        const bool decelerate = outside || std::fabs(target.x - now.x) > 0.5 || std::fabs(target.y - now.y) > 0.5;
        if (delegatePtr != nullptr)
            delegatePtr->scrollViewDidEndDragging(this, decelerate);
        if (decelerate) {
            // Set before the delegate is called, so isDecelerating already answers true there.
            decelerating = true;
            if (delegatePtr != nullptr)
                delegatePtr->scrollViewWillBeginDecelerating(this);
            startMotion(target, v, decay, false);
        } else {
            updateIndicators();
        }
        break;
    }
    default:
        break;
    }
}

// Starts both axes from the current offset at the same clock time. If a frame callback is already
// running it is kept and simply finds the new axes.
void UIScrollView::startMotion(CGPoint target, CGPoint velocity, bool decay, bool animation)
{
    animating = animation;
    auto& clock = platform::ui::AnimationClock::shared();
    const double t0 = clock.now();
    const CGPoint now = contentOffset();
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    auto prepare = [&](Axis& a, double from, double to, double v, double min, double max) {
        a = Axis{};
        a.start = a.position = from;
        a.target = to;
        a.velocity = v;
        a.begin = t0;
        // The small tolerance keeps rounding errors from making an offset exactly at an edge count
        // as outside.
        const bool inside = from >= min - 1e-9 && from <= max + 1e-9;
        if (std::fabs(to - from) <= 0.5 && std::fabs(v) < 1 && inside) {
            // The axis stays idle but must still hold its position, because frame writes both
            // positions into the offset whichever axis moves.
            a.position = to;
            return;
        }
        if (decay && !inside) {
            // Out past an edge after a drag: spring back to that edge.
            a.kind = Axis::Spring;
            a.target = std::clamp(from, min, max);
        } else {
            a.kind = decay ? Axis::Decay : Axis::Spring;
        }
    };
    prepare(motionX, now.x, target.x, velocity.x, lo.x, hi.x);
    prepare(motionY, now.y, target.y, velocity.y, lo.y, hi.y);
    if (motionTimer == 0)
        motionTimer = clock.addFrameCallback([this](double t) { frame(t); });
    updateIndicators();
}

void UIScrollView::stopMotion()
{
    if (motionTimer != 0)
        platform::ui::AnimationClock::shared().removeFrameCallback(motionTimer);
    motionTimer = 0;
    // Idle axes have position 0, so they must not be read as an offset until startMotion has
    // filled them again.
    motionX = motionY = Axis{};
}

// Computes the position from the time since the motion began, not from the previous frame, so
// uneven frames do not alter the path. Returns whether the axis is still moving.
bool UIScrollView::stepAxis(Axis& a, double now, double lo, double hi)
{
    if (a.kind == Axis::Idle)
        return false;
    // Guards against a frame time earlier than the start of the motion.
    const double t = std::max(0.0, now - a.begin);
    if (a.kind == Axis::Decay) {
        // The share of the distance still to go. From 0 towards 499 at the normal rate, k after
        // one second is about 0.135, so the position is about 432.
        const double k = std::pow(rate, t * 1000.0);
        a.position = a.target + (a.start - a.target) * k;
        // The derivative of the position in points per second, needed if an edge is met in this
        // frame.
        const double v = (a.target - a.position) * -std::log(rate) * 1000.0;
        if (a.position < lo || a.position > hi) {
            if (!bouncing) {
                a.position = std::clamp(a.position, lo, hi);
                a.kind = Axis::Idle;
                return false;
            }
            // Past the edge: the spring takes over with the speed the content has and brings it back.
            a.kind = Axis::Spring;
            a.start = a.position;
            a.target = a.position < lo ? lo : hi;
            a.velocity = v;
            a.begin = now;
            return true;
        }
        // The decay only approaches its target and never quite gets there, so the last half point
        // is skipped.
        if (std::fabs(a.position - a.target) < 0.5) {
            a.position = a.target;
            a.kind = Axis::Idle;
            return false;
        }
        return true;
    }
    // Closed form of a critically damped spring, with x the distance from the target and dx its
    // speed. Released at rest 50 points out, after 0.1 s it is (50 + 14 * 50 * 0.1) * exp(-1.4),
    // about 29.6 points out.
    const double x0 = a.start - a.target;
    const double e = std::exp(-springOmega * t);
    const double x = (x0 + (a.velocity + springOmega * x0) * t) * e;
    const double dx = (a.velocity - springOmega * (a.velocity + springOmega * x0) * t) * e;
    a.position = a.target + x;
    if (!bouncing && (a.position < lo || a.position > hi))
        a.position = std::clamp(a.position, lo, hi);
    // Both must be small: a spring that crosses its target at speed is also close to it for a
    // moment.
    if (std::fabs(x) < 0.5 && std::fabs(dx) < 10) {
        a.position = a.target;
        a.kind = Axis::Idle;
        return false;
    }
    return true;
}

void UIScrollView::frame(double now)
{
    // The edges are read anew in each frame, so a content size or inset changed during the motion
    // takes effect.
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    // Both axes are stepped before the results are combined; calling stepAxis inside the condition
    // would skip the second axis whenever the first settles the answer.
    const bool movingX = stepAxis(motionX, now, lo.x, hi.x);
    const bool movingY = stepAxis(motionY, now, lo.y, hi.y);
    setContentOffset(CGPoint{motionX.position, motionY.position});
    if (!movingX && !movingY)
        motionFinished();
}

void UIScrollView::motionFinished()
{
    stopMotion();
    // Remembered before the flags are cleared. The delegate is called last, when the state is at
    // rest, so it may start another motion from its callback.
    const bool wasAnimation = animating;
    animating = false;
    decelerating = false;
    updateIndicators();
    if (delegatePtr == nullptr)
        return;
    if (wasAnimation)
        delegatePtr->scrollViewDidEndScrollingAnimation(this);
    else
        delegatePtr->scrollViewDidEndDecelerating(this);
}

void UIScrollView::hideIndicatorsLater()
{
    auto& clock = platform::ui::AnimationClock::shared();
    // Each wheel movement pushes the moment back, and the callback already waiting picks up the
    // new time.
    hideAt = clock.now() + indicatorLinger;
    if (hideTimer == 0)
        hideTimer = clock.addFrameCallback([this](double now) {
            if (now < hideAt)
                return;
            platform::ui::AnimationClock::shared().removeFrameCallback(hideTimer);
            // Must be cleared before updateIndicators, which treats a pending timer as movement
            // and would keep the indicators visible.
            hideTimer = 0;
            updateIndicators();
        });
    updateIndicators();
}

void UIScrollView::updateIndicators()
{
    const bool moving = dragging || decelerating || animating || hideTimer != 0;
    const CGRect b = bounds();
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    // Creates an indicator when it is first needed and keeps it in front of content added since.
    // Returns null when it should not show.
    auto show = [&](std::shared_ptr<UIView>& view, bool wanted) -> UIView* {
        if (!wanted) {
            if (view)
                view->setHidden(true);
            return nullptr;
        }
        if (!view) {
            view = UIView::create();
            view->setUserInteractionEnabled(false);
            view->setBackgroundColor(UIColor::colorWithWhite(0, 0.35));
            view->layer().setCornerRadius(indicatorWidth / 2);
        }
        if (view->superview() != this)
            addSubview(view);
        else if (subviews().back() != view)
            bringSubviewToFront(view.get());
        view->setHidden(false);
        return view.get();
    };
    auto placement = [](double offset, double min, double max, double viewLength, double contentLength) {
        // With a view of 480 and a content of 960, half is visible and the length is (480 - 6) *
        // 0.5 = 237.
        const double visible = contentLength > 0 ? std::min(1.0, viewLength / contentLength) : 1.0;
        double length = std::max(indicatorMinimumLength, (viewLength - 2 * indicatorInset) * visible);
        const double progress = max > min ? (offset - min) / (max - min) : 0;
        // Past an edge the indicator shortens instead of moving on.
        double shrink = 0;
        if (progress < 0)
            shrink = -(offset - min);
        else if (progress > 1)
            shrink = offset - max;
        length = std::max(indicatorMinimumLength, length - shrink);
        // Uses the shortened length, so the indicator stays against the end of its track. Pulled
        // 30 past the far edge, 237 shrinks to 207, the range is 267, and the indicator runs from
        // 270 to 477, still 3 from the end.
        const double range = viewLength - 2 * indicatorInset - length;
        return std::pair{indicatorInset + range * std::clamp(progress, 0.0, 1.0), length};
    };
    if (auto* v = show(verticalIndicator, moving && showsVertical && hi.y > lo.y)) {
        // The insets count as content here because the offsets from lo to hi cover them as well.
        const auto [pos, length] =
            placement(b.origin.y, lo.y, hi.y, b.size.height, content.height + inset.top + inset.bottom);
        // Indicators are subviews and would scroll away with the content, so the offset is added
        // to hold them in place on screen.
        v->setFrame(CGRectMake(b.origin.x + b.size.width - indicatorInset - indicatorWidth, b.origin.y + pos,
                               indicatorWidth, length));
    }
    if (auto* h = show(horizontalIndicator, moving && showsHorizontal && hi.x > lo.x)) {
        const auto [pos, length] =
            placement(b.origin.x, lo.x, hi.x, b.size.width, content.width + inset.left + inset.right);
        h->setFrame(CGRectMake(b.origin.x + pos, b.origin.y + b.size.height - indicatorInset - indicatorWidth, length,
                               indicatorWidth));
    }
}
