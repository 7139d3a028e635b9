#pragma once
// Layers: the drawn tree under the views. A layer has bounds, a position in its superlayer where its anchor point
// sits, an affine transform about the anchor point, opacity, a background, corner radius and clipping, a border,
// a shadow (colour, offset, radius, opacity, optional path), contents (an image placed by a gravity), a mask
// layer and sublayers. Custom layers draw themselves in drawInContext and may declare properties of their own
// that an animation drives by key (valueForKey / setValueForKey; needsDisplayForKey says which keys redraw).
// Rendering composites the tree into a CGContext: the layer's own drawing is clipped to its bounds; sublayers
// are clipped only when masksToBounds is set; opacity, masks and shadows use offscreen groups.
#include "platform/ui/CATransform3D.h"
#include "platform/ui/CGAffineTransform.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/CGGeometry.h"
#include "platform/ui/CGPath.h"
#include "platform/ui/UIColor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class CAAnimation;
class CALayer;
class CALayerAnimations;
class UIImage;

/// What a layer tells the window host (CALayer::setLayerChangeCallback).
enum class CALayerChange {
    /// Before a change that can move, resize or shrink what the layer draws: where it draws now is about to be
    /// left (a move, a resize, a layer leaving its tree, clipping or a shadow going, an animation's next frame).
    willMove,
    /// After any change that alters what the layer draws.
    changed,
    /// A layout is due: nothing drawn has changed yet; the layout's own changes follow when it runs.
    displayPass,
};

/// What draws a layer that has no drawing of its own (a view draws its layer).
class CALayerDelegate
{
public:
    virtual ~CALayerDelegate() = default;
    virtual void drawLayer(CALayer& layer, CGContext& context) = 0;
    /// The animation a change of the layer's property starts: nullopt leaves the choice to the layer (its
    /// implicit animation), a null animation means none.
    virtual std::optional<std::shared_ptr<CAAnimation>> actionForLayer(CALayer&, const std::string&)
    {
        return std::nullopt;
    }
};

inline const std::string kCAGravityResize = "resize";
inline const std::string kCAGravityResizeAspect = "resizeAspect";
inline const std::string kCAGravityResizeAspectFill = "resizeAspectFill";
inline const std::string kCAGravityCenter = "center";
inline const std::string kCAGravityTop = "top";
inline const std::string kCAGravityBottom = "bottom";
inline const std::string kCAGravityLeft = "left";
inline const std::string kCAGravityRight = "right";
inline const std::string kCAGravityTopLeft = "topLeft";
inline const std::string kCAGravityTopRight = "topRight";
inline const std::string kCAGravityBottomLeft = "bottomLeft";
inline const std::string kCAGravityBottomRight = "bottomRight";

class CALayer : public std::enable_shared_from_this<CALayer>
{
public:
    /// A property value an animation can set: numbers, points, sizes, rectangles, transforms and colours.
    using Value = std::variant<double, CGPoint, CGSize, CGRect, CGAffineTransform, UIColor>;

