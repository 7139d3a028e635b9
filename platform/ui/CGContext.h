#pragma once
// A drawing context over a JUCE image: user space in points with y pointing down, `scale` device pixels per
// point. Keeps a graphics state stack (transform, colours, line style, alpha, shadow, blend mode, clip), a current
// path built in device space as points are added, and transparency layers (offscreen groups composited with the
// alpha and shadow in force when they began). Shadows and glows (a shadow with zero offset) blur the drawn shape's
// coverage with a Gaussian whose deviation is half the blur value; a positive y offset moves the shadow down.
#include "platform/ui/CGAffineTransform.h"
#include "platform/ui/CGGeometry.h"
#include "platform/ui/CGGradient.h"
#include "platform/ui/CGPath.h"
#include "platform/ui/UIColor.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum CGLineCap { kCGLineCapButt, kCGLineCapRound, kCGLineCapSquare };

enum CGLineJoin { kCGLineJoinMiter, kCGLineJoinRound, kCGLineJoinBevel };

enum CGBlendMode { kCGBlendModeNormal, kCGBlendModeClear };

enum CGPathDrawingMode { kCGPathFill, kCGPathEOFill, kCGPathStroke, kCGPathFillStroke, kCGPathEOFillStroke };

enum CGGradientDrawingOptions { kCGGradientDrawsBeforeStartLocation = 1, kCGGradientDrawsAfterEndLocation = 2 };

class CGContext
{
public:
    /// A context drawing into `target` (made ARGB when it is not); user point (0, 0) is the image's top-left.
    CGContext(juce::Image target, double scale);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    const juce::Image& image() const { return base; }
    double scale() const { return deviceScale; }

    void saveGState();
    void restoreGState();

    void translateCTM(CGFloat tx, CGFloat ty);
    void scaleCTM(CGFloat sx, CGFloat sy);
    void rotateCTM(CGFloat angle);
    void concatCTM(const CGAffineTransform& t);
    /// User space to device pixels, the scale included.
    CGAffineTransform getCTM() const;

    void setFillColor(const UIColor& c);
    void setStrokeColor(const UIColor& c);
    void setLineWidth(CGFloat width);
    void setLineCap(CGLineCap cap);
    void setLineJoin(CGLineJoin join);
    void setAlpha(CGFloat alpha);
    /// A shadow in black at one third alpha.
    void setShadow(CGSize offset, CGFloat blur);
    /// A shadow in a colour; no colour (or a clear one) turns shadows off.
    void setShadowWithColor(CGSize offset, CGFloat blur, std::optional<UIColor> color);
    void setBlendMode(CGBlendMode mode);

    void beginPath();
    void moveToPoint(CGFloat x, CGFloat y);
    void addLineToPoint(CGFloat x, CGFloat y);
    void addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
    void addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
    void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
    void addRect(const CGRect& rect);
    void addEllipseInRect(const CGRect& rect);
    void addPath(const CGPath& path);
    void closePath();
    bool isPathEmpty() const;

    void fillPath();
    void eoFillPath();
    void strokePath();
    void drawPath(CGPathDrawingMode mode);
    void fillRect(const CGRect& rect);
    void strokeRect(const CGRect& rect);
    void strokeRectWithWidth(const CGRect& rect, CGFloat width);
    void fillEllipseInRect(const CGRect& rect);
    void strokeEllipseInRect(const CGRect& rect);
    /// Makes the rectangle transparent (within the clip).
    void clearRect(const CGRect& rect);

    /// Intersects the clip with the current path (non-zero winding) and empties the path.
    void clip();
    void eoClip();
    void clipToRect(const CGRect& rect);
    /// The clip's bounding box in user space.
    CGRect getClipBoundingBox() const;
    /// False when nothing drawn inside the user-space rectangle can show: it lies wholly outside the clip (an
    /// antialiased pixel around it counted in).
    bool mayDrawIn(const CGRect& rect) const;

