#include "app/settings/EQBackgroundLayer.h"

namespace
{

UIColor rgb(int r, int g, int b)
{
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1);
}

} // namespace

void EQBackgroundLayer::drawInContext(CGContext& context)
{
    drawGuide(context);
    drawFader(context);
}

void EQBackgroundLayer::drawGuide(CGContext& context)
{
    const CGRect b = bounds();
    const CGFloat left = CGRectGetMinX(b), right = CGRectGetMaxX(b), top = CGRectGetMinY(b);
    const CGFloat height = b.size.height;
    context.saveGState();
    context.setStrokeColor(rgb(43, 44, 48));
    context.setLineWidth(1);
    context.beginPath();
    for (int k = 0; k <= 8; ++k) {
        const CGFloat y = top + 8 + (height - 16) * (k / 8.0);
        context.moveToPoint(left + 4, y);
        context.addLineToPoint(right - 4, y);
    }
    context.strokePath();
    context.restoreGState();
}

void EQBackgroundLayer::drawFader(CGContext& context)
{
    const CGRect b = bounds();
    const CGFloat left = CGRectGetMinX(b), top = CGRectGetMinY(b);
    const CGFloat width = b.size.width, height = b.size.height;
    context.saveGState();
    context.setStrokeColor(rgb(33, 32, 39));
    context.setFillColor(rgb(25, 26, 29));
    context.setLineWidth(1);
    for (int i = 0; i < 10; ++i) {
        const CGRect slot = CGRectMake(left + (i + 1) * width / 11 - 4, top + 6, 8, height - 12);
        // The outline is built at a third of the slot's size with arcs of radius 1 in a context scaled by 3, so
        // its corners have a radius of 3; the path keeps its device shape when the scale is undone, and the
        // stroke is then 1 point wide.
        context.saveGState();
        context.translateCTM(slot.origin.x, slot.origin.y);
        context.scaleCTM(3, 3);
        const CGFloat w = slot.size.width / 3, h = slot.size.height / 3, r = 1;
        context.beginPath();
        context.moveToPoint(w, h / 2);
        context.addArcToPoint(w, h, w / 2, h, r);
        context.addArcToPoint(0, h, 0, h / 2, r);
        context.addArcToPoint(0, 0, w / 2, 0, r);
        context.addArcToPoint(w, 0, w, h / 2, r);
        context.closePath();
        context.restoreGState();
        context.drawPath(kCGPathFillStroke);
    }
    context.restoreGState();
}
