/*
 * Keeps the layer tree, turns property changes into notifications and animations, and composites
 * the tree into a context. An animatable setter works in a fixed order: willMove while the old
 * area can still be measured, willChangeValueForKey while the old value can still be read, then
 * the assignment and changed(). Running animations show their values through a separate
 * presentation copy, so drawing and area code read properties from that copy but take the
 * sublayers from the model layer. Parent and mask back pointers are raw and are cleared by the
 * layer they point to.
 */
#include "platform/ui/CALayer.h"

#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/CALayerAnimations.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIImage.h"

#include <algorithm>
#include <cmath>

namespace
{
// A function-local static is built on first use, so the callback can be set or read from other
// static initialisers. One callback serves all layers.
std::function<void()>& changeCallback()
{
    static std::function<void()> callback;
    return callback;
}

std::function<void(const CALayer&, CALayerChange)>& layerChangeCallback()
{
    static std::function<void(const CALayer&, CALayerChange)> callback;
    return callback;
}

template <typename T> const T* valueAs(const CALayer::Value& v)
{
    return std::get_if<T>(&v);
}
} // namespace

CALayer::~CALayer()
{
    animating.reset(); // running animations stop (not finished) while the layer is still whole
    // Another layer's setMask may have taken this mask over since, so the back pointer is cleared
    // only while it still names this layer.
    if (maskLayer != nullptr && maskLayer->masked == this)
        maskLayer->masked = nullptr;
    // Sublayers are shared and can outlive this layer, so their raw parent pointers must not be
    // left behind.
    for (auto& c : children)
        c->parent = nullptr;
}

void CALayer::setChangeCallback(std::function<void()> callback)
{
    changeCallback() = std::move(callback);
}

void CALayer::setLayerChangeCallback(std::function<void(const CALayer&, CALayerChange)> callback)
{
    layerChangeCallback() = std::move(callback);
}

void CALayer::changed()
{
    // This callback also runs while a presentation copy is being filled in; the per-layer one
    // below is held back then.
    if (auto& cb = changeCallback())
        cb();
    // A presentation copy being filled in is no part of the tree: the model layer tells once the copy is in place.
    if (auto& cb = layerChangeCallback(); cb && !CALayerAnimations::isUpdatingPresentation())
        cb(*this, CALayerChange::changed);
}

void CALayer::willMove()
{
    if (auto& cb = layerChangeCallback(); cb && !CALayerAnimations::isUpdatingPresentation())
        cb(*this, CALayerChange::willMove);
}

void CALayer::setNeedsDisplayPass()
{
    if (auto& cb = changeCallback())
        cb();
    if (auto& cb = layerChangeCallback())
        cb(*this, CALayerChange::displayPass);
}

void CALayer::setBounds(const CGRect& b)
{
    // Told before the assignment, while drawnBounds still gives the area the layer is about to
    // leave.
    if (b != layerBounds)
        willMove();
    willChangeValueForKey("bounds");
    // Must be worked out before layerBounds is overwritten. A change of the origin alone, as in
    // scrolling, asks for neither layout nor redisplay.
    const bool resized = b.size != layerBounds.size;
    layerBounds = b;
    if (resized) {
        layoutNeeded = true;
        if (redrawOnResize)
            displayNeeded = true;
    }
    changed();
}

void CALayer::setPosition(CGPoint p)
{
    if (p != layerPosition)
        willMove();
    willChangeValueForKey("position");
    layerPosition = p;
    changed();
}

void CALayer::setAnchorPoint(CGPoint p)
{
    if (p != anchor)
        willMove();
    willChangeValueForKey("anchorPoint");
    anchor = p;
    changed();
}