    CALayer() = default;
    virtual ~CALayer();
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }

    // Geometry.
    CGRect bounds() const { return layerBounds; }
    void setBounds(const CGRect& bounds);
    CGPoint position() const { return layerPosition; }
    void setPosition(CGPoint position);
    CGPoint anchorPoint() const { return anchor; }
    void setAnchorPoint(CGPoint anchorPoint);
    /// The bounding box of the transformed bounds in the superlayer.
    CGRect frame() const;
    /// Sets bounds size and position so that the untransformed layer covers the rectangle.
    void setFrame(const CGRect& frame);
    CGAffineTransform affineTransform() const { return layerTransform; }
    void setAffineTransform(const CGAffineTransform& transform);
    /// The transform as a 3D one; setting it keeps its action in the screen plane.
    CATransform3D transform() const { return CATransform3DMakeAffineTransform(layerTransform); }
    void setTransform(const CATransform3D& transform)
    {
        setAffineTransform(CATransform3DGetAffineTransform(transform));
    }
    /// Layer coordinates to the superlayer's.
    CGAffineTransform transformToSuperlayer() const;

    // Appearance.
    float opacity() const { return layerOpacity; }
    void setOpacity(float opacity);
    bool isHidden() const { return hidden; }
    void setHidden(bool hidden);
    bool masksToBounds() const { return clips; }
    void setMasksToBounds(bool masks);
    CGFloat cornerRadius() const { return corner; }
    void setCornerRadius(CGFloat radius);
    std::optional<UIColor> backgroundColor() const { return background; }
    void setBackgroundColor(std::optional<UIColor> color);
    CGFloat borderWidth() const { return border; }
    void setBorderWidth(CGFloat width);
    std::optional<UIColor> borderColor() const { return borderColour; }
    void setBorderColor(std::optional<UIColor> color);

    std::optional<UIColor> shadowColor() const { return shadowColour; }
    void setShadowColor(std::optional<UIColor> color);
    float shadowOpacity() const { return shadowAlpha; }
    void setShadowOpacity(float opacity);
    CGSize shadowOffset() const { return shadowOff; }
    void setShadowOffset(CGSize offset);
    CGFloat shadowRadius() const { return shadowBlur; }
    void setShadowRadius(CGFloat radius);
    std::shared_ptr<CGPath> shadowPath() const { return shadowShape; }
    void setShadowPath(std::shared_ptr<CGPath> path);

    std::shared_ptr<UIImage> contents() const { return image; }
    void setContents(std::shared_ptr<UIImage> contents);
    const std::string& contentsGravity() const { return gravity; }
    void setContentsGravity(const std::string& gravity);
    /// The colour template images among the contents are drawn in (image views set their tint here).
    std::optional<UIColor> contentsTint() const { return tintColour; }
    void setContentsTint(std::optional<UIColor> color);

    std::shared_ptr<CALayer> mask() const { return maskLayer; }
    void setMask(std::shared_ptr<CALayer> mask);

    /// Whether the layer is drawn once into a bitmap at rasterizationScale. Rendering here always happens at the
    /// output's own resolution, so the flag is kept for the code that sets it and changes nothing drawn.
    bool shouldRasterize() const { return rasterize; }
    void setShouldRasterize(bool value) { rasterize = value; }
    CGFloat rasterizationScale() const { return rasterScale; }
    void setRasterizationScale(CGFloat value) { rasterScale = value; }

    const std::string& name() const { return layerName; }
    void setName(std::string name) { layerName = std::move(name); }

    // Tree.
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return children; }
    CALayer* superlayer() const { return parent; }
    void addSublayer(std::shared_ptr<CALayer> layer);
    void insertSublayer(std::shared_ptr<CALayer> layer, size_t index);
    void insertSublayerBelow(std::shared_ptr<CALayer> layer, const CALayer* sibling);
    void insertSublayerAbove(std::shared_ptr<CALayer> layer, const CALayer* sibling);
    void removeFromSuperlayer();

    CALayerDelegate* delegate() const { return layerDelegate; }
    void setDelegate(CALayerDelegate* delegate) { layerDelegate = delegate; }

    // Drawing.
    void setNeedsDisplay();
    bool needsDisplay() const { return displayNeeded; }
    void displayIfNeeded() { displayNeeded = false; }
    bool needsDisplayOnBoundsChange() const { return redrawOnResize; }
    void setNeedsDisplayOnBoundsChange(bool value) { redrawOnResize = value; }
    /// Draws the layer's own content in its coordinates; the default asks the delegate.
    virtual void drawInContext(CGContext& context);

    // Layout.
    void setNeedsLayout() { layoutNeeded = true; }
    bool needsLayout() const { return layoutNeeded; }
    /// Asks for a display pass without redrawing this layer (a view whose layout is due lays out in it).
    void setNeedsDisplayPass();
    void layoutIfNeeded();
    virtual void layoutSublayers() {}

    // Properties by key, for animations.
    virtual std::optional<Value> valueForKey(const std::string& key) const;
    /// False for a key the layer does not have or a value of the wrong kind.
    virtual bool setValueForKey(const std::string& key, const Value& value);
    /// True when a change of the key's value must redraw the layer (custom drawn properties).
    virtual bool needsDisplayForKey(const std::string& key) const;
    /// A new layer of the same class (for presentation copies); classes with state of their own override it.
    virtual std::shared_ptr<CALayer> newLayerOfSameClass() const { return std::make_shared<CALayer>(); }
    /// Copies the drawn properties of another layer (classes with state of their own extend it).
    virtual void initWithLayer(const CALayer& other);
    /// The copy an animation shows in place of the layer's own properties; null when none.
    std::shared_ptr<CALayer> presentationLayer() const { return presentation; }
    void setPresentationLayer(std::shared_ptr<CALayer> layer);

    // Conversions.
    CGPoint convertPointToLayer(CGPoint p, const CALayer* layer) const;
    CGPoint convertPointFromLayer(CGPoint p, const CALayer* layer) const;
    CGRect convertRectToLayer(const CGRect& r, const CALayer* layer) const;
    bool containsPoint(CGPoint p) const { return CGRectContainsPoint(layerBounds, p); }

    /// Where the layer and its sublayers can draw, in its own coordinates, as presented (an animation's
    /// in-flight values): its bounds, its contents where they reach outside, its shadow and its visible
    /// sublayers' areas (cut to its bounds when it clips). The layer's own hidden flag and opacity are left out
    /// (the area it draws in when shown); everything it draws lies inside.
    CGRect drawnBounds() const;
    /// The same area in `root`'s coordinates, through the presented transforms of the layers between, cut to the
    /// layers above that clip: where a change of the layer shows. A mask counts as the layer it masks. The null
    /// rectangle when the layer is not in root's tree or a layer above it is hidden or fully transparent.
    CGRect drawnAreaInLayer(const CALayer& root) const;

    /// Renders the layer and its sublayers in the layer's own coordinates (its opacity, mask and shadow
    /// included, its position and transform not).
    void renderInContext(CGContext& context);
    /// Renders the layer placed in its superlayer's coordinates.
    void renderAsSublayer(CGContext& context);

    /// Called after any change that alters what is drawn, and when a display pass is asked for.
    static void setChangeCallback(std::function<void()> callback);
    /// Told which layer changes and how (the window host repaints only where the layer drew and draws).
    static void setLayerChangeCallback(std::function<void(const CALayer&, CALayerChange)> callback);

    // Animations (run by CALayerAnimations on the animation clock). The layer runs a copy of an added animation;
    // a later add under the same key replaces it. Removed or replaced animations stop as not finished.
    void addAnimation(const CAAnimation& animation, const std::string& key);
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    /// The running copy under the key; null when none.
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    /// The animation a change of the key's value starts: the delegate's choice, else (for a layer inside a
    /// tree) a basic animation over the transaction's duration; null when none.
    virtual std::shared_ptr<CAAnimation> actionForKey(const std::string& key);

