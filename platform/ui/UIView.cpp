/*
 * Keeps three trees in step: the views, their layers, which hold geometry and appearance, and a
 * mirror of JUCE components. Geometry setters write to the layer, then call updateComponent to
 * place the mirror, and a changed size also resizes the subviews and asks for layout. Insertions
 * and reorderings go through attach, and removal through removeFromSuperview; both update all
 * three trees before the move hooks run. Parents own their children through shared pointers, while
 * the links back to the parent and from layer to view are plain pointers that the destructor
 * clears.
 */
#include "platform/ui/UIView.h"

#include "platform/ui/UIViewController.h"

#include "platform/ui/CALayerAnimations.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace
{

// Set while a view moves from one superview to another: its animations go on.
bool movingView = false;

// The JUCE component standing where a view is. It draws nothing (the window draws the layer tree) and lets
// clicks through to the window unless a JUCE component placed inside it takes them.
class ViewComponent : public juce::Component
{
public:
    ViewComponent()
    {
        setInterceptsMouseClicks(false, true);
        setOpaque(false);
        setComponentID("UIView");
    }
};

// One axis of autoresizing: the flexible parts among (leading margin, length, trailing margin) share the change
// of the superview's length in proportion to their sizes (equally when they are all zero).
void resizeAxis(double& pos, double& len, double oldTotal, double newTotal, bool flexLead, bool flexLen, bool flexTrail)
{
    const double delta = newTotal - oldTotal;
    // With no flexible part the position and length stay as they are, so the trailing margin takes
    // up the whole change.
    if (delta == 0 || !(flexLead || flexLen || flexTrail))
        return;
    const double lead = pos, trail = oldTotal - pos - len;
    const double parts[3] = {flexLead ? lead : 0, flexLen ? len : 0, flexTrail ? trail : 0};
    const bool flex[3] = {flexLead, flexLen, flexTrail};
    const int count = (int)flexLead + (int)flexLen + (int)flexTrail;
    const double sum = parts[0] + parts[1] + parts[2];
    double grow[3] = {0, 0, 0};
    // From 100 to 150 with lead 10, length 80 and trail 10, a flexible length alone takes all 50
    // and becomes 130. With both margins flexible each takes 25, so the position becomes 35.
    for (int i = 0; i < 3; ++i)
        if (flex[i])
            grow[i] = sum > 0 ? delta * parts[i] / sum : delta / count;
    // The trailing margin's share is not stored; it is what remains of the new total.
    pos = lead + grow[0];
    len = len + grow[1];
}

} // namespace

UIView::UIView(const CGRect& frame, std::shared_ptr<CALayer> layer)
    : viewLayer(layer ? std::move(layer) : std::make_shared<CALayer>()), mirror(std::make_unique<ViewComponent>())
{
    // The layer reaches the view through this plain pointer, for example to have it draw, so the
    // destructor has to reset it.
    viewLayer->setDelegate(this);
    viewLayer->setFrame(frame);
    updateComponent();
}

UIView::~UIView()
{
    // The layer, the recognisers and the subviews are shared and may outlive this view, so each
    // loses its pointer back to it here.
    viewLayer->setDelegate(nullptr);
    for (auto& g : recognizers)
        g->setView(nullptr);
    for (auto& c : children) {
        c->parent = nullptr;
        mirror->removeChildComponent(c->mirror.get());
    }
    viewLayer->removeFromSuperlayer();
}

juce::Component& UIView::component() const
{
    return *mirror;
}

CGRect UIView::frame() const
{
    return viewLayer->frame();
}

void UIView::setFrame(const CGRect& f)
{
    const CGSize old = bounds().size;
    // A negative size is turned into the same rectangle with a positive one: x 10 with width -4
    // becomes x 6 with width 4.
    const auto r = CGRectStandardize(f);
    // Under a transform the frame is just the box around the view, so its size is not taken over
    // as the bounds size.
    if (CGAffineTransformIsIdentity(transform())) {
        auto b = bounds();
        b.size = r.size;
        viewLayer->setBounds(b);
    }
    // The position is where the anchor point lands: frame (10, 20, 100, 40) with an anchor of
    // (0.5, 0.5) gives (60, 40).
    viewLayer->setPosition({r.origin.x + r.size.width * viewLayer->anchorPoint().x,
                            r.origin.y + r.size.height * viewLayer->anchorPoint().y});
    updateComponent();
    // Subviews are resized from the old size, and only on a real change, so merely moving a view
    // costs no layout.
    if (bounds().size != old) {
        autoresizeSubviews(old);
        setNeedsLayout();
    }
}

