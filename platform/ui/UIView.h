#pragma once
// Views: a rectangle of the screen with its layer (frame, bounds, center, transform, alpha and hidden are the
// layer's geometry and appearance), subviews in back-to-front order, autoresizing when the superview's size
// changes, layout on demand, drawing through drawRect, hit testing and conversion of points and rectangles
// between views through their transforms. Each view also owns a JUCE component placed like the view in its
// superview's component, so JUCE components (text fields, system widgets) can live inside a view and JUCE
// hit-tests them where the view is; the views themselves are drawn by rendering their layer tree.
#include "platform/ui/CALayer.h"
#include "platform/ui/CGAffineTransform.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIResponder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIWindow;
class UIGestureRecognizer;

enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5
};

enum UIViewContentMode {
    UIViewContentModeScaleToFill,
    UIViewContentModeScaleAspectFit,
    UIViewContentModeScaleAspectFill,
    UIViewContentModeRedraw,
    UIViewContentModeCenter,
    UIViewContentModeTop,
    UIViewContentModeBottom,
    UIViewContentModeLeft,
    UIViewContentModeRight,
    UIViewContentModeTopLeft,
    UIViewContentModeTopRight,
    UIViewContentModeBottomLeft,
    UIViewContentModeBottomRight
};

/// Options of view animations: the timing curve sits in bits 16 and 17.
enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionLayoutSubviews = 1 << 0,
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16
};

class UIView : public UIResponder, public CALayerDelegate, public std::enable_shared_from_this<UIView>
{
public:
    /// A view on its own layer, or on a layer of a special class.
    explicit UIView(const CGRect& frame = CGRectZero, std::shared_ptr<CALayer> layer = nullptr);
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    static std::shared_ptr<UIView> create(const CGRect& frame = CGRectZero) { return std::make_shared<UIView>(frame); }

    CALayer& layer() const { return *viewLayer; }
    std::shared_ptr<CALayer> layerPtr() const { return viewLayer; }

    // Geometry.
    CGRect frame() const;
    virtual void setFrame(const CGRect& frame);
    CGRect bounds() const { return viewLayer->bounds(); }
    virtual void setBounds(const CGRect& bounds);
    CGPoint center() const { return viewLayer->position(); }
    void setCenter(CGPoint center);
    CGAffineTransform transform() const { return viewLayer->affineTransform(); }
    void setTransform(const CGAffineTransform& transform);

    // Appearance.
    CGFloat alpha() const { return viewLayer->opacity(); }
    void setAlpha(CGFloat alpha);
    bool isHidden() const { return viewLayer->isHidden(); }
    void setHidden(bool hidden);
    bool clipsToBounds() const { return viewLayer->masksToBounds(); }
    void setClipsToBounds(bool clips);
    std::optional<UIColor> backgroundColor() const { return viewLayer->backgroundColor(); }
    void setBackgroundColor(std::optional<UIColor> color);
    bool isOpaque() const { return opaque; }
    void setOpaque(bool value) { opaque = value; }
    UIViewContentMode contentMode() const { return mode; }
    virtual void setContentMode(UIViewContentMode contentMode);
    /// The tint of template images and controls: the view's own, else its superview's, else the system blue.
    UIColor tintColor() const;
    void setTintColor(std::optional<UIColor> color);
    int tag() const { return viewTag; }
    void setTag(int tag) { viewTag = tag; }
    /// This view or the first subview (depth first) with the tag; null when none.
    UIView* viewWithTag(int tag);

