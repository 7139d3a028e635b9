#include "platform/ui/SystemGlyphs.h"

#include "platform/ui/UIImage.h"

#include <algorithm>

namespace platform::ui
{

namespace
{

// Each glyph is drawn in its own natural coordinates (origin at its top-left); draw() maps them into the box.

void strokeLines(CGContext& c, CGFloat width, CGLineCap cap, CGLineJoin join)
{
    c.setLineWidth(width);
    c.setLineCap(cap);
    c.setLineJoin(join);
    c.strokePath();
}

void drawChevron(CGContext& c)
{
    c.beginPath();
    c.moveToPoint(1.5, 1.5);
    c.addLineToPoint(6.5, 6.5);
    c.addLineToPoint(1.5, 11.5);
    strokeLines(c, 2, kCGLineCapSquare, kCGLineJoinMiter);
}

void drawCheckmark(CGContext& c)
{
    c.beginPath();
    c.moveToPoint(1.5, 6);
    c.addLineToPoint(5, 9.5);
    c.addLineToPoint(12.5, 1.5);
    strokeLines(c, 2, kCGLineCapRound, kCGLineJoinRound);
}

// A ring with a handle towards the bottom right; `size` is the side of the glyph's square.
void drawMagnifierOfSize(CGContext& c, CGFloat size)
{
    const CGFloat k = size / 13.0;
    c.beginPath();
    c.addEllipseInRect(CGRectMake(1 * k, 1 * k, 8.5 * k, 8.5 * k));
    strokeLines(c, 1.5 * k, kCGLineCapButt, kCGLineJoinRound);
    c.beginPath();
    c.moveToPoint(8.5 * k, 8.5 * k);
    c.addLineToPoint(12 * k, 12 * k);
    strokeLines(c, 2 * k, kCGLineCapRound, kCGLineJoinRound);
}

void drawClearButton(CGContext& c, const UIColor& circle, const UIColor& cross)
{
    c.setFillColor(circle);
    c.fillEllipseInRect(CGRectMake(0, 0, 14, 14));
    const CGFloat arm = 3.25;
    c.saveGState();
    // A clear cross is cut out of the circle, so the background shows through it.
    if (cross.alpha() <= 0) {
        c.setBlendMode(kCGBlendModeClear);
        c.setStrokeColor(UIColor::blackColor());
    } else {
        c.setStrokeColor(cross);
    }
    c.beginPath();
    c.moveToPoint(7 - arm, 7 - arm);
    c.addLineToPoint(7 + arm, 7 + arm);
    c.moveToPoint(7 + arm, 7 - arm);
    c.addLineToPoint(7 - arm, 7 + arm);
    strokeLines(c, 1.5, kCGLineCapRound, kCGLineJoinRound);
    c.restoreGState();
}

void drawAdd(CGContext& c)
{
    c.beginPath();
    c.moveToPoint(2, 11);
    c.addLineToPoint(20, 11);
    c.moveToPoint(11, 2);
    c.addLineToPoint(11, 20);
    strokeLines(c, 2, kCGLineCapButt, kCGLineJoinMiter);
}

void drawPlay(CGContext& c)
{
    c.beginPath();
    c.moveToPoint(1, 1);
    c.addLineToPoint(15, 9);
    c.addLineToPoint(1, 17);
    c.closePath();
    c.fillPath();
}

} // namespace

CGSize SystemGlyphs::naturalSize(SystemGlyph glyph)
{
    switch (glyph) {
    case SystemGlyph::DisclosureChevron:
        return {8, 13};
    case SystemGlyph::Checkmark:
        return {14, 11};
    case SystemGlyph::Magnifier:
        return {13, 13};
    case SystemGlyph::ClearButton:
        return {14, 14};
    case SystemGlyph::Add:
        return {22, 22};
    case SystemGlyph::Search:
        return {20, 20};
    case SystemGlyph::Play:
        return {16, 18};
    }
    return {0, 0};
}

CGRect SystemGlyphs::fittedRect(SystemGlyph glyph, const CGRect& box)
{
    const CGSize n = naturalSize(glyph);
    if (n.width <= 0 || n.height <= 0 || box.size.width <= 0 || box.size.height <= 0)
        return CGRectMake(CGRectGetMidX(box), CGRectGetMidY(box), 0, 0);
    const CGFloat k = std::min(box.size.width / n.width, box.size.height / n.height);
    const CGFloat w = n.width * k, h = n.height * k;
    return CGRectMake(CGRectGetMidX(box) - w / 2, CGRectGetMidY(box) - h / 2, w, h);
}

void SystemGlyphs::draw(CGContext& c, SystemGlyph glyph, const CGRect& box, const UIColor& color,
                        const UIColor& crossColor)
{
    const CGRect r = fittedRect(glyph, box);
    if (r.size.width <= 0 || r.size.height <= 0)
        return;
    const CGSize n = naturalSize(glyph);
    c.saveGState();
    c.translateCTM(r.origin.x, r.origin.y);
    c.scaleCTM(r.size.width / n.width, r.size.height / n.height);
    c.setStrokeColor(color);
    c.setFillColor(color);
    switch (glyph) {
    case SystemGlyph::DisclosureChevron:
        drawChevron(c);
        break;
    case SystemGlyph::Checkmark:
        drawCheckmark(c);
        break;
    case SystemGlyph::Magnifier:
        drawMagnifierOfSize(c, 13);
        break;
    case SystemGlyph::ClearButton:
        drawClearButton(c, color, crossColor);
        break;
    case SystemGlyph::Add:
        drawAdd(c);
        break;
    case SystemGlyph::Search:
        drawMagnifierOfSize(c, 20);
        break;
    case SystemGlyph::Play:
        drawPlay(c);
        break;
    }
    c.restoreGState();
}

std::shared_ptr<UIImage> SystemGlyphs::image(SystemGlyph glyph, const UIColor& color, CGFloat scale)
{
    const CGSize n = naturalSize(glyph);
    UIGraphicsBeginImageContextWithOptions(n, false, scale);
    if (auto* c = UIGraphicsGetCurrentContext())
        draw(*c, glyph, CGRectMake(0, 0, n.width, n.height), color, UIColor::clearColor());
    auto result = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return result;
}

std::shared_ptr<UIImage> SystemGlyphs::templateImage(SystemGlyph glyph, CGFloat scale)
{
    auto drawn = image(glyph, UIColor::blackColor(), scale);
    return drawn ? drawn->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr;
}

} // namespace platform::ui
