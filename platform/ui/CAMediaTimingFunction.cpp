#include "platform/ui/CAMediaTimingFunction.h"

#include <algorithm>
#include <cmath>

namespace
{
// One coordinate of the cubic Bezier with ends 0 and 1 and control values p1, p2, and its derivative.
double bezier(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}
double bezierSlope(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}
} // namespace

CAMediaTimingFunction::CAMediaTimingFunction(double ax1, double ay1, double ax2, double ay2)
    : x1(std::clamp(ax1, 0.0, 1.0)), y1(ay1), x2(std::clamp(ax2, 0.0, 1.0)), y2(ay2)
{
}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const std::string& name)
{
    if (name == kCAMediaTimingFunctionEaseIn)
        return functionWithControlPoints(0.42, 0, 1, 1);
    if (name == kCAMediaTimingFunctionEaseOut)
        return functionWithControlPoints(0, 0, 0.58, 1);
    if (name == kCAMediaTimingFunctionEaseInEaseOut)
        return functionWithControlPoints(0.42, 0, 0.58, 1);
    if (name == kCAMediaTimingFunctionDefault)
        return functionWithControlPoints(0.25, 0.1, 0.25, 1);
    return functionWithControlPoints(0, 0, 1, 1);
}

void CAMediaTimingFunction::getControlPointAtIndex(int index, double point[2]) const
{
    switch (index) {
    case 0:
        point[0] = 0, point[1] = 0;
        break;
    case 1:
        point[0] = x1, point[1] = y1;
        break;
    case 2:
        point[0] = x2, point[1] = y2;
        break;
    default:
        point[0] = 1, point[1] = 1;
        break;
    }
}

double CAMediaTimingFunction::valueAtFraction(double x) const
{
    x = std::clamp(x, 0.0, 1.0);
    if (x <= 0 || x >= 1)
        return x;
    // Find the curve parameter whose x is the elapsed fraction: Newton steps, then bisection where the slope is
    // too flat for them (x(t) rises monotonically because both control x lie within 0..1).
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bezier(t, x1, x2) - x;
        if (std::abs(err) < 1e-12)
            return bezier(t, y1, y2);
        const double slope = bezierSlope(t, x1, x2);
        if (std::abs(slope) < 1e-6)
            break;
        t -= err / slope;
    }
    if (t < 0 || t > 1 || std::abs(bezier(t, x1, x2) - x) > 1e-9) {
        double lo = 0, hi = 1;
        t = x;
        for (int i = 0; i < 60; ++i) {
            t = (lo + hi) / 2;
            if (bezier(t, x1, x2) < x)
                lo = t;
            else
                hi = t;
        }
    }
    return bezier(t, y1, y2);
}
