#include "platform/ui/CAAnimation.h"

#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/CASpringAnimation.h"

#include <algorithm>
#include <cmath>

double CAAnimation::progressAtTime(double elapsed) const
{
    const double fraction = std::clamp(elapsed / duration(), 0.0, 1.0);
    return timing ? timing->valueAtFraction(fraction) : fraction;
}

namespace
{
double mix(double a, double b, double p)
{
    return a + (b - a) * p;
}
} // namespace

CALayer::Value CABasicAnimation::interpolate(const CALayer::Value& from, const CALayer::Value& to, double p)
{
    if (from.index() != to.index())
        return to;
    if (const auto* a = std::get_if<double>(&from))
        return mix(*a, std::get<double>(to), p);
    if (const auto* a = std::get_if<CGPoint>(&from)) {
        const auto& b = std::get<CGPoint>(to);
        return CGPoint{mix(a->x, b.x, p), mix(a->y, b.y, p)};
    }
    if (const auto* a = std::get_if<CGSize>(&from)) {
        const auto& b = std::get<CGSize>(to);
        return CGSize{mix(a->width, b.width, p), mix(a->height, b.height, p)};
    }
    if (const auto* a = std::get_if<CGRect>(&from)) {
        const auto& b = std::get<CGRect>(to);
        return CGRectMake(mix(a->origin.x, b.origin.x, p), mix(a->origin.y, b.origin.y, p),
                          mix(a->size.width, b.size.width, p), mix(a->size.height, b.size.height, p));
    }
    if (const auto* a = std::get_if<CGAffineTransform>(&from)) {
        const auto& b = std::get<CGAffineTransform>(to);
        return CGAffineTransformMake(mix(a->a, b.a, p), mix(a->b, b.b, p), mix(a->c, b.c, p), mix(a->d, b.d, p),
                                     mix(a->tx, b.tx, p), mix(a->ty, b.ty, p));
    }
    const auto& a = std::get<UIColor>(from);
    const auto& b = std::get<UIColor>(to);
    auto c = [&](double x, double y) { return std::clamp(mix(x, y, p), 0.0, 1.0); };
    return UIColor(c(a.red(), b.red()), c(a.green(), b.green()), c(a.blue(), b.blue()), c(a.alpha(), b.alpha()));
}

void CASpringAnimation::setDampingRatio(double ratio)
{
    damping = std::clamp(ratio, 0.01, 1.0);
}

double CASpringAnimation::progressAtTime(double elapsed) const
{
    if (elapsed <= 0)
        return 0;
    if (elapsed >= duration())
        return 1;
    // x(t) = 1 - e^(-z w t) (...) for the unit step of a spring with damping ratio z and natural frequency w,
    // started with velocity v. The distance left, |e^(-z w t) (cos + k sin)|, stays below e^(-y) (1 + y) with
    // y = z w t for every ratio up to 1; w is chosen so that this bound is 1/1000 at the end of the duration.
    constexpr double kSettled = 9.233413476451585; // e^(-y) (1 + y) = 0.001
    const double z = damping, v = velocity, t = elapsed;
    const double w = kSettled / (z * duration());
    if (z >= 1.0)
        return 1 - std::exp(-w * t) * (1 + (w - v) * t);
    const double wd = w * std::sqrt(1 - z * z);
    return 1 - std::exp(-z * w * t) * (std::cos(wd * t) + (z * w - v) / wd * std::sin(wd * t));
}
