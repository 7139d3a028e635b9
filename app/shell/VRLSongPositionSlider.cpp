/*
 * Maps touches along a horizontal lane to a value and draws that value as a glowing bar. Touch
 * handlers turn a point into a value through calcValue, store it as both tracked and committed
 * value, send the control event, and pass value() to the bar layer. Layout takes the other path,
 * handing the lane from calcLaneRect to both layers. Each layer keeps its last geometry and asks
 * for a redraw only when that changes, so frequent value updates stay cheap.
 */
#include "app/shell/VRLSongPositionSlider.h"

#include "app/shell/VRLSongVolumeSlider.h"

#include "platform/ui/CATransaction.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITouch.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr UIColor kPositionGlow = UIColor::colorWithRed(96.0 / 255.0, 209.0 / 255.0, 250.0 / 255.0, 0.4);
constexpr UIColor kPositionFill = UIColor::colorWithRed(43.0 / 255.0, 111.0 / 255.0, 137.0 / 255.0, 1.0);
constexpr UIColor kHeadFill = UIColor::colorWithRed(111.0 / 255.0, 194.0 / 255.0, 225.0 / 255.0, 1.0);
constexpr UIColor kHeadGlow = UIColor::colorWithRed(96.0 / 255.0, 209.0 / 255.0, 250.0 / 255.0, 1.0);

// Nulls are settled before the plain comparison: two null rects match, and a null one never
// matches a real one. The lanes and the bar start out null, so the first real rect always counts
// as a change.
bool sameRect(const CGRect& a, const CGRect& b)
{
    if (CGRectIsNull(a) || CGRectIsNull(b))
        return CGRectIsNull(a) == CGRectIsNull(b);
    return CGRectEqualToRect(a, b);
}

} // namespace

void SongPosSliderBackgroundLayer::setIndicatorRect(const CGRect& rect)
{
    if (sameRect(rect, lane))
        return;
    lane = rect;
    setNeedsDisplay();
}

void SongPosSliderBackgroundLayer::drawInContext(CGContext& context)
{
    drawSongSliderLane(context, lane);
}

void SongPosSliderLayer::setValue(double value)
{
    barValue = value;
    update();
}

void SongPosSliderLayer::setIndicatorRect(const CGRect& rect)
{
    if (sameRect(rect, lane))
        return;
    lane = rect;
    update();
}

void SongPosSliderLayer::update()
{
    // Whole-point widths keep tiny value steps from redrawing: with a 288-point lane the inner
    // width is 286, so 0.5 and 0.501 both give a 143-point bar. A lane too small to inset leaves
    // the bar null, and nothing is drawn.
    CGRect next = CGRectNull;
    if (!CGRectIsNull(lane)) {
        const CGRect inner = CGRectInset(lane, 1, 1);
        if (!CGRectIsNull(inner))
            next =
                CGRectMake(inner.origin.x, inner.origin.y, std::trunc(barValue * inner.size.width), inner.size.height);
    }
    if (sameRect(next, bar))
        return;
    bar = next;
    setNeedsDisplay();
}

void SongPosSliderLayer::drawInContext(CGContext& c)
{
    if (CGRectIsNull(bar))
        return;
    // The bar with its glow.
    c.saveGState();
    c.setShadowWithColor(CGSizeMake(0, 0), 10, kPositionGlow);
    c.setStrokeColor(kPositionFill);
    c.setFillColor(kPositionFill);
    c.beginPath();
    c.addRect(bar);
    c.drawPath(kCGPathFillStroke);
    c.restoreGState();
    // The head: 2 points wide on the bar's right end, half a point taller at each side.
    c.saveGState();
    c.setShadowWithColor(CGSizeMake(0, 0), 10, kHeadGlow);
    c.setFillColor(kHeadFill);
    c.fillRect(CGRectMake(CGRectGetMaxX(bar) - 1, CGRectGetMinY(bar) - 0.5, 2, bar.size.height + 1));
    c.restoreGState();
    // An inner shadow along the top edge: a rectangle just above the clip casts only its shadow into the bar.
    c.saveGState();
    // The filled rectangle ends 1 point above the bar, exactly where this clip begins, so its
    // black body stays hidden while the shadow, shifted by 2, reaches in.
    c.clipToRect(CGRectInset(bar, -1, -1));
    c.setShadowWithColor(CGSizeMake(0, 2), 3, UIColor::colorWithWhite(0, 0.4));
    c.setFillColor(UIColor::blackColor());
    c.fillRect(CGRectMake(CGRectGetMinX(bar) - 5, CGRectGetMinY(bar) - 6, bar.size.width + 10, 5));
    c.restoreGState();
}

VRLSongPositionSlider::VRLSongPositionSlider(const CGRect& frame) : UIControl(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setupSubLayer();
}

VRLSongPositionSlider::~VRLSongPositionSlider()
{
    tearDownSubLayer();
}

