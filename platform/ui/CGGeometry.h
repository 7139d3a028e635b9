#pragma once
// Points, sizes and rectangles in points (double precision), with the helpers screens use to compute frames.
// Frame formulas may mix single-precision constants (0.8f) into this double arithmetic and truncate with
// std::trunc: the helpers here never round on their own, so such formulas give exactly what they say.
#include <cmath>
#include <limits>

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};

/// Insets of a rectangle's edges (positive values move the edge inwards).
struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
    bool operator==(const UIEdgeInsets&) const = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
/// The null rectangle: what the intersection of two disjoint rectangles gives.
inline constexpr CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()},
                                   {0, 0}};
inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

inline CGPoint CGPointMake(CGFloat x, CGFloat y)
{
    return {x, y};
}
inline CGSize CGSizeMake(CGFloat w, CGFloat h)
{
    return {w, h};
}
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h)
{
    return {{x, y}, {w, h}};
}
inline UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right)
{
    return {top, left, bottom, right};
}

inline bool CGPointEqualToPoint(CGPoint a, CGPoint b)
{
    return a == b;
}
inline bool CGSizeEqualToSize(CGSize a, CGSize b)
{
    return a == b;
}
inline bool CGRectIsNull(const CGRect& r)
{
    return std::isinf(r.origin.x) || std::isinf(r.origin.y);
}

/// The same rectangle with a non-negative width and height.
inline CGRect CGRectStandardize(const CGRect& r)
{
    if (CGRectIsNull(r))
        return r;
    CGRect s = r;
    if (s.size.width < 0) {
        s.origin.x += s.size.width;
        s.size.width = -s.size.width;
    }
    if (s.size.height < 0) {
        s.origin.y += s.size.height;
        s.size.height = -s.size.height;
    }
    return s;
}

inline CGFloat CGRectGetMinX(const CGRect& r)
{
    return CGRectStandardize(r).origin.x;
}
inline CGFloat CGRectGetMinY(const CGRect& r)
{
    return CGRectStandardize(r).origin.y;
}
inline CGFloat CGRectGetMaxX(const CGRect& r)
{
    auto s = CGRectStandardize(r);
    return s.origin.x + s.size.width;
}
inline CGFloat CGRectGetMaxY(const CGRect& r)
{
    auto s = CGRectStandardize(r);
    return s.origin.y + s.size.height;
}
inline CGFloat CGRectGetMidX(const CGRect& r)
{
    auto s = CGRectStandardize(r);
    return s.origin.x + s.size.width / 2;
}
inline CGFloat CGRectGetMidY(const CGRect& r)
{
    auto s = CGRectStandardize(r);
    return s.origin.y + s.size.height / 2;
}
inline CGFloat CGRectGetWidth(const CGRect& r)
{
    return std::fabs(r.size.width);
}
inline CGFloat CGRectGetHeight(const CGRect& r)
{
    return std::fabs(r.size.height);
}

inline bool CGRectIsEmpty(const CGRect& r)
{
    return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0;
}
inline bool CGRectEqualToRect(const CGRect& a, const CGRect& b)
{
    return CGRectStandardize(a) == CGRectStandardize(b);
}

/// The rectangle moved by (dx, dy).
inline CGRect CGRectOffset(const CGRect& r, CGFloat dx, CGFloat dy)
{
    if (CGRectIsNull(r))
        return r;
    auto s = CGRectStandardize(r);
    s.origin.x += dx;
    s.origin.y += dy;
    return s;
}

/// The rectangle shrunk by dx on the left and right and dy on the top and bottom (grown for negative values);
/// the null rectangle when nothing is left.
inline CGRect CGRectInset(const CGRect& r, CGFloat dx, CGFloat dy)
{
    if (CGRectIsNull(r))
        return r;
    auto s = CGRectStandardize(r);
    s.origin.x += dx;
    s.origin.y += dy;
    s.size.width -= 2 * dx;
    s.size.height -= 2 * dy;
    if (s.size.width < 0 || s.size.height < 0)
        return CGRectNull;
    return s;
}

inline CGRect UIEdgeInsetsInsetRect(const CGRect& r, const UIEdgeInsets& in)
{
    return CGRectMake(r.origin.x + in.left, r.origin.y + in.top, r.size.width - in.left - in.right,
                      r.size.height - in.top - in.bottom);
}

/// The smallest rectangle holding both; a null rectangle does not count.
inline CGRect CGRectUnion(const CGRect& a, const CGRect& b)
{
    if (CGRectIsNull(a))
        return CGRectStandardize(b);
    if (CGRectIsNull(b))
        return CGRectStandardize(a);
    const CGFloat x0 = std::fmin(CGRectGetMinX(a), CGRectGetMinX(b));
    const CGFloat y0 = std::fmin(CGRectGetMinY(a), CGRectGetMinY(b));
    const CGFloat x1 = std::fmax(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const CGFloat y1 = std::fmax(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

/// The common part; the null rectangle when the two do not overlap (touching edges give an empty rectangle).
inline CGRect CGRectIntersection(const CGRect& a, const CGRect& b)
{
    if (CGRectIsNull(a) || CGRectIsNull(b))
        return CGRectNull;
    const CGFloat x0 = std::fmax(CGRectGetMinX(a), CGRectGetMinX(b));
    const CGFloat y0 = std::fmax(CGRectGetMinY(a), CGRectGetMinY(b));
    const CGFloat x1 = std::fmin(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const CGFloat y1 = std::fmin(CGRectGetMaxY(a), CGRectGetMaxY(b));
    if (x1 < x0 || y1 < y0)
        return CGRectNull;
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

inline bool CGRectIntersectsRect(const CGRect& a, const CGRect& b)
{
    const auto i = CGRectIntersection(a, b);
    return !CGRectIsNull(i) && !CGRectIsEmpty(i);
}

/// True when the point lies inside: the minimum edges belong to the rectangle, the maximum edges do not.
inline bool CGRectContainsPoint(const CGRect& r, CGPoint p)
{
    if (CGRectIsNull(r))
        return false;
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) && p.y < CGRectGetMaxY(r);
}

inline bool CGRectContainsRect(const CGRect& outer, const CGRect& inner)
{
    if (CGRectIsNull(outer) || CGRectIsNull(inner))
        return false;
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMinY(inner) >= CGRectGetMinY(outer) &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

/// The smallest rectangle on whole numbers that holds the rectangle (origin down, far corner up).
inline CGRect CGRectIntegral(const CGRect& r)
{
    if (CGRectIsNull(r))
        return r;
    const CGFloat x0 = std::floor(CGRectGetMinX(r));
    const CGFloat y0 = std::floor(CGRectGetMinY(r));
    const CGFloat x1 = std::ceil(CGRectGetMaxX(r));
    const CGFloat y1 = std::ceil(CGRectGetMaxY(r));
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
