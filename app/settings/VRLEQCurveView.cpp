/*
 * Keeps ten band gains and an on flag, and draws them as one filled outline. The setters store a
 * value and ask for a redraw; drawRect later computes the points afresh from the current bounds
 * and gains and hands them to the path drawing. The order of the point list binds the two steps:
 * the first entry and the last two are corners on the 0 dB level, and the ten between them are the
 * curve.
 */
#include "app/settings/VRLEQCurveView.h"

namespace
{

// RGB 34, 176, 252.
UIColor curveColour(double alpha)
{
    return UIColor::colorWithRed(34.0 / 255.0, 176.0 / 255.0, 252.0 / 255.0, alpha);
}

} // namespace

VRLEQCurveView::VRLEQCurveView(const CGRect& frame) : UIView(frame)
{
    gains.fill(6.0f);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void VRLEQCurveView::setOn(bool on)
{
    if (on == isOn)
        return;
    isOn = on;
    setNeedsDisplay();
}

void VRLEQCurveView::setEQGain(float gain, size_t band)
{
    if (band >= kBandCount || gains[band] == gain)
        return;
    gains[band] = gain;
    setNeedsDisplay();
}

void VRLEQCurveView::drawRect(const CGRect&)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (context == nullptr)
        return;
    // The view's content is drawn afresh on each render, straight over the views beneath it (the background's
    // guide lines and slots), so there is nothing of its own to clear first: clearing would erase those.
    drawTest(*context);
}

std::vector<CGPoint> VRLEQCurveView::outlinePoints() const
{
    const CGRect b = bounds();
    const CGFloat left = CGRectGetMinX(b), width = b.size.width;
    const CGFloat step = width * 0.09090909090909091;
    const CGFloat top = CGRectGetMinY(b) + 8;
    const CGFloat height = (CGRectGetMaxY(b) - 8) - top;
    const CGFloat middle = top + height / 2;

    std::vector<CGPoint> points;
    points.reserve(13);
    points.push_back({left + step, middle});
    for (size_t i = 0; i < kBandCount; ++i) {
        // The fraction of the height below the +12 dB level, in single precision as the gains are.
        const float f = 1.0f + (-12.0f - gains[i]) * 0.0416666679f;
        // A gain of +6 gives f = 1 - 18 / 24 = 0.25. In a view 116 points high whose bounds start
        // at 0, top is 8 and height is 100, so the point lies at y = 33.
        points.push_back({left + step + static_cast<CGFloat>(i) * step, top + height * static_cast<CGFloat>(f)});
    }
    points.push_back({left + width * 0.9090909090909092, middle});
    points.push_back(points.front());
    return points;
}

void VRLEQCurveView::drawTest(CGContext& context)
{
    context.saveGState();
    drawCurve_Bezier(context, outlinePoints());
    context.restoreGState();
}

void VRLEQCurveView::drawCurve_Bezier(CGContext& context, const std::vector<CGPoint>& points)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    context.setFillColor(curveColour(isOn ? 0.5 : 0.45));
    context.setStrokeColor(curveColour(isOn ? 1.0 : 0.0));
    context.beginPath();
    context.moveToPoint(points[0].x, points[0].y);
    if (n >= 4) {
        for (size_t j = 1; j < n - 2; ++j) {
            const CGPoint& previous = points[j - 1];
            const CGPoint& point = points[j];
            // The move to band 0 starts a new subpath, so closePath later draws the left edge from
            // the 0 dB corner to band 0. After that the band points act as control points and the
            // midpoints as joints, which keeps the curve smooth; the last segment ends on band 9
            // itself.
            if (j == 1) {
                context.moveToPoint(point.x, point.y);
            } else if (j < n - 3) {
                context.addQuadCurveToPoint(previous.x, previous.y, (previous.x + point.x) / 2,
                                            (previous.y + point.y) / 2);
            } else {
                context.addQuadCurveToPoint(previous.x, previous.y, point.x, point.y);
            }
        }
    }
    if (n >= 2) {
        context.addLineToPoint(points[n - 2].x, points[n - 2].y);
        context.addLineToPoint(points[n - 1].x, points[n - 1].y);
    }
    context.closePath();
    context.setLineWidth(1);
    context.drawPath(kCGPathFillStroke);
}
