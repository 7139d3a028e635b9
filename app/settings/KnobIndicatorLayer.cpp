/*
 * Draws a knob's position as an arc and a dot, and lets the position be animated under the key
 * "value". A write through setValueForKey stores the position and asks for a redraw; drawInContext
 * then turns the stored position into an angle with angleForValue, once for the arc and once for
 * the dot. The plain setters in the header only store and request no redraw. When a layer is
 * copied, initWithLayer carries the whole drawing state over, so the copy can draw on its own.
 */
#include "app/settings/KnobIndicatorLayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
UIColor knobRgb(int r, int g, int b, double alpha = 1.0)
{
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}
double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}
} // namespace

void KnobIndicatorLayer::setOn(bool on)
{
    if (on == isOn)
        return;
    isOn = on;
    setNeedsDisplay();
}

std::optional<CALayer::Value> KnobIndicatorLayer::valueForKey(const std::string& key) const
{
    if (key == "value")
        return Value(static_cast<double>(fraction));
    return CALayer::valueForKey(key);
}

bool KnobIndicatorLayer::setValueForKey(const std::string& key, const Value& value)
{
    if (key != "value")
        return CALayer::setValueForKey(key, value);
    // get_if gives null unless the variant holds exactly a double. Such a write is refused with
    // false, and the stored position stays as it was.
    const auto* number = std::get_if<double>(&value);
    if (number == nullptr)
        return false;
    fraction = static_cast<float>(*number);
    setNeedsDisplay();
    return true;
}

bool KnobIndicatorLayer::needsDisplayForKey(const std::string& key) const
{
    return key == "value" || CALayer::needsDisplayForKey(key);
}

void KnobIndicatorLayer::initWithLayer(const CALayer& other)
{
    // A field added to this class must be copied here too, or a copied layer would draw with that
    // field's default.
    CALayer::initWithLayer(other);
    if (const auto* knob = dynamic_cast<const KnobIndicatorLayer*>(&other)) {
        tint = knob->tint;
        startDegrees = knob->startDegrees;
        sweepDegrees = knob->sweepDegrees;
        fraction = knob->fraction;
        isOn = knob->isOn;
    }
}

void KnobIndicatorLayer::drawInContext(CGContext& c)
{
    const CGRect b = bounds();
    const double w = b.size.width;
    const CGPoint centre{CGRectGetMidX(b), CGRectGetMidY(b)};

    c.saveGState();
    c.beginPath();
    c.addEllipseInRect(b);
    // Everything drawn up to the last restoreGState is cut to the ellipse within the bounds, the
    // dot's glow included.
    c.clip();

    // The arc between the middle position and the current one.
    if (fraction != 0.5f) {
        c.saveGState();
        // With the default start of 130 and sweep of 280 degrees the middle is 130 + 280 * 0.5 =
        // 270, straight up on screen; a fraction of 0.25 gives 200.
        const double middle = radians(angleForValue(0.5));
        const double current = radians(angleForValue(fraction));
        c.setLineWidth(isOn ? 0.03 * w : 0.015 * w);
        c.setLineCap(kCGLineCapSquare);
        c.setStrokeColor(tint);
        c.beginPath();
        // The smaller angle goes first, so the arc covers the stretch between the two on either
        // side of the middle: 200 to 270 for 0.25, 270 to 340 for 0.75.
        c.addArc(centre.x, centre.y, 0.4 * w, std::min(middle, current), std::max(middle, current), false);
        c.strokePath();
        c.restoreGState();
    }

    // The dot at the current position; only its glow carries a shadow.
    {
        c.saveGState();
        const double a = radians(angleForValue(fraction));
        const double d = 0.04 * w;
        // The dot runs on a smaller circle than the arc, 0.33 of the width against 0.4. For a
        // width of 100 and fraction 0, the angle of 130 degrees puts it about 21 left of and 25
        // below the centre.
        const CGPoint at{centre.x + 0.33 * w * std::cos(a), centre.y + 0.33 * w * std::sin(a)};
        const CGRect dot = CGRectMake(at.x - d / 2, at.y - d / 2, d, d);
        c.setLineWidth(0.5);
        c.setLineCap(kCGLineCapRound);
        if (isOn) {
            c.setStrokeColor(knobRgb(61, 172, 224));
            c.setFillColor(knobRgb(123, 212, 253));
            c.setShadowWithColor(CGSizeMake(0, 0), 8, knobRgb(119, 211, 253, 0.95));
        } else {
            c.setStrokeColor(knobRgb(87, 200, 252));
            c.setFillColor(knobRgb(243, 251, 255));
        }
        c.beginPath();
        c.addEllipseInRect(dot);
        c.drawPath(kCGPathFillStroke);
        c.restoreGState();
    }
    c.restoreGState();
}