CGAffineTransform CALayer::transformToSuperlayer() const
{
    // Bounds origin and anchor to the origin, then the transform about the anchor, then to the position.
    const CGFloat ax = layerBounds.origin.x + anchor.x * layerBounds.size.width;
    // Example: bounds (0, 0, 100, 50), anchor (0.5, 0.5), identity transform and position (200,
    // 100) move the corner (0, 0) by (-50, -25) and then by (200, 100), to (150, 75).
    const CGFloat ay = layerBounds.origin.y + anchor.y * layerBounds.size.height;
    return CGAffineTransformConcat(CGAffineTransformConcat(CGAffineTransformMakeTranslation(-ax, -ay), layerTransform),
                                   CGAffineTransformMakeTranslation(layerPosition.x, layerPosition.y));
}

CGRect CALayer::frame() const
{
    return CGRectApplyAffineTransform(layerBounds, transformToSuperlayer());
}

void CALayer::setFrame(const CGRect& f)
{
    const auto r = CGRectStandardize(f);
    // The position is where the anchor falls in the rectangle: (10, 20, 100, 40) with the anchor
    // at (0.5, 0.5) gives (60, 40). The bounds origin is kept, so a scrolled layer stays scrolled.
    const CGPoint p{r.origin.x + anchor.x * r.size.width, r.origin.y + anchor.y * r.size.height};
    if (r.size != layerBounds.size || p != layerPosition)
        willMove();
    // Both keys are announced before either field changes, so each action starts from the old
    // geometry.
    willChangeValueForKey("bounds");
    willChangeValueForKey("position");
    layerBounds.size = r.size;
    layerPosition = p;
    layoutNeeded = true;
    changed();
}

void CALayer::setAffineTransform(const CGAffineTransform& t)
{
    if (t != layerTransform)
        willMove();
    willChangeValueForKey("transform");
    layerTransform = t;
    changed();
}

void CALayer::setOpacity(float o)
{
    // No willMove here: drawnBounds leaves out the layer's own opacity, so its area is the same
    // before and after.
    willChangeValueForKey("opacity");
    layerOpacity = o;
    changed();
}
void CALayer::setHidden(bool h)
{
    // The hidden flag has no key in valueForKey, so it switches at once and starts no action.
    hidden = h;
    changed();
}
void CALayer::setMasksToBounds(bool m)
{
    // Turning clipping on can shrink the drawn area, so the old one is told first. Turning it off
    // can only grow the area, which changed() covers.
    if (m && !clips)
        willMove();
    clips = m;
    changed();
}
void CALayer::setCornerRadius(CGFloat r)
{
    willChangeValueForKey("cornerRadius");
    corner = r;
    changed();
}
void CALayer::setBackgroundColor(std::optional<UIColor> c)
{
    willChangeValueForKey("backgroundColor");
    background = c;
    changed();
}
void CALayer::setBorderWidth(CGFloat w)
{
    willChangeValueForKey("borderWidth");
    border = w;
    changed();
}
void CALayer::setBorderColor(std::optional<UIColor> c)
{
    willChangeValueForKey("borderColor");
    borderColour = c;
    changed();
}
void CALayer::setShadowColor(std::optional<UIColor> c)
{
    // Shadow properties feed drawnBounds, so the area under the old shadow has to be told before
    // it shrinks or moves.
    willMove();
    willChangeValueForKey("shadowColor");
    shadowColour = c;
    changed();
}
void CALayer::setShadowOpacity(float o)
{
    willMove();
    willChangeValueForKey("shadowOpacity");
    shadowAlpha = o;
    changed();
}
void CALayer::setShadowOffset(CGSize o)
{
    willMove();
    willChangeValueForKey("shadowOffset");
    shadowOff = o;
    changed();
}
void CALayer::setShadowRadius(CGFloat r)
{
    willMove();
    willChangeValueForKey("shadowRadius");
    shadowBlur = r;
    changed();
}
void CALayer::setShadowPath(std::shared_ptr<CGPath> p)
{
    // The path has no animation key; the shadow takes its new shape at once, without an action.
    willMove();
    shadowShape = std::move(p);
    changed();
}
void CALayer::setContents(std::shared_ptr<UIImage> c)
{
    // An image can reach outside the bounds, depending on its size and the gravity, so replacing
    // it can leave an area behind.
    willMove();
    image = std::move(c);
    changed();
}
void CALayer::setContentsGravity(const std::string& g)
{
    willMove();
    gravity = g;
    changed();
}
void CALayer::setContentsTint(std::optional<UIColor> c)
{
    tintColour = c;
    changed();
}
void CALayer::setMask(std::shared_ptr<CALayer> m)
{
    // The old mask is let go only if it still points here. The back pointer is what lets
    // drawnAreaInLayer get from a mask to the layer it masks, since a mask need not have a parent.
    if (maskLayer != nullptr && maskLayer->masked == this)
        maskLayer->masked = nullptr;
    maskLayer = std::move(m);
    if (maskLayer != nullptr)
        maskLayer->masked = this;
    changed();
}