    // Hierarchy.
    UIView* superview() const { return parent; }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return children; }
    void addSubview(std::shared_ptr<UIView> view);
    void insertSubview(std::shared_ptr<UIView> view, size_t index);
    void insertSubviewBelow(std::shared_ptr<UIView> view, const UIView* sibling);
    void insertSubviewAbove(std::shared_ptr<UIView> view, const UIView* sibling);
    void bringSubviewToFront(const UIView* view);
    void sendSubviewToBack(const UIView* view);
    void removeFromSuperview();
    bool isDescendantOfView(const UIView* view) const;
    /// The window the view is in; null when it is in none.
    UIWindow* window() const;
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}

    // Autoresizing and layout.
    unsigned autoresizingMask() const { return resizingMask; }
    void setAutoresizingMask(unsigned mask) { resizingMask = mask; }
    bool autoresizesSubviews() const { return resizesSubviews; }
    void setAutoresizesSubviews(bool value) { resizesSubviews = value; }
    /// Lays the view out in the next display pass, which it asks for: a table reloaded while its window shows
    /// nothing else new still shows its new rows.
    void setNeedsLayout()
    {
        layoutNeeded = true;
        if (viewLayer != nullptr)
            viewLayer->setNeedsDisplayPass();
    }
    bool needsLayout() const { return layoutNeeded; }
    /// Lays out this view when asked for, then its subviews.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    /// The size that fits the view's content (the default: the current size).
    virtual CGSize sizeThatFits(CGSize size) const;
    /// The size the content would like (none for a plain view: -1 on both sides).
    virtual CGSize intrinsicContentSize() const { return {-1, -1}; }
    /// Tells layout that the intrinsic size changed. Frames are computed in code here, so by default nothing
    /// listens; a view whose place depends on its content (a table cell's own labels) makes its container lay out
    /// again.
    virtual void invalidateIntrinsicContentSize() {}
    void sizeToFit();

    // Drawing.
    void setNeedsDisplay() { viewLayer->setNeedsDisplay(); }
    /// Draws the view's own content into the current context (bounds coordinates).
    virtual void drawRect(const CGRect& rect);
    void drawLayer(CALayer& layer, CGContext& context) override;

    // Events.
    bool isUserInteractionEnabled() const { return interaction; }
    void setUserInteractionEnabled(bool enabled) { interaction = enabled; }
    /// The deepest visible, interactive descendant containing the point (view coordinates); null when the point
    /// is outside or the view is hidden, transparent (alpha below 0.01) or not interactive.
    virtual UIView* hitTest(CGPoint point, UIEvent* event);
    virtual bool pointInside(CGPoint point, UIEvent* event) const;
    UIResponder* nextResponder() const override;
    /// The controller whose view this is (next in the responder chain before the superview).
    void setOwningResponder(UIResponder* responder) { owner = responder; }

    // Conversions (a null view means the window, or the root of the hierarchy).
    CGPoint convertPointToView(CGPoint point, const UIView* view) const;
    CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
    CGRect convertRectToView(const CGRect& rect, const UIView* view) const;
    CGRect convertRectFromView(const CGRect& rect, const UIView* view) const;

    /// The JUCE component that stands where the view is.
    juce::Component& component() const;

    // Animation (UIViewAnimation.cpp). Changes of frame, bounds, center, transform, alpha and backgroundColor
    // made inside the block take effect at once in the model and are animated on the views' layers; the
    // completion runs once, when every animation the block started has stopped, with finished false when any
    // of them was interrupted (replaced by a later animation of the same property or removed, also by removing
    // the view from its superview). Views being animated take no touches unless the options allow it.
    static void animateWithDuration(double duration, double delay, unsigned options, std::function<void()> animations,
                                    std::function<void(bool finished)> completion = {});
    static void animateWithDuration(double duration, std::function<void()> animations,
                                    std::function<void(bool finished)> completion = {});
    /// The same, moved by a damped spring (damping ratio 1: no overshoot; initial velocity in distances per
    /// second).
    static void animateWithDuration(double duration, double delay, double dampingRatio, double velocity,
                                    unsigned options, std::function<void()> animations,
                                    std::function<void(bool finished)> completion = {});
    /// While off, animation blocks apply their changes at once and complete (finished) before they return.
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void performWithoutAnimation(const std::function<void()>& actions);
    std::optional<std::shared_ptr<CAAnimation>> actionForLayer(CALayer& layer, const std::string& key) override;

    // Gesture recognisers (they watch the touches of this view and of its subviews).
    void addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer);
    void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers; }

protected:
    /// Keeps the JUCE component where the view is.
    void updateComponent();

private:
    bool isAnimatingWithoutInteraction() const;
    CGAffineTransform transformToRoot() const;
    void autoresizeSubviews(CGSize oldSize);
    void resizeWithOldSuperviewSize(CGSize oldSize);
    void attach(std::shared_ptr<UIView> view, size_t index);
    void notifyWindowChange();

    std::shared_ptr<CALayer> viewLayer;
    std::vector<std::shared_ptr<UIView>> children;
    UIView* parent = nullptr;
    UIResponder* owner = nullptr;
    unsigned resizingMask = UIViewAutoresizingNone;
    bool resizesSubviews = true;
    bool layoutNeeded = true;
    bool inWindow = false; // whether the view was in a window at its last move
    bool interaction = true;
    bool opaque = true;
    UIViewContentMode mode = UIViewContentModeScaleToFill;
    std::optional<UIColor> tint;
    int viewTag = 0;
    std::unique_ptr<juce::Component> mirror;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
};
