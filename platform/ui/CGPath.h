#pragma once
// A path in user-space points: lines, curves, arcs, rectangles, ellipses and rounded rectangles. Angles are in
// radians measured from the positive x axis towards positive y; because y points down on screen, an increasing
// angle turns clockwise on screen. As in the drawing layer's convention the `clockwise` flag of addArc refers to
// a y-up space: false sweeps through increasing angles, true through decreasing ones.
#include "platform/ui/CGAffineTransform.h"
#include "platform/ui/CGGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

class CGPath
{
public:
    CGPath() = default;

    static std::shared_ptr<CGPath> create() { return std::make_shared<CGPath>(); }
    static std::shared_ptr<CGPath> pathWithRect(const CGRect& rect);
    static std::shared_ptr<CGPath> pathWithEllipseInRect(const CGRect& rect);
    static std::shared_ptr<CGPath> pathWithRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight);

    void moveToPoint(CGFloat x, CGFloat y);
    void addLineToPoint(CGFloat x, CGFloat y);
    void addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
    void addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
    /// An arc of a circle; a line joins the current point to the arc's start when there is one.
    void addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    /// An arc of the given radius tangent to the lines current point -> (x1, y1) and (x1, y1) -> (x2, y2);
    /// with radius 0 (or collinear points) it is a line to (x1, y1).
    void addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius);
    void addRect(const CGRect& rect);
    void addEllipseInRect(const CGRect& rect);
    void addRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight);
    void addPath(const CGPath& other, const CGAffineTransform& transform = CGAffineTransformIdentity);
    void closeSubpath();

    bool isEmpty() const { return path.isEmpty(); }
    CGPoint currentPoint() const { return current; }
    /// The smallest rectangle holding every point of the path, control points included.
    CGRect boundingBox() const;
    /// True when the point is inside the filled path (non-zero winding, or even-odd when asked).
    bool containsPoint(CGPoint p, bool evenOdd = false) const;

    const juce::Path& juce() const { return path; }

private:
    juce::Path path;
    CGPoint current;
    CGPoint subpathStart;
    bool hasCurrent = false;
};