void CALayer::addSublayer(std::shared_ptr<CALayer> layer)
{
    insertSublayer(std::move(layer), children.size());
}

void CALayer::insertSublayer(std::shared_ptr<CALayer> layer, size_t index)
{
    if (layer == nullptr || layer.get() == this)
        return;
    if (layer->parent == this) {
        // Moving within this layer: the index counts the other sublayers.
        auto it = std::find(children.begin(), children.end(), layer);
        // The layer parameter still holds a reference, so erasing the entry does not destroy the
        // layer. It keeps its parent throughout, unlike a layer coming from another parent, which
        // goes through removeFromSuperlayer.
        children.erase(it);
    } else
        layer->removeFromSuperlayer();
    // Clamped after the removal, so a large index means the top: with [A, B, C], moving A to index
    // 5 leaves [B, C], clamps to 2 and gives [B, C, A].
    index = std::min(index, children.size());
    children.insert(children.begin() + (std::ptrdiff_t)index, layer);
    layer->parent = this;
    // Only where the new (or restacked) sublayer draws can look different.
    layer->changed();
}

// A sibling that is not found here puts the layer on top.
void CALayer::insertSublayerBelow(std::shared_ptr<CALayer> layer, const CALayer* sibling)
{
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == sibling; });
    if (it == children.end())
        return addSublayer(std::move(layer));
    size_t index = (size_t)(it - children.begin());
    // insertSublayer takes the layer out before it counts, so an index past its old place drops by
    // one. With [A, B, C], putting A below C finds index 2, lowers it to 1 and gives [B, A, C].
    if (layer && layer->parent == this) {
        auto own = std::find(children.begin(), children.end(), layer);
        if (own < it)
            --index;
    }
    insertSublayer(std::move(layer), index);
}

void CALayer::insertSublayerAbove(std::shared_ptr<CALayer> layer, const CALayer* sibling)
{
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == sibling; });
    if (it == children.end())
        return addSublayer(std::move(layer));
    size_t index = (size_t)(it - children.begin()) + 1;
    // The same correction as for below: with [A, B, C], putting A above B starts from index 2,
    // drops to 1 and gives [B, A, C].
    if (layer && layer->parent == this) {
        auto own = std::find(children.begin(), children.end(), layer);
        if (own < it)
            --index;
    }
    insertSublayer(std::move(layer), index);
}

void CALayer::removeFromSuperlayer()
{
    if (parent == nullptr)
        return;
    // Must come while the layer is still linked to its parent; drawnAreaInLayer finds the area by
    // walking up the parents.
    willMove();
    auto& siblings = parent->children;
    // The parent's list may hold the last reference. Without this one the erase could destroy the
    // layer in the middle of its own method, before parent is cleared.
    auto keep = shared_from_this();
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; }),
                   siblings.end());
    parent = nullptr;
    changed();
}

void CALayer::setNeedsDisplay()
{
    displayNeeded = true;
    changed();
}

void CALayer::drawInContext(CGContext& context)
{
    if (layerDelegate != nullptr)
        layerDelegate->drawLayer(*this, context);
}