protected:
    /// Marks a drawn change (custom layers call it from their setters).
    void changed();
    /// Tells that what the layer draws may move or shrink (before the change; see CALayerChange::willMove).
    void willMove();
    /// Called before the value of an animatable key changes: starts the key's action (unless actions are
    /// disabled in the current transaction), animating from the value the key has now.
    void willChangeValueForKey(const std::string& key);

private:
    CGAffineTransform transformToRoot() const;
    CGRect renderBounds() const;
    /// What is drawn: the presentation copy while an animation runs, else the layer itself.
    const CALayer& presented() const { return presentation ? *presentation : *this; }
    void drawOwn(CGContext& context);

    CGRect layerBounds;
    CGPoint layerPosition;
    CGPoint anchor{0.5, 0.5};
    CGAffineTransform layerTransform;
    float layerOpacity = 1;
    bool hidden = false;
    bool clips = false;
    CGFloat corner = 0;
    std::optional<UIColor> background;
    CGFloat border = 0;
    std::optional<UIColor> borderColour = UIColor::blackColor();
    std::optional<UIColor> shadowColour = UIColor::blackColor();
    float shadowAlpha = 0;
    CGSize shadowOff{0, -3};
    CGFloat shadowBlur = 3;
    std::shared_ptr<CGPath> shadowShape;
    std::shared_ptr<UIImage> image;
    std::string gravity = kCAGravityResize;
    std::optional<UIColor> tintColour;
    std::shared_ptr<CALayer> maskLayer;
    CALayer* masked = nullptr; ///< the layer this one is the mask of
    std::string layerName;
    bool rasterize = false;
    CGFloat rasterScale = 1;
    std::vector<std::shared_ptr<CALayer>> children;
    CALayer* parent = nullptr;
    CALayerDelegate* layerDelegate = nullptr;
    bool displayNeeded = true;
    bool redrawOnResize = false;
    bool layoutNeeded = true;
    std::shared_ptr<CALayer> presentation;
    std::shared_ptr<CALayerAnimations> animating;
};
