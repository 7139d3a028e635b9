#include "app/shell/VRLSongVolumeSlider.h"

#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/CAMediaTimingFunction.h"
#include "platform/ui/CATransaction.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr UIColor kVolumeGlow = UIColor::colorWithRed(100.0 / 255.0, 211.0 / 255.0, 253.0 / 255.0, 0.95);
constexpr UIColor kVolumeFill = UIColor::colorWithRed(100.0 / 255.0, 211.0 / 255.0, 253.0 / 255.0, 1.0);

} // namespace

void drawSongVolumeBar(CGContext& c, const CGRect& valueRect, const UIImage* image, const CGRect&)
{
    if (CGRectIsNull(valueRect))
        return;
    c.saveGState();
    c.setShadowWithColor(CGSizeMake(0, 0), 10, kVolumeGlow);
    c.setFillColor(kVolumeFill);
    c.fillRect(valueRect);
    c.restoreGState();
    if (image != nullptr)
        image->drawInRect(c, CGRectInset(valueRect, -0.5, -0.5));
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

void SongVolSliderLayer::update()
{
    CGRect next = CGRectNull;
    if (!CGRectIsNull(lane) && barValue > 0) {
        const CGRect inner = CGRectInset(lane, 1, 1);
        if (!CGRectIsNull(inner))
            next =
                CGRectMake(inner.origin.x, inner.origin.y, std::trunc(barValue * inner.size.width), inner.size.height);
    }
    if (sameSliderRect(next, bar))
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

VRLSongVolumeSlider::VRLSongVolumeSlider(const CGRect& frame) : VRLSongSlider(frame)
{
    UIControl::setEnabled(true);
    enabledFlag = true;
    setupSubLayer();
    updateLayerAlpha();
}

CGRect VRLSongVolumeSlider::calcLaneRect() const
{
    const CGRect b = bounds();
    return CGRectInset(CGRectMake(b.origin.x, std::trunc(CGRectGetMidY(b) - 4), b.size.width, 8), 8, 0);
}

void VRLSongVolumeSlider::setEnabled(bool value)
{
    UIControl::setEnabled(value);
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

void VRLSongVolumeSlider::setValue(double v, bool animated)
{
    v = std::clamp(v, minValue, maxValue);
    if (v == floatValue)
        return;
    const double shownBefore = value();
    floatValue = v;
    if (animated && value() != shownBefore && layer2 != nullptr) {
        auto move = CABasicAnimation::animationWithKeyPath("value");
        move->setFromValue(CALayer::Value{static_cast<double>(static_cast<float>(shownBefore))});
        move->setToValue(CALayer::Value{static_cast<double>(static_cast<float>(value()))});
        move->setDuration(0.2);
        move->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
        layer2->addAnimation(*move, "valueMove");
    }
    updateLayer();
}

double VRLSongVolumeSlider::valueForPoint(CGPoint point) const
{
    const CGRect lane = CGRectInset(calcLaneRect(), 1, 1);
    if (CGRectIsNull(lane) || lane.size.width <= 0)
        return 0;
    return std::clamp((point.x - CGRectGetMinX(lane)) / lane.size.width, 0.0, 1.0);
}