void VRLSongPositionSlider::setupSubLayer()
{
    // With actions disabled the layers take their frames at once instead of through Core
    // Animation's implicit animation.
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    layer1 = std::make_shared<SongPosSliderBackgroundLayer>();
    layer2 = std::make_shared<SongPosSliderLayer>();
    for (CALayer* l : {static_cast<CALayer*>(layer1.get()), static_cast<CALayer*>(layer2.get())}) {
        l->setRasterizationScale(UIScreen::mainScreen().scale());
        l->setFrame(bounds());
    }
    layer1->setIndicatorRect(calcLaneRect());
    layer2->setIndicatorRect(calcLaneRect());
    layer().addSublayer(layer1);
    layer().addSublayer(layer2);
    // Asked for explicitly because a lane that is still null, as with a zero frame, makes
    // setIndicatorRect return without marking the layer.
    layer1->setNeedsDisplay();
    layer2->setNeedsDisplay();
    CATransaction::commit();
}

void VRLSongPositionSlider::tearDownSubLayer()
{
    if (layer1 != nullptr)
        layer1->removeFromSuperlayer();
    if (layer2 != nullptr)
        layer2->removeFromSuperlayer();
    layer1.reset();
    layer2.reset();
}

CGRect VRLSongPositionSlider::calcLaneRect() const
{
    // Bounds of 300 by 30 give 15 - 4.5 = 10.5, cut to 10, so the lane is x 6, y 10, 288 by 9.
    // Bounds narrower than 12 points give a null lane.
    const CGRect b = bounds();
    return CGRectInset(CGRectMake(b.origin.x, std::trunc(CGRectGetMidY(b) - 4.5), b.size.width, 9), 6, 0);
}

double VRLSongPositionSlider::calcValue(CGPoint point) const
{
    // Uses the same 1-point inset as the bar, so the bar ends under the finger: in 300-point
    // bounds x = 150 reads (150 - 7) / 286 = 0.5. The limits cut the range off rather than rescale
    // it. The width check also prevents a division by zero.
    const CGRect lane = CGRectInset(calcLaneRect(), 1, 1);
    if (CGRectIsNull(lane) || lane.size.width <= 0)
        return minValue;
    return std::clamp((point.x - CGRectGetMinX(lane)) / lane.size.width, minValue, maxValue);
}

void VRLSongPositionSlider::layoutSubviews()
{
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    layer1->setFrame(bounds());
    layer1->setIndicatorRect(calcLaneRect());
    layer2->setFrame(bounds());
    layer2->setIndicatorRect(calcLaneRect());
    CATransaction::commit();
}

void VRLSongPositionSlider::updateLayer()
{
    if (layer2 != nullptr)
        layer2->setValue(value());
}

void VRLSongPositionSlider::setValue(double v)
{
    v = std::clamp(v, minValue, maxValue);
    if (v == floatValue)
        return;
    // During a touch value() still returns the tracked value, so a value set here does not move
    // the bar, and the end of the touch overwrites it.
    floatValue = v;
    updateLayer();
}

void VRLSongPositionSlider::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    if (touches.empty() || !isEditable())
        return;
    const CGPoint p = (*touches.begin())->locationInView(this);
    trackingFlag = CGRectContainsPoint(bounds(), p);
    if (!trackingFlag)
        return;
    // value() switches to the tracked value as soon as the flag is set, so it must be seeded
    // before the touch-down handlers run. They still read the old value; the jump follows as a
    // separate value-changed event, and only if the point reads differently.
    trackingFloatValue = floatValue;
    sendActionsForControlEvents(UIControlEventTouchDown, event);
    updateLayer();
    const double v = calcValue(p);
    if (v != trackingFloatValue) {
        trackingFloatValue = floatValue = v;
        sendActionsForControlEvents(UIControlEventValueChanged, event);
        updateLayer();
    }
}

void VRLSongPositionSlider::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    if (touches.empty() || !trackingFlag || !isEditable())
        return;
    // The finger may leave the bounds: calcValue clamps, and moving on past an end repeats the
    // same value and sends nothing.
    const double v = calcValue((*touches.begin())->locationInView(this));
    if (v == trackingFloatValue)
        return;
    trackingFloatValue = floatValue = v;
    sendActionsForControlEvents(UIControlEventValueChanged, event);
    updateLayer();
}

void VRLSongPositionSlider::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    if (!trackingFlag)
        return;
    // Commit and clear the flag before sending, so handlers see tracking finished and read the
    // final value. This runs even if the control was disabled during the drag; only the event is
    // then withheld.
    floatValue = trackingFloatValue;
    trackingFlag = false;
    if (isEditable()) {
        const bool inside = !touches.empty() && CGRectContainsPoint(bounds(), (*touches.begin())->locationInView(this));
        sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
    }
    updateLayer();
}

void VRLSongPositionSlider::touchesCancelled(const UITouchSet&, UIEvent* event)
{
    if (!trackingFlag)
        return;
    // Cancelling keeps the last dragged value; it does not return to the value from before the
    // touch.
    floatValue = trackingFloatValue;
    trackingFlag = false;
    if (isEditable())
        sendActionsForControlEvents(UIControlEventTouchCancel, event);
    updateLayer();
}