void CALayer::layoutIfNeeded()
{
    if (layoutNeeded) {
        // Cleared before the call, so a setNeedsLayout made during layoutSublayers stays set for
        // the next pass.
        layoutNeeded = false;
        layoutSublayers();
    }
    // The copy is taken after this layer's own layout, so sublayers it added are included, and a
    // sublayer that changes the list during its layout does not upset the loop.
    for (auto& c : std::vector<std::shared_ptr<CALayer>>(children))
        c->layoutIfNeeded();
}

// Gives model values, not in-flight ones. An unset colour reads as clear, so an animation to or
// from no colour still has a colour at both ends, and the float opacities widen to double, the one
// number kind in Value. An unknown key gives nullopt.
std::optional<CALayer::Value> CALayer::valueForKey(const std::string& key) const
{
    if (key == "bounds")
        return layerBounds;
    if (key == "position")
        return layerPosition;
    if (key == "anchorPoint")
        return anchor;
    if (key == "transform")
        return layerTransform;
    if (key == "opacity")
        return (double)layerOpacity;
    if (key == "cornerRadius")
        return corner;
    if (key == "borderWidth")
        return border;
    if (key == "backgroundColor")
        return background.value_or(UIColor::clearColor());
    if (key == "borderColor")
        return borderColour.value_or(UIColor::clearColor());
    if (key == "shadowColor")
        return shadowColour.value_or(UIColor::clearColor());
    if (key == "shadowOpacity")
        return (double)shadowAlpha;
    if (key == "shadowOffset")
        return shadowOff;
    if (key == "shadowRadius")
        return shadowBlur;
    return std::nullopt;
}

// The kind of the value is tested first and the key second, so a key with a value of the wrong
// kind ends in false. Matching values go through the public setters and so notify like any other
// change.
bool CALayer::setValueForKey(const std::string& key, const Value& value)
{
    // The comma operator runs the void setter and then returns true.
    if (const auto* r = valueAs<CGRect>(value); r && key == "bounds")
        return setBounds(*r), true;
    if (const auto* p = valueAs<CGPoint>(value)) {
        if (key == "position")
            return setPosition(*p), true;
        if (key == "anchorPoint")
            return setAnchorPoint(*p), true;
        return false;
    }
    if (const auto* t = valueAs<CGAffineTransform>(value); t && key == "transform")
        return setAffineTransform(*t), true;
    if (const auto* s = valueAs<CGSize>(value); s && key == "shadowOffset")
        return setShadowOffset(*s), true;
    if (const auto* c = valueAs<UIColor>(value)) {
        if (key == "backgroundColor")
            return setBackgroundColor(*c), true;
        if (key == "borderColor")
            return setBorderColor(*c), true;
        if (key == "shadowColor")
            return setShadowColor(*c), true;
        return false;
    }
    if (const auto* d = valueAs<double>(value)) {
        if (key == "opacity")
            return setOpacity((float)*d), true;
        if (key == "cornerRadius")
            return setCornerRadius(*d), true;
        if (key == "borderWidth")
            return setBorderWidth(*d), true;
        if (key == "shadowOpacity")
            return setShadowOpacity((float)*d), true;
        if (key == "shadowRadius")
            return setShadowRadius(*d), true;
    }
    return false;
}

bool CALayer::needsDisplayForKey(const std::string&) const
{
    return false;
}

// Copies the fields directly instead of calling setters, so no callback runs and no action starts.
// Sublayers, parent and running animations are not copied. The mask is shared, but its back
// pointer goes on naming the layer it was set on, so destroying the copy leaves that link alone.
void CALayer::initWithLayer(const CALayer& o)
{
    layerBounds = o.layerBounds;
    layerPosition = o.layerPosition;
    anchor = o.anchor;
    layerTransform = o.layerTransform;
    layerOpacity = o.layerOpacity;
    hidden = o.hidden;
    clips = o.clips;
    corner = o.corner;
    background = o.background;
    border = o.border;
    borderColour = o.borderColour;
    shadowColour = o.shadowColour;
    shadowAlpha = o.shadowAlpha;
    shadowOff = o.shadowOff;
    shadowBlur = o.shadowBlur;
    shadowShape = o.shadowShape;
    image = o.image;
    gravity = o.gravity;
    tintColour = o.tintColour;
    maskLayer = o.maskLayer;
    layerDelegate = o.layerDelegate;
}

