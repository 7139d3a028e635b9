/*
 * Builds a JUCE path from drawing calls while tracking, beside it, the current point and the start
 * of the open subpath. The segment methods funnel into few primitives: arcs become cubic curves,
 * tangent arcs become plain arcs, and rectangles become lines. Shapes that JUCE adds itself bypass
 * those primitives, so their methods set the tracked points by hand. Coordinates are narrowed to
 * float only when they enter the JUCE path; the tracked points stay double, so later tangent
 * calculations start from unrounded values.
 */
#include "platform/ui/CGPath.h"

#include <cmath>
#include <numbers>

std::shared_ptr<CGPath> CGPath::pathWithRect(const CGRect& rect)
{
    auto p = create();
    p->addRect(rect);
    return p;
}

std::shared_ptr<CGPath> CGPath::pathWithEllipseInRect(const CGRect& rect)
{
    auto p = create();
    p->addEllipseInRect(rect);
    return p;
}

std::shared_ptr<CGPath> CGPath::pathWithRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight)
{
    auto p = create();
    p->addRoundedRect(rect, cornerWidth, cornerHeight);
    return p;
}

void CGPath::moveToPoint(CGFloat x, CGFloat y)
{
    path.startNewSubPath((float)x, (float)y);
    current = subpathStart = {x, y};
    hasCurrent = true;
}

void CGPath::addLineToPoint(CGFloat x, CGFloat y)
{
    // Without a current point the line degenerates to a move, so the first point of a path can
    // come from here.
    if (!hasCurrent)
        return moveToPoint(x, y);
    path.lineTo((float)x, (float)y);
    current = {x, y};
}

void CGPath::addQuadCurveToPoint(CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y)
{
    if (!hasCurrent)
        moveToPoint(cpx, cpy);
    path.quadraticTo((float)cpx, (float)cpy, (float)x, (float)y);
    current = {x, y};
}

void CGPath::addCurveToPoint(CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y)
{
    if (!hasCurrent)
        moveToPoint(cp1x, cp1y);
    path.cubicTo((float)cp1x, (float)cp1y, (float)cp2x, (float)cp2y, (float)x, (float)y);
    current = {x, y};
}

void CGPath::addArc(CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    // Sweep: increasing angles unless clockwise; a full turn at most.
    double sweep = endAngle - startAngle;
    // Brings the sweep's sign into line with the flag. From 0 to -pi/2 with clockwise false, the
    // sweep becomes -pi/2 + 2 pi = 3 pi/2, the long way round; equal angles stay at 0.
    if (!clockwise) {
        if (sweep < 0)
            sweep = std::fmod(sweep, twoPi) + twoPi;
        else if (sweep > twoPi)
            sweep = twoPi;
    } else {
        if (sweep > 0)
            sweep = std::fmod(sweep, twoPi) - twoPi;
        else if (sweep < -twoPi)
            sweep = -twoPi;
    }
    const CGPoint start{x + radius * std::cos(startAngle), y + radius * std::sin(startAngle)};
    if (hasCurrent)
        addLineToPoint(start.x, start.y);
    else
        moveToPoint(start.x, start.y);
    // Cubic segments of at most a quarter turn each.
    const int segments = std::max(1, (int)std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9));
    // Signed, so a clockwise arc walks through decreasing angles in the loop.
    const double step = sweep / segments;
    // Handle length as a fraction of the radius, about 0.5523 for a quarter turn. It takes the
    // sign of step, which points the handles along the direction of travel.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a0 = startAngle;
    for (int i = 0; i < segments; ++i) {
        const double a1 = a0 + step;
        const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
        addCurveToPoint(x + radius * (c0 - k * s0), y + radius * (s0 + k * c0), x + radius * (c1 + k * s1),
                        y + radius * (s1 - k * c1), x + radius * c1, y + radius * s1);
        a0 = a1;
    }
}