    /// Fills the clip with the gradient along the line start -> end (colours held beyond the ends when the
    /// options ask for it).
    void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end, int options);
    void drawRadialGradient(const CGGradient& gradient, CGPoint startCenter, CGFloat startRadius, CGPoint endCenter,
                            CGFloat endRadius, int options);

    /// Draws an image (pixels of any density) upright into a user-space rectangle.
    void drawJuceImage(const CGRect& rect, const juce::Image& image);

    void beginTransparencyLayer();
    void beginTransparencyLayerWithRect(const CGRect& rect);
    void endTransparencyLayer();

    /// An offscreen group taken off the stack without compositing (used to build masks).
    struct Offscreen {
        juce::Image image;
        juce::Point<int> origin; // device pixels of the base image
    };
    Offscreen takeTransparencyLayer();
    /// Multiplies the open transparency layer's pixels by the mask's alpha (zero outside the mask).
    void maskTransparencyLayer(const Offscreen& mask);

    /// Casts only the shadow in force of the filled path (the path itself is not drawn).
    void fillPathShadowOnly(const CGPath& userPath);

    /// Runs a drawing operation on the current surface with the shadow, alpha and blend mode in force.
    /// `userBounds` bounds what the operation draws (user space); the operation receives the surface's graphics,
    /// the user-to-surface transform and the alpha to draw with.
    using DrawOperation = std::function<void(juce::Graphics&, const juce::AffineTransform&, float alpha)>;
    void draw(const CGRect& userBounds, const DrawOperation& op);

    /// The user-to-device transform as a JUCE transform (device = base image pixels).
    juce::AffineTransform deviceTransform() const;

private:
    struct Shadow {
        bool on = false;
        CGSize offset;
        CGFloat blur = 0;
        UIColor color;
    };
    struct GState {
        juce::AffineTransform ctm;
        UIColor fill = UIColor::blackColor();
        UIColor stroke = UIColor::blackColor();
        CGFloat lineWidth = 1;
        CGLineCap cap = kCGLineCapButt;
        CGLineJoin join = kCGLineJoinMiter;
        CGFloat alpha = 1;
        Shadow shadow;
        CGBlendMode blend = kCGBlendModeNormal;
        std::vector<juce::Path> clips; // device space, all intersected
    };
    struct Surface {
        juce::Image image;
        juce::Point<int> origin;
        std::unique_ptr<juce::Graphics> g;
        size_t stateDepth = 0; // size of the state stack when the surface began
    };

    Surface& surface() { return surfaces.back(); }
    GState& state() { return states.back(); }
    const GState& state() const { return states.back(); }
    void applyClips(Surface& s) const;
    juce::Rectangle<int> clipBoundsDevice() const;
    void pushSurface(juce::Rectangle<int> deviceArea, bool clipped);
    void compositeOffscreen(const Offscreen& o, const GState& with, bool shadowOnly = false);
    /// The colour is a copy: a drawing with a shadow pushes a state, which may move the state stack.
    void fillDevicePath(const juce::Path& devicePath, bool evenOdd, UIColor color);
    void clearDevicePath(const juce::Path& devicePath);
    juce::Path strokeOutline(const juce::Path& devicePath) const;
    void appendDevice(const juce::Path& userPath);

    juce::Image base;
    double deviceScale;
    std::vector<GState> states;
    std::vector<Surface> surfaces;
    juce::Path path; // device space
    bool pathHasCurrent = false;
    juce::Point<float> pathCurrent; // device space
};

/// The context drawing happens in (drawRect, image contexts); null when there is none.
CGContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContext* context);
void UIGraphicsPopContext();

namespace platform::ui
{
/// Blurs an ARGB image's alpha with a Gaussian of the given deviation (pixels), tints it with a colour and
/// returns the result grown by `pad` pixels on every side.
juce::Image shadowImage(const juce::Image& source, double sigma, juce::Colour colour, int& pad);
} // namespace platform::ui
