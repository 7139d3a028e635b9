/*
 * Draws a horizontal slider as two stacked layers and turns touches into a value between 0 and 1.
 * Touches and program calls change the control's value, updateLayer passes it to the value layer,
 * and that layer turns value and lane into a bar rectangle, redrawing only when the rectangle
 * differs. During a tracked touch a separate tracked value is shown, and the end of the touch
 * writes it back as the committed one. Both layers take their lane from calcLaneRect, so layout
 * must update them together.
 */
#include "app/shell/VRLSongVolumeSlider.h"

#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/CAMediaTimingFunction.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITouch.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr UIColor kVolumeGlow = UIColor::colorWithRed(100.0 / 255.0, 211.0 / 255.0, 253.0 / 255.0, 0.95);
constexpr UIColor kVolumeFill = UIColor::colorWithRed(100.0 / 255.0, 211.0 / 255.0, 253.0 / 255.0, 1.0);

// Two null rectangles count as equal and a null one never equals a real one, so a lane or bar that
// appears or vanishes still triggers a redraw.
bool sameRect(const CGRect& a, const CGRect& b)
{
    if (CGRectIsNull(a) || CGRectIsNull(b))
        return CGRectIsNull(a) == CGRectIsNull(b);
    return CGRectEqualToRect(a, b);
}

/// The touch the control works with (a control takes one touch at a time).
const std::shared_ptr<UITouch>* firstTouch(const UITouchSet& touches)
{
    // The pointer refers into the set itself, so it is valid only while the caller's set lives
    // unchanged.
    return touches.empty() ? nullptr : &*touches.begin();
}

} // namespace

void drawSongSliderLane(CGContext& c, const CGRect& lane)
{
    if (CGRectIsNull(lane))
        return;
    c.saveGState();
    // The stroke is centred on the lane's edge, so this clip cuts off its outer half and keeps the
    // shadow inside the lane.
    c.clipToRect(lane);
    c.setShadowWithColor(CGSizeMake(0, 1), 1, UIColor::blackColor());
    c.setStrokeColor(UIColor::colorWithWhite(0, 0.5));
    c.setFillColor(UIColor::colorWithWhite(0, 0.2));
    c.beginPath();
    c.addRect(lane);
    c.drawPath(kCGPathFillStroke);
    c.restoreGState();
}

void drawSongVolumeBar(CGContext& c, const CGRect& valueRect, const UIImage* image, const CGRect&)
{
    if (CGRectIsNull(valueRect))
        return;
    c.saveGState();
    c.setShadowWithColor(CGSizeMake(0, 0), 10, kVolumeGlow);
    c.setFillColor(kVolumeFill);
    c.fillRect(valueRect);
    // Restored before the image is drawn, or the highlight would get the glow as well.
    c.restoreGState();
    if (image != nullptr)
        image->drawInRect(c, CGRectInset(valueRect, -0.5, -0.5));
}

// Lane layer.

void SongVolSliderBackgroundLayer::setIndicatorRect(const CGRect& rect)
{
    if (sameRect(rect, lane))
        return;
    lane = rect;
    setNeedsDisplay();
}

void SongVolSliderBackgroundLayer::drawInContext(CGContext& context)
{
    drawSongSliderLane(context, lane);
}

// Value layer.

SongVolSliderLayer::SongVolSliderLayer() : highlight(UIImage::imageNamed("VolumeSliderHighlight")) {}

void SongVolSliderLayer::setValue(double value)
{
    barValue = value;
    update();
}

void SongVolSliderLayer::setIndicatorRect(const CGRect& rect)
{
    lane = rect;
    update();
}