void CGPath::addArcToPoint(CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2, CGFloat radius)
{
    if (!hasCurrent)
        moveToPoint(x1, y1);
    const double ax = current.x - x1, ay = current.y - y1, bx = x2 - x1, by = y2 - y1;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    const double cross = ax * by - ay * bx;
    // Parallel legs have no single tangent circle, and a zero-length leg has no direction to
    // divide out. The second case includes a path that had no current point, since the move above
    // put it on the corner.
    if (radius <= 0 || la == 0 || lb == 0 || std::fabs(cross) < 1e-12)
        return addLineToPoint(x1, y1);
    const double ux = ax / la, uy = ay / la, vx = bx / lb, vy = by / lb;
    const double cosTheta = ux * vx + uy * vy;
    const double theta = std::acos(std::clamp(cosTheta, -1.0, 1.0)); // angle between the two legs
    // For a current point (0, 0), corner (10, 0), end (10, 10) and radius 2, theta is pi/2 and
    // dist is 2, so the tangent points are (8, 0) and (10, 2) and the centre is (8, 2).
    const double dist = radius / std::tan(theta / 2);                // from the corner to each tangent point
    const CGPoint t1{x1 + ux * dist, y1 + uy * dist}, t2{x1 + vx * dist, y1 + vy * dist};
    // Centre: along the bisector at radius / sin(theta / 2) from the corner.
    double bxn = ux + vx, byn = uy + vy;
    const double bl = std::hypot(bxn, byn);
    bxn /= bl;
    byn /= bl;
    const double cd = radius / std::sin(theta / 2);
    const CGPoint c{x1 + bxn * cd, y1 + byn * cd};
    const double a0 = std::atan2(t1.y - c.y, t1.x - c.x), a1 = std::atan2(t2.y - c.y, t2.x - c.x);
    // Both angles come from atan2, so their difference can exceed half a turn; wrapping it picks
    // the short arc that faces the corner.
    double sweep = a1 - a0;
    while (sweep > std::numbers::pi)
        sweep -= 2 * std::numbers::pi;
    while (sweep < -std::numbers::pi)
        sweep += 2 * std::numbers::pi;
    // The flag follows the sweep's sign, so addArc keeps the sweep as it is. addArc also draws the
    // line to the first tangent point; the path ends at the second one, not at (x2, y2).
    addArc(c.x, c.y, radius, a0, a0 + sweep, sweep < 0);
}

void CGPath::addRect(const CGRect& rect)
{
    const auto r = CGRectStandardize(rect);
    moveToPoint(r.origin.x, r.origin.y);
    addLineToPoint(CGRectGetMaxX(r), r.origin.y);
    addLineToPoint(CGRectGetMaxX(r), CGRectGetMaxY(r));
    addLineToPoint(r.origin.x, CGRectGetMaxY(r));
    closeSubpath();
}

void CGPath::addEllipseInRect(const CGRect& rect)
{
    const auto r = CGRectStandardize(rect);
    path.addEllipse((float)r.origin.x, (float)r.origin.y, (float)r.size.width, (float)r.size.height);
    // JUCE adds the ellipse without going through moveToPoint, so the tracked points are set here,
    // to the middle of the right edge.
    current = subpathStart = {CGRectGetMaxX(r), CGRectGetMidY(r)};
    hasCurrent = true;
}

void CGPath::addRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight)
{
    const auto r = CGRectStandardize(rect);
    // Each radius is capped at half its side, so opposite corners never overlap: 15 by 15 corners
    // on a 100 by 20 rectangle become 15 by 10.
    const double cw = std::min(cornerWidth, r.size.width / 2), ch = std::min(cornerHeight, r.size.height / 2);
    if (cw <= 0 || ch <= 0)
        return addRect(r);
    path.addRoundedRectangle((float)r.origin.x, (float)r.origin.y, (float)r.size.width, (float)r.size.height, (float)cw,
                             (float)ch);
    current = subpathStart = {r.origin.x + cw, r.origin.y};
    hasCurrent = true;
}

void CGPath::addPath(const CGPath& other, const CGAffineTransform& transform)
{
    path.addPath(other.path, platform::ui::toJuce(transform));
    // The tracked points need the same transform as the geometry. A source without a current point
    // leaves this path's own in place.
    if (other.hasCurrent) {
        current = CGPointApplyAffineTransform(other.current, transform);
        subpathStart = CGPointApplyAffineTransform(other.subpathStart, transform);
        hasCurrent = true;
    }
}

void CGPath::closeSubpath()
{
    if (!hasCurrent)
        return;
    path.closeSubPath();
    // hasCurrent stays true, so a following segment continues from the start of the closed
    // subpath.
    current = subpathStart;
}

CGRect CGPath::boundingBox() const
{
    // The null rectangle, unlike a zero one at the origin, is ignored by CGRectUnion.
    if (path.isEmpty())
        return CGRectNull;
    const auto b = path.getBounds();
    return CGRectMake(b.getX(), b.getY(), b.getWidth(), b.getHeight());
}

bool CGPath::containsPoint(CGPoint p, bool evenOdd) const
{
    // The winding rule is stored in the JUCE path itself, so it is set on a copy and this path
    // keeps its own.
    juce::Path copy(path);
    copy.setUsingNonZeroWinding(!evenOdd);
    return copy.contains((float)p.x, (float)p.y);
}