void CALayer::addAnimation(const CAAnimation& animation, const std::string& key)
{
    // Created at the first add; until then the other animation methods treat a missing object as
    // no animations.
    if (!animating)
        animating = std::make_shared<CALayerAnimations>(*this);
    animating->add(animation, key);
}

void CALayer::removeAnimationForKey(const std::string& key)
{
    if (animating)
        animating->remove(key);
}

void CALayer::removeAllAnimations()
{
    if (animating)
        animating->removeAll();
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const
{
    return animating ? animating->animationForKey(key) : nullptr;
}

std::vector<std::string> CALayer::animationKeys() const
{
    return animating ? animating->keys() : std::vector<std::string>{};
}

std::shared_ptr<CAAnimation> CALayer::actionForKey(const std::string& key)
{
    // Two levels of empty: an optional without a value falls through to the implicit animation,
    // while one holding a null pointer is returned as it is and means no animation.
    if (layerDelegate != nullptr)
        if (auto chosen = layerDelegate->actionForLayer(*this, key))
            return *chosen;
    // Layers of their own (not a view's) animate their changes while they are part of a tree.
    if (parent == nullptr)
        return nullptr;
    // Neither end value is set here. willChangeValueForKey fills in the from value, and the
    // missing to value stands for the model value, which the setter assigns right after.
    auto implicit = CABasicAnimation::animationWithKeyPath(key);
    implicit->setDuration(CATransaction::animationDuration());
    implicit->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionDefault));
    return implicit;
}

void CALayer::willChangeValueForKey(const std::string& key)
{
    // Filling in a presentation copy uses the same setters; without this test each animated frame
    // could start animations of its own.
    if (CALayerAnimations::isUpdatingPresentation() || CATransaction::disableActions())
        return;
    auto action = actionForKey(key);
    if (!action)
        return;
    // Runs before the setter assigns, so valueForKey still gives the old value: opacity going from
    // 1 to 0 gets a from value of 1. A from value chosen by the delegate is kept. The call is
    // virtual, so subclass keys work too.
    if (auto* basic = dynamic_cast<CABasicAnimation*>(action.get()); basic && !basic->fromValue())
        basic->setFromValue(valueForKey(key));
    addAnimation(*action, key);
}

void CALayer::setPresentationLayer(std::shared_ptr<CALayer> layer)
{
    // The old copy is still in place here, so the area told is that of the frame now on screen;
    // changed() then speaks for the new copy.
    willMove();
    presentation = std::move(layer);
    changed();
}

CGAffineTransform CALayer::transformToRoot() const
{
    // The loop stops at the layer without a parent and leaves out that layer's own transform, so
    // the result is in the root's own coordinates. It uses model geometry, not in-flight values.
    CGAffineTransform t = CGAffineTransformIdentity;
    for (const CALayer* l = this; l->parent != nullptr; l = l->parent)
        t = CGAffineTransformConcat(t, l->transformToSuperlayer());
    return t;
}

// Goes up to the root and down again through the inverse, so both layers need the same root for
// the result to mean anything. A null layer stands for the root's coordinates.
CGPoint CALayer::convertPointToLayer(CGPoint p, const CALayer* layer) const
{
    const auto toRoot = CGPointApplyAffineTransform(p, transformToRoot());
    if (layer == nullptr)
        return toRoot;
    return CGPointApplyAffineTransform(toRoot, CGAffineTransformInvert(layer->transformToRoot()));
}

