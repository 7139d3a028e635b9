/*
 * Paints a linear gradient across the layer's bounds and lets animations drive its two end points
 * by key. The setters store their value and call changed(), so the layer is drawn again with the
 * new gradient. When an animation shows a copy of the layer, initWithLayer carries the gradient
 * over to it, and drawInContext then runs on that copy with the in-flight points.
 */
#include "platform/ui/CAGradientLayer.h"

void CAGradientLayer::setColors(std::vector<UIColor> colors)
{
    gradientColors = std::move(colors);
    changed();
}

void CAGradientLayer::setLocations(std::vector<CGFloat> locations)
{
    gradientLocations = std::move(locations);
    changed();
}

void CAGradientLayer::setStartPoint(CGPoint p)
{
    start = p;
    changed();
}

void CAGradientLayer::setEndPoint(CGPoint p)
{
    end = p;
    changed();
}

void CAGradientLayer::drawInContext(CGContext& context)
{
    if (gradientColors.empty())
        return;
    const CGRect b = bounds();
    const CGGradient gradient(gradientColors, gradientLocations);
    context.saveGState();
    context.clipToRect(b);
    // Unit points are scaled by the bounds: with bounds (10, 0, 200, 100) the default points (0.5,
    // 0) and (0.5, 1) give a line from (110, 0) to (110, 100).
    context.drawLinearGradient(gradient, {b.origin.x + start.x * b.size.width, b.origin.y + start.y * b.size.height},
                               {b.origin.x + end.x * b.size.width, b.origin.y + end.y * b.size.height},
                               kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    context.restoreGState();
}

std::optional<CALayer::Value> CAGradientLayer::valueForKey(const std::string& key) const
{
    if (key == "startPoint")
        return start;
    if (key == "endPoint")
        return end;
    return CALayer::valueForKey(key);
}

bool CAGradientLayer::setValueForKey(const std::string& key, const Value& value)
{
    if (key == "startPoint" || key == "endPoint") {
        const auto* p = std::get_if<CGPoint>(&value);
        if (p == nullptr)
            return false;
        key == "startPoint" ? setStartPoint(*p) : setEndPoint(*p);
        return true;
    }
    return CALayer::setValueForKey(key, value);
}

void CAGradientLayer::initWithLayer(const CALayer& other)
{
    CALayer::initWithLayer(other);
    // A source of another class passes on its base properties alone, and the gradient members keep
    // the values they had.
    if (const auto* g = dynamic_cast<const CAGradientLayer*>(&other)) {
        gradientColors = g->gradientColors;
        gradientLocations = g->gradientLocations;
        start = g->start;
        end = g->end;
    }
}