// The bar stays null without a lane or with a value not above 0, and a null bar draws nothing.
void SongVolSliderLayer::update()
{
    CGRect next = CGRectNull;
    if (!CGRectIsNull(lane) && barValue > 0) {
        // The same 1-point inset as in valueForPoint keeps the bar's end under the finger. A lane
        // 304 wide leaves 302, so 0.25 gives 75.5, cut to 75. Value changes too small to move the
        // bar by a whole point cause no redraw.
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

void SongVolSliderLayer::drawInContext(CGContext& context)
{
    drawSongVolumeBar(context, bar, highlight.get(), bounds());
}

std::optional<CALayer::Value> SongVolSliderLayer::valueForKey(const std::string& key) const
{
    if (key == "value")
        return barValue;
    return CALayer::valueForKey(key);
}

// Goes through setValue so that an animated step also recomputes the bar. A value that is not a
// double is refused and leaves the bar as it was.
bool SongVolSliderLayer::setValueForKey(const std::string& key, const Value& value)
{
    if (key == "value") {
        const double* v = std::get_if<double>(&value);
        if (v == nullptr)
            return false;
        setValue(*v);
        return true;
    }
    return CALayer::setValueForKey(key, value);
}

bool SongVolSliderLayer::needsDisplayForKey(const std::string& key) const
{
    return key == "value" || CALayer::needsDisplayForKey(key);
}

// Copies the bar along with the value and lane it came from, so update on the copy compares
// against a matching state. A new field that affects drawing must be copied here too.
void SongVolSliderLayer::initWithLayer(const CALayer& other)
{
    CALayer::initWithLayer(other);
    if (const auto* o = dynamic_cast<const SongVolSliderLayer*>(&other)) {
        barValue = o->barValue;
        lane = o->lane;
        bar = o->bar;
        highlight = o->highlight;
    }
}

// The slider.

VRLSongVolumeSlider::VRLSongVolumeSlider(const CGRect& frame) : UIControl(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    UIControl::setEnabled(true);
    enabledFlag = true;
    setupSubLayer();
    updateLayerAlpha();
}

VRLSongVolumeSlider::~VRLSongVolumeSlider()
{
    tearDownSubLayer();
}

void VRLSongVolumeSlider::setupSubLayer()
{
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    layer1 = std::make_shared<SongVolSliderBackgroundLayer>();
    layer2 = std::make_shared<SongVolSliderLayer>();
    for (CALayer* l : {static_cast<CALayer*>(layer1.get()), static_cast<CALayer*>(layer2.get())}) {
        l->setRasterizationScale(UIScreen::mainScreen().scale());
        // The layers cover the whole control, not just the lane, which leaves the bar's glow room
        // to spread above and below it.
        l->setFrame(bounds());
    }
    layer1->setIndicatorRect(calcLaneRect());
    layer2->setIndicatorRect(calcLaneRect());
    // The lane goes in first so that the bar lies on top of it.
    layer().addSublayer(layer1);
    layer().addSublayer(layer2);
    layer1->setNeedsDisplay();
    layer2->setNeedsDisplay();
    CATransaction::commit();
}

void VRLSongVolumeSlider::tearDownSubLayer()
{
    if (layer1 != nullptr)
        layer1->removeFromSuperlayer();
    if (layer2 != nullptr)
        layer2->removeFromSuperlayer();
    layer1.reset();
    layer2.reset();
}

CGRect VRLSongVolumeSlider::calcLaneRect() const
{
    const CGRect b = bounds();
    // Bounds of 320 x 44 give y = 22 - 4 = 18 and a lane from x 8 to 312. Truncation keeps the top
    // edge on a whole point. Bounds narrower than 16 give a null lane.
    return CGRectInset(CGRectMake(b.origin.x, std::trunc(CGRectGetMidY(b) - 4), b.size.width, 8), 8, 0);
}

void VRLSongVolumeSlider::layoutSubviews()
{
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    layer1->setFrame(bounds());
    layer1->setIndicatorRect(calcLaneRect());
    layer2->setFrame(bounds());
    layer2->setIndicatorRect(calcLaneRect());
    CATransaction::commit();
}

void VRLSongVolumeSlider::setEnabled(bool value)
{
    UIControl::setEnabled(value);
    // The enabled state is held twice: isEditable asks the base class, the opacity uses this flag.
    // Both must change together.
    enabledFlag = value;
    updateLayerAlpha();
}

void VRLSongVolumeSlider::updateLayerAlpha()
{
    if (layer1 == nullptr)
        return;
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    const float opacity = enabledFlag ? 1.0f : 0.4f;
    layer1->setOpacity(opacity);
    layer2->setOpacity(opacity);
    CATransaction::commit();
}

void VRLSongVolumeSlider::updateLayer()
{
    if (layer2 != nullptr)
        layer2->setValue(value());
}

void VRLSongVolumeSlider::setValue(double v, bool animated)
{
    // std::clamp needs minValue <= maxValue, which the setters do not check.
    v = std::clamp(v, minValue, maxValue);
    if (v == floatValue)
        return;
    // Must be read before floatValue changes. During a tracked touch value() returns the tracked
    // value both times, so no animation starts, and the end of the touch replaces the value set
    // here.
    const double shownBefore = value();
    floatValue = v;
    if (animated && value() != shownBefore && layer2 != nullptr) {
        auto move = CABasicAnimation::animationWithKeyPath("value");
        // Rounded to float precision but passed as a double, the only type setValueForKey accepts
        // for this key.
        move->setFromValue(CALayer::Value{static_cast<double>(static_cast<float>(shownBefore))});
        move->setToValue(CALayer::Value{static_cast<double>(static_cast<float>(value()))});
        move->setDuration(0.2);
        move->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
        layer2->addAnimation(*move, "valueMove");
    }
    // Sets the layer's own value to the target, so the bar stays there once the animation is over.
    updateLayer();
}

double VRLSongVolumeSlider::valueForPoint(CGPoint point) const
{
    const CGRect lane = CGRectInset(calcLaneRect(), 1, 1);
    // Guards the division: bounds 18 wide leave a lane of 2 and nothing after the inset. With
    // bounds 320 wide, x = 160 gives (160 - 9) / 302 = 0.5.
    if (CGRectIsNull(lane) || lane.size.width <= 0)
        return 0;
    return std::clamp((point.x - CGRectGetMinX(lane)) / lane.size.width, 0.0, 1.0);
}

void VRLSongVolumeSlider::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    const auto* touch = firstTouch(touches);
    if (touch == nullptr || !isEditable())
        return;
    trackingFlag = CGRectContainsPoint(bounds(), (*touch)->locationInView(this));
    if (!trackingFlag)
        return;
    // Set before the event goes out, so a listener calling value() still gets the unchanged value.
    trackingFloatValue = floatValue;
    sendActionsForControlEvents(UIControlEventTouchDown, event);
    updateLayer();
}

void VRLSongVolumeSlider::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    const auto* touch = firstTouch(touches);
    if (touch == nullptr || !trackingFlag || !isEditable())
        return;
    const double v = valueForPoint((*touch)->locationInView(this));
    if (v == trackingFloatValue)
        return;
    // Writes both values, so value() reads the same before and after tracking ends. A finger that
    // leaves the bounds keeps tracking, held at 0 or 1 past the ends.
    trackingFloatValue = floatValue = v;
    sendActionsForControlEvents(UIControlEventValueChanged, event);
    updateLayer();
}

void VRLSongVolumeSlider::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    const auto* touch = firstTouch(touches);
    if (!trackingFlag)
        return;
    floatValue = trackingFloatValue;
    // Cleared even when the control was disabled during the touch; only the event is then left
    // out. Listeners already see the committed value and isTracking() as false.
    trackingFlag = false;
    if (isEditable()) {
        const bool inside = touch != nullptr && CGRectContainsPoint(bounds(), (*touch)->locationInView(this));
        sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
    }
    updateLayer();
}

void VRLSongVolumeSlider::touchesCancelled(const UITouchSet&, UIEvent* event)
{
    if (!trackingFlag)
        return;
    // A cancelled touch keeps the last dragged value: dragging from 0.2 to 0.6 leaves 0.6.
    floatValue = trackingFloatValue;
    trackingFlag = false;
    if (isEditable())
        sendActionsForControlEvents(UIControlEventTouchCancel, event);
    updateLayer();
}