CGPoint CALayer::convertPointFromLayer(CGPoint p, const CALayer* layer) const
{
    const auto root = layer == nullptr ? p : CGPointApplyAffineTransform(p, layer->transformToRoot());
    return CGPointApplyAffineTransform(root, CGAffineTransformInvert(transformToRoot()));
}

CGRect CALayer::convertRectToLayer(const CGRect& r, const CALayer* layer) const
{
    // The transforms are joined before they are applied, so a rotated rectangle is boxed once;
    // boxing it at each step would make it grow.
    auto t = transformToRoot();
    if (layer != nullptr)
        t = CGAffineTransformConcat(t, CGAffineTransformInvert(layer->transformToRoot()));
    return CGRectApplyAffineTransform(r, t);
}

namespace
{
std::shared_ptr<CGPath> roundedBoundsPath(const CGRect& b, CGFloat radius)
{
    return radius > 0 ? CGPath::pathWithRoundedRect(b, radius, radius) : CGPath::pathWithRect(b);
}

CGRect placeContents(const CGRect& b, CGSize content, const std::string& gravity)
{
    // An image without width or height takes the whole bounds, which also keeps the divisions
    // below from dividing by zero.
    if (gravity == kCAGravityResize || content.width <= 0 || content.height <= 0)
        return b;
    // A gravity that matches no edge or corner, an unknown name included, ends up centred.
    if (gravity != kCAGravityResizeAspect && gravity != kCAGravityResizeAspectFill) {
        // Natural size, placed by the gravity (y grows downwards: "top" is the top edge on screen).
        const bool left = gravity == kCAGravityLeft || gravity == kCAGravityTopLeft || gravity == kCAGravityBottomLeft;
        const bool right =
            gravity == kCAGravityRight || gravity == kCAGravityTopRight || gravity == kCAGravityBottomRight;
        const bool top = gravity == kCAGravityTop || gravity == kCAGravityTopLeft || gravity == kCAGravityTopRight;
        const bool bottom =
            gravity == kCAGravityBottom || gravity == kCAGravityBottomLeft || gravity == kCAGravityBottomRight;
        const double x = left    ? b.origin.x
                         : right ? CGRectGetMaxX(b) - content.width
                                 : b.origin.x + (b.size.width - content.width) / 2;
        const double y = top      ? b.origin.y
                         : bottom ? CGRectGetMaxY(b) - content.height
                                  : b.origin.y + (b.size.height - content.height) / 2;
        return CGRectMake(x, y, content.width, content.height);
    }
    const double sx = b.size.width / content.width, sy = b.size.height / content.height;
    // Fit takes the smaller scale, fill the larger. For bounds 100 by 100 and contents 200 by 50
    // the scales are 0.5 and 2: fit gives 100 by 25, fill gives 400 by 100 and reaches 150 past
    // each side.
    const double s = gravity == kCAGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const double w = content.width * s, h = content.height * s;
    return CGRectMake(b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2, w, h);
}
} // namespace

namespace
{
// Where a shadow of a shape can fall: moved by its offset and spread by the blur (three box blurs of about half
// the blur value each side reach one and a half times it), with a few points for rounding and resampling.
CGRect shadowArea(const CGRect& shape, CGSize offset, CGFloat blur)
{
    // A blur of 4 gives a reach of 9 on each side.
    const CGFloat reach = blur * 1.5 + 3;
    return CGRectInset(CGRectOffset(shape, offset.width, offset.height), -reach, -reach);
}
} // namespace