void UIView::setBounds(const CGRect& b)
{
    const CGSize old = bounds().size;
    const CGPoint oldOrigin = bounds().origin;
    viewLayer->setBounds(b);
    updateComponent();
    // Each child's component is placed relative to this bounds origin, so scrolling by the origin
    // has to place them all again.
    if (b.origin != oldOrigin)
        for (auto& c : children)
            c->updateComponent();
    if (b.size != old) {
        autoresizeSubviews(old);
        setNeedsLayout();
    }
}

void UIView::setCenter(CGPoint c)
{
    viewLayer->setPosition(c);
    updateComponent();
}

void UIView::setTransform(const CGAffineTransform& t)
{
    viewLayer->setAffineTransform(t);
    updateComponent();
}

void UIView::setAlpha(CGFloat a)
{
    viewLayer->setOpacity((float)std::clamp(a, 0.0, 1.0));
    // The component's visibility depends on the alpha, so it has to be worked out again.
    updateComponent();
}

void UIView::setHidden(bool h)
{
    viewLayer->setHidden(h);
    updateComponent();
}

void UIView::setClipsToBounds(bool c)
{
    viewLayer->setMasksToBounds(c);
}
void UIView::setBackgroundColor(std::optional<UIColor> c)
{
    viewLayer->setBackgroundColor(c);
}
void UIView::setContentMode(UIViewContentMode m)
{
    mode = m;
    setNeedsDisplay();
}

UIColor UIView::tintColor() const
{
    // The nearest view with its own tint wins, starting with this one; the blue below serves when
    // no ancestor has one.
    for (const UIView* v = this; v != nullptr; v = v->parent)
        if (v->tint)
            return *v->tint;
    return UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
}

void UIView::setTintColor(std::optional<UIColor> c)
{
    tint = c;
    setNeedsDisplay();
}

UIView* UIView::viewWithTag(int t)
{
    // Depth first, this view before its subviews, so with duplicate tags the first one in that
    // order is returned.
    if (viewTag == t)
        return this;
    for (auto& c : children)
        if (auto* v = c->viewWithTag(t))
            return v;
    return nullptr;
}

void UIView::attach(std::shared_ptr<UIView> view, size_t index)
{
    // Null is ignored, and so is this view or one of its ancestors, which would close the tree
    // into a loop.
    if (view == nullptr || view.get() == this || isDescendantOfView(view.get()))
        return;
    // Reordering within the same superview just takes the view out of the list, so index counts
    // positions in the list without it.
    if (view->parent == this)
        children.erase(std::find(children.begin(), children.end(), view));
    else {
        // Tells removeFromSuperview that the view is only changing place, so its animations are
        // kept.
        movingView = true;
        view->removeFromSuperview();
        movingView = false;
    }
    index = std::min(index, children.size());
    // The layer goes below the layer of the subview that follows it, or on top.
    if (index < children.size())
        viewLayer->insertSublayerBelow(view->viewLayer, children[index]->viewLayer.get());
    else
        viewLayer->addSublayer(view->viewLayer);
    children.insert(children.begin() + (std::ptrdiff_t)index, view);
    // Read before parent is overwritten. A view from elsewhere has a null parent by now, so the
    // hooks run for it but not for a mere reordering.
    const bool moved = view->parent != this;
    view->parent = this;
    mirror->addChildComponent(view->mirror.get(), (int)index);
    view->updateComponent();
    if (moved) {
        view->didMoveToSuperview();
        view->notifyWindowChange();
    }
}

void UIView::addSubview(std::shared_ptr<UIView> view)
{
    attach(std::move(view), children.size());
}
void UIView::insertSubview(std::shared_ptr<UIView> view, size_t index)
{
    attach(std::move(view), index);
}

void UIView::insertSubviewBelow(std::shared_ptr<UIView> view, const UIView* sibling)
{
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == sibling; });
    // When the sibling is not a subview of this one, the view goes on top.
    if (it == children.end())
        return addSubview(std::move(view));
    size_t index = (size_t)(it - children.begin());
    // attach takes the view out first, which shifts later places down by one. In A, B, C, putting
    // A below C turns index 2 into 1 and gives B, A, C.
    if (view && view->parent == this && std::find(children.begin(), children.end(), view) < it)
        --index;
    attach(std::move(view), index);
}

void UIView::insertSubviewAbove(std::shared_ptr<UIView> view, const UIView* sibling)
{
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == sibling; });
    if (it == children.end())
        return addSubview(std::move(view));
    // One past the sibling, with the same shift: in A, B, C, putting A above B turns 2 into 1 and
    // gives B, A, C.
    size_t index = (size_t)(it - children.begin()) + 1;
    if (view && view->parent == this && std::find(children.begin(), children.end(), view) < it)
        --index;
    attach(std::move(view), index);
}

