/*
 * Paints a slider's lane rectangle, through a free function that the layer calls with its stored
 * lane.
 */
#include "app/shell/SongSliderBackgroundLayer.h"

#include "platform/ui/UIColor.h"

void drawSongSliderLane(CGContext& c, const CGRect& lane)
{
    if (CGRectIsNull(lane))
        return;
    c.saveGState();
    // The clip keeps the outer half of the outline, and the shadow, from spilling outside the
    // lane.
    c.clipToRect(lane);
    c.setShadowWithColor(CGSizeMake(0, 1), 1, UIColor::blackColor());
    c.setStrokeColor(UIColor::colorWithWhite(0, 0.5));
    c.setFillColor(UIColor::colorWithWhite(0, 0.2));
    c.beginPath();
    c.addRect(lane);
    c.drawPath(kCGPathFillStroke);
    c.restoreGState();
}

void SongSliderBackgroundLayer::setIndicatorRect(const CGRect& rect)
{
    if (sameSliderRect(rect, lane))
        return;
    lane = rect;
    setNeedsDisplay();
}

void SongSliderBackgroundLayer::drawInContext(CGContext& context)
{
    drawSongSliderLane(context, lane);
}