CGRect CALayer::drawnBounds() const
{
    const CALayer& look = presented();
    CGRect r = look.layerBounds;
    if (!look.clips) {
        if (look.image)
            r = CGRectUnion(r, placeContents(look.layerBounds, look.image->size(), look.gravity));
        // The list comes from the model layer, but each sublayer's visibility and transform come
        // from what it presents, so the area follows running animations.
        for (const auto& c : children) {
            const CALayer& child = c->presented();
            if (!child.hidden && child.layerOpacity > 0)
                r = CGRectUnion(r, CGRectApplyAffineTransform(c->drawnBounds(), child.transformToSuperlayer()));
        }
    }
    // Added after the clipping test, because a shadow falls outside the bounds even when the layer
    // clips. Without a path the whole area so far casts it: bounds (0, 0, 100, 50) with offset (0,
    // -3) and blur 3 reach 7.5 further each side, from (-7.5, -10.5) to (107.5, 54.5).
    if (look.shadowAlpha > 0 && look.shadowColour && look.shadowColour->alpha() > 0)
        r = CGRectUnion(
            r, shadowArea(look.shadowShape ? look.shadowShape->boundingBox() : r, look.shadowOff, look.shadowBlur));
    return r;
}

CGRect CALayer::drawnAreaInLayer(const CALayer& root) const
{
    // The layer's own hidden flag is not looked at, so a layer that has just been hidden still
    // reports the area to repaint.
    CGRect r = drawnBounds();
    const CALayer* at = this;
    int maskHops = 0;
    while (at != &root) {
        const CALayer* above = at->parent;
        if (above == nullptr) {
            // A mask draws only inside the layer it masks (a chain of masks is followed a few steps).
            if (at->masked == nullptr || ++maskHops > 4)
                return CGRectNull;
            at = at->masked;
            // The mask's own area is dropped for the whole area of the masked layer, and the walk
            // goes on from there.
            r = at->drawnBounds();
            continue;
        }
        r = CGRectApplyAffineTransform(r, at->presented().transformToSuperlayer());
        const CALayer& look = above->presented();
        if (look.hidden || look.layerOpacity <= 0)
            return CGRectNull;
        if (look.clips)
            r = CGRectIntersection(r, look.layerBounds);
        // Once clipping has left nothing, no layer further up can bring it back.
        if (CGRectIsNull(r))
            return r;
        at = above;
    }
    return r;
}

// The area the layer and its sublayers draw in, in its own coordinates (shadows excluded).
CGRect CALayer::renderBounds() const
{
    CGRect r = layerBounds;
    if (clips)
        return r;
    if (image)
        r = CGRectUnion(r, placeContents(layerBounds, image->size(), gravity));
    for (const auto& c : children)
        if (!c->hidden)
            r = CGRectUnion(r, CGRectApplyAffineTransform(c->renderBounds(), c->transformToSuperlayer()));
    return r;
}

void CALayer::drawOwn(CGContext& context)
{
    const CALayer& look = presentation ? *presentation : *this;
    const CGRect b = look.layerBounds;
    if (look.background && look.background->alpha() > 0) {
        context.saveGState();
        context.setFillColor(*look.background);
        context.beginPath();
        context.addPath(*roundedBoundsPath(b, look.corner));
        context.fillPath();
        context.restoreGState();
    }
    if (look.image) {
        context.saveGState();
        // Contents are cut to the rounded bounds only for a clipping layer; otherwise an aspect
        // fill image may spill over the edges.
        if (look.clips) {
            context.beginPath();
            context.addPath(*roundedBoundsPath(b, look.corner));
            context.clip();
        }
        look.image->drawInRect(context, placeContents(b, look.image->size(), look.gravity), look.tintColour);
        context.restoreGState();
    }
    // Custom drawing is clipped to the bounds, as a backing store of the bounds' size would be.
    context.saveGState();
    context.clipToRect(b);
    // Called on the copy, so a custom layer's drawing code reads its in-flight properties. The
    // copy has the same delegate, so delegate drawing works there as well.
    if (presentation)
        presentation->drawInContext(context);
    else
        drawInContext(context);
    context.restoreGState();
    displayNeeded = false;
}