void UIView::bringSubviewToFront(const UIView* view)
{
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == view; });
    // attach takes its own shared pointer, so the view survives being erased from the list.
    if (it != children.end())
        attach(*it, children.size());
}

void UIView::sendSubviewToBack(const UIView* view)
{
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == view; });
    if (it != children.end())
        attach(*it, 0);
}

void UIView::removeFromSuperview()
{
    if (parent == nullptr)
        return;
    // The superview's list may hold the last reference, and erasing it would destroy this view in
    // the middle of the call. The view must therefore be owned by a shared pointer.
    auto keep = shared_from_this();
    auto& siblings = parent->children;
    parent->mirror->removeChildComponent(mirror.get());
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; }),
                   siblings.end());
    parent = nullptr;
    viewLayer->removeFromSuperlayer();
    // A view taken off screen stops its animations and those inside it; their completions run (not finished).
    if (!movingView)
        CALayerAnimations::removeAllInTree(*viewLayer);
    // The hooks run once the view is fully detached, so they see no superview.
    didMoveToSuperview();
    notifyWindowChange();
}

void UIView::notifyWindowChange()
{
    const bool nowInWindow = window() != nullptr;
    // didMoveToWindow runs on each pass, but a controller is told only when the view really
    // entered or left a window.
    const bool changed = nowInWindow != inWindow;
    inWindow = nowInWindow;
    didMoveToWindow();
    // A controller's view entering or leaving the window makes the controller appear or disappear when its
    // parent is on screen.
    if (changed && owner != nullptr)
        UIViewController::viewMovedWindow(owner, nowInWindow);
    // Walks a copy, because the hooks may add or remove subviews.
    for (auto& c : std::vector<std::shared_ptr<UIView>>(children))
        c->notifyWindowChange();
}

bool UIView::isDescendantOfView(const UIView* view) const
{
    for (const UIView* v = this; v != nullptr; v = v->parent)
        if (v == view)
            return true;
    return false;
}

UIWindow* UIView::window() const
{
    // Climbs to the root, which may be this view itself; the result is null when the root is not a
    // window.
    const UIView* v = this;
    while (v->parent != nullptr)
        v = v->parent;
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(v));
}

void UIView::autoresizeSubviews(CGSize oldSize)
{
    if (!resizesSubviews)
        return;
    // Must run after the new bounds are stored: each child gets the old size as an argument but
    // reads the new one from its parent.
    for (auto& c : std::vector<std::shared_ptr<UIView>>(children))
        c->resizeWithOldSuperviewSize(oldSize);
}

void UIView::resizeWithOldSuperviewSize(CGSize oldSize)
{
    if (parent == nullptr || resizingMask == UIViewAutoresizingNone)
        return;
    const CGSize newSize = parent->bounds().size;
    CGRect f = frame();
    resizeAxis(f.origin.x, f.size.width, oldSize.width, newSize.width,
               resizingMask & UIViewAutoresizingFlexibleLeftMargin, resizingMask & UIViewAutoresizingFlexibleWidth,
               resizingMask & UIViewAutoresizingFlexibleRightMargin);
    resizeAxis(f.origin.y, f.size.height, oldSize.height, newSize.height,
               resizingMask & UIViewAutoresizingFlexibleTopMargin, resizingMask & UIViewAutoresizingFlexibleHeight,
               resizingMask & UIViewAutoresizingFlexibleBottomMargin);
    // Going through setFrame passes the change on to the subviews below.
    setFrame(f);
}

void UIView::layoutIfNeeded()
{
    if (layoutNeeded) {
        // Cleared before the layout runs, so a request made during it stays pending for the next
        // pass.
        layoutNeeded = false;
        if (owner != nullptr)
            UIViewController::viewWillLayout(owner);
        layoutSubviews();
        if (owner != nullptr)
            UIViewController::viewDidLayout(owner);
    }
    // Subviews come after their parent, whose layout may just have resized them, and are visited
    // even when the parent needed none.
    for (auto& c : std::vector<std::shared_ptr<UIView>>(children))
        c->layoutIfNeeded();
}

CGSize UIView::sizeThatFits(CGSize) const
{
    return bounds().size;
}

void UIView::sizeToFit()
{
    const auto f = frame();
    const auto s = sizeThatFits(f.size);
    setFrame(CGRectMake(f.origin.x, f.origin.y, s.width, s.height));
}

void UIView::drawRect(const CGRect&) {}

void UIView::drawLayer(CALayer&, CGContext& context)
{
    // Makes this context the one UIGraphicsGetCurrentContext returns inside drawRect; the pop
    // gives back the one before.
    UIGraphicsPushContext(&context);
    drawRect(bounds());
    UIGraphicsPopContext();
}