void CALayer::renderAsSublayer(CGContext& context)
{
    const CALayer& look = presentation ? *presentation : *this;
    if (look.hidden)
        return;
    context.saveGState();
    // The transform must be in place first, because drawnBounds is in the layer's own coordinates.
    context.concatCTM(look.transformToSuperlayer());
    // A layer that draws nothing inside the clip (a window repainting a small part of itself) is left out whole.
    if (context.mayDrawIn(drawnBounds()))
        renderInContext(context);
    context.restoreGState();
}

// Paints from back to front: path shadow, own content, sublayers, border. The mask then cuts the
// group, and ending the group composites the result.
void CALayer::renderInContext(CGContext& context)
{
    const CALayer& look = presentation ? *presentation : *this;
    if (look.hidden || look.layerOpacity <= 0)
        return;
    const bool shadow = look.shadowAlpha > 0 && look.shadowColour && look.shadowColour->alpha() > 0;
    // Opacity, a mask and a shadow cast by the content all need the finished picture, hence the
    // offscreen group. A shadow with a path is drawn from the path alone and needs none.
    const bool group = look.layerOpacity < 1 || look.maskLayer != nullptr || (shadow && !look.shadowShape);
    context.saveGState();
    if (shadow && look.shadowShape) {
        context.saveGState();
        context.setShadowWithColor(
            look.shadowOff, look.shadowBlur,
            look.shadowColour->colorWithAlphaComponent(look.shadowColour->alpha() * look.shadowAlpha));
        context.fillPathShadowOnly(*look.shadowShape);
        context.restoreGState();
    }
    if (group) {
        // Alpha and shadow are set before the group begins because, as in Core Graphics, they
        // apply to the group as a whole. Two overlapping sublayers in a layer at 0.5 therefore do
        // not show through each other.
        context.setAlpha(look.layerOpacity);
        if (shadow && !look.shadowShape)
            context.setShadowWithColor(
                look.shadowOff, look.shadowBlur,
                look.shadowColour->colorWithAlphaComponent(look.shadowColour->alpha() * look.shadowAlpha));
        context.beginTransparencyLayerWithRect(CGRectInset(renderBounds(), -2, -2));
    }
    drawOwn(context);
    if (!children.empty()) {
        // The clip has a saved state of its own, so it ends before the border is drawn.
        context.saveGState();
        if (look.clips) {
            context.beginPath();
            context.addPath(*roundedBoundsPath(look.layerBounds, look.corner));
            context.clip();
        }
        // Iterates over a copy, so drawing code that adds or removes sublayers does not invalidate
        // the loop.
        for (auto& c : std::vector<std::shared_ptr<CALayer>>(children))
            c->renderAsSublayer(context);
        context.restoreGState();
    }
    if (look.border > 0 && look.borderColour && look.borderColour->alpha() > 0) {
        // The border lies inside the bounds, above the sublayers.
        const CGFloat w = look.border;
        // A stroke is centred on its path, so the path moves in by half the width: for bounds 100
        // wide and a border of 4 it runs from 2 to 98 and the stroke covers 0 to 100. A corner of
        // 10 becomes 8 on the path, which keeps the outer edge at 10.
        const CGRect inner = CGRectInset(look.layerBounds, w / 2, w / 2);
        if (!CGRectIsNull(inner)) {
            context.saveGState();
            context.setStrokeColor(*look.borderColour);
            context.setLineWidth(w);
            context.beginPath();
            context.addPath(*roundedBoundsPath(inner, std::max(0.0, look.corner - w / 2)));
            context.strokePath();
            context.restoreGState();
        }
    }
    // The mask is drawn into a second offscreen layer, placed by its own position in this layer's
    // coordinates, then taken off and used to cut the group beneath. A mask forces group to be
    // true, so that group exists. Coming after the border, it cuts the border too.
    if (look.maskLayer) {
        context.beginTransparencyLayer();
        look.maskLayer->renderAsSublayer(context);
        const auto m = context.takeTransparencyLayer();
        context.maskTransparencyLayer(m);
    }
    if (group)
        context.endTransparencyLayer();
    context.restoreGState();
}