UIView* UIView::hitTest(CGPoint point, UIEvent* event)
{
    // This test comes before the subviews are tried, so a subview gets no touch at a point outside
    // its parent.
    if (isHidden() || !interaction || (float)alpha() < 0.01f || isAnimatingWithoutInteraction() ||
        !pointInside(point, event))
        return nullptr;
    // Last to first, because later subviews lie on top.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto& c = *it;
        if (auto* hit = c->hitTest(convertPointToView(point, c.get()), event))
            return hit;
    }
    return this;
}

bool UIView::pointInside(CGPoint point, UIEvent*) const
{
    return CGRectContainsPoint(bounds(), point);
}

UIResponder* UIView::nextResponder() const
{
    // A controller's view hands events to its controller first; other views hand them to their
    // superview.
    if (owner != nullptr)
        return owner;
    return parent;
}

CGAffineTransform UIView::transformToRoot() const
{
    CGAffineTransform t = CGAffineTransformIdentity;
    // Steps are joined from the inside out and stop at the root, whose own placement is left out,
    // so the result is in root coordinates.
    for (const UIView* v = this; v->parent != nullptr; v = v->parent)
        t = CGAffineTransformConcat(t, v->viewLayer->transformToSuperlayer());
    return t;
}

CGPoint UIView::convertPointToView(CGPoint p, const UIView* view) const
{
    auto t = transformToRoot();
    // Out to the root, then back in through the inverse; null stays in root coordinates. With
    // plain views at (10, 10) and (30, 0), point (5, 5) becomes (15, 15), then (-15, 15).
    if (view != nullptr)
        t = CGAffineTransformConcat(t, CGAffineTransformInvert(view->transformToRoot()));
    return CGPointApplyAffineTransform(p, t);
}

CGPoint UIView::convertPointFromView(CGPoint p, const UIView* view) const
{
    auto t = view != nullptr ? view->transformToRoot() : CGAffineTransformIdentity;
    t = CGAffineTransformConcat(t, CGAffineTransformInvert(transformToRoot()));
    return CGPointApplyAffineTransform(p, t);
}

CGRect UIView::convertRectToView(const CGRect& r, const UIView* view) const
{
    // The same path as for points; a rotated rectangle comes out as the upright box around it.
    auto t = transformToRoot();
    if (view != nullptr)
        t = CGAffineTransformConcat(t, CGAffineTransformInvert(view->transformToRoot()));
    return CGRectApplyAffineTransform(r, t);
}

CGRect UIView::convertRectFromView(const CGRect& r, const UIView* view) const
{
    auto t = view != nullptr ? view->transformToRoot() : CGAffineTransformIdentity;
    t = CGAffineTransformConcat(t, CGAffineTransformInvert(transformToRoot()));
    return CGRectApplyAffineTransform(r, t);
}

void UIView::updateComponent()
{
    const auto b = bounds();
    // Component geometry is in ints: a view at a null or absurd place (an infinite origin, a size beyond any
    // screen) keeps a hidden component instead of overflowing them.
    constexpr double limit = 1 << 24;
    // Not-a-number and infinity fail this test as well as large values.
    const auto sane = [&](double v) { return std::isfinite(v) && std::fabs(v) < limit; };
    const CGRect f = frame();
    if (!sane(b.origin.x) || !sane(b.origin.y) || !sane(b.size.width) || !sane(b.size.height) || !sane(f.origin.x) ||
        !sane(f.origin.y) || !sane(f.size.width) || !sane(f.size.height)) {
        mirror->setVisible(false);
        mirror->setTransform({});
        mirror->setBounds(0, 0, 0, 0);
        return;
    }
    mirror->setVisible(!isHidden() && (float)alpha() >= 0.01f);
    // The component always starts at zero and gets its place from the transform alone; rounding up
    // keeps a fractional edge covered.
    mirror->setBounds(0, 0, std::max(0, (int)std::ceil(b.size.width)), std::max(0, (int)std::ceil(b.size.height)));
    // Component pixels -> view bounds -> superview -> superview component pixels.
    CGAffineTransform t = CGAffineTransformMakeTranslation(b.origin.x, b.origin.y);
    t = CGAffineTransformConcat(t, viewLayer->transformToSuperlayer());
    // A parent scrolled to bounds origin (0, 100) shows a child at (10, 30) at component pixel
    // (10, -70).
    if (parent != nullptr)
        t = CGAffineTransformConcat(
            t, CGAffineTransformMakeTranslation(-parent->bounds().origin.x, -parent->bounds().origin.y));
    // A transform that flattens the view (scale 0) has no inverse; the component then stands aside unseen.
    const double det = t.a * t.d - t.b * t.c;
    if (std::fabs(det) < 1e-12) {
        mirror->setVisible(false);
        mirror->setTransform({});
        return;
    }
    mirror->setTransform(platform::ui::toJuce(t));
}
