#include "app/settings/VRLEQVerticalSlider.h"

#include "platform/ui/CGContext.h"

#include <cmath>

namespace
{
UIColor sliderRgb(int r, int g, int b, double alpha = 1.0)
{
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}
} // namespace

VRLEQVerticalSlider::VRLEQVerticalSlider(const CGRect& frame) : VRLFlickControl(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    onImage = createThumbImage(true);
    offImage = createThumbImage(false);
    thumb = UIImageView::create(CGRectNull);
    thumb->setUserInteractionEnabled(false);
    thumb->setBackgroundColor(UIColor::clearColor());
    thumb->setOpaque(false);
    addSubview(thumb);
    setThumbViewImage();
    updateThumbFrame();
}

std::shared_ptr<UIImage> VRLEQVerticalSlider::createThumbImage(bool on)
{
    const CGRect box = CGRectMake(0, 0, thumbSide, thumbSide);
    UIGraphicsBeginImageContextWithOptions(box.size, false, 0);
    std::shared_ptr<UIImage> image;
    if (CGContext* c = UIGraphicsGetCurrentContext()) {
        const CGRect outer = CGRectInset(box, 1, 1);
        if (on) {
            c->setFillColor(sliderRgb(181, 229, 251));
            c->setStrokeColor(sliderRgb(34, 176, 252));
            c->fillEllipseInRect(outer);
            c->strokeEllipseInRect(outer);
            c->setFillColor(sliderRgb(34, 176, 252));
            c->fillEllipseInRect(CGRectInset(outer, 3, 3));
        } else {
            c->setFillColor(sliderRgb(181, 229, 251, 0.6));
            c->fillEllipseInRect(outer);
        }
        image = UIGraphicsGetImageFromCurrentImageContext();
    }
    UIGraphicsEndImageContext();
    return image;
}

void VRLEQVerticalSlider::setThumbViewImage()
{
    thumb->setImage(isOn ? onImage : offImage);
}

void VRLEQVerticalSlider::setOn(bool on)
{
    if (on == isOn)
        return;
    isOn = on;
    setThumbViewImage();
}

void VRLEQVerticalSlider::setMinimumValue(float value)
{
    if (value == minimum)
        return;
    minimum = value;
    updateThumbFrame();
}

void VRLEQVerticalSlider::setMaximumValue(float value)
{
    if (value == maximum)
        return;
    maximum = value;
    updateThumbFrame();
}

float VRLEQVerticalSlider::valueTranslation(float value) const
{
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

float VRLEQVerticalSlider::retrieveCurrentValue() const
{
    return tracking ? trackingFloatValue : currentValue;
}

CGRect VRLEQVerticalSlider::thumbRect(float value) const
{
    const double range = static_cast<double>(maximum) - minimum;
    if (!(range > 0))
        return CGRectNull;
    const CGRect r = travelRect();
    const double offset = (valueTranslation(value) - minimum) * (r.size.height - thumbSide) / range;
    return CGRectMake(CGRectGetMidX(r) - thumbSide / 2, CGRectGetMaxY(r) - thumbSide - offset, thumbSide, thumbSide);
}

float VRLEQVerticalSlider::calcurateFloatValue(CGPoint point) const
{
    const CGRect r = travelRect();
    const double travel = r.size.height - thumbSide;
    const double v =
        minimum + (static_cast<double>(maximum) - minimum) * (CGRectGetMaxY(r) - thumbSide / 2 - point.y) / travel;
    const float f = static_cast<float>(v);
    if (std::isnan(f) || f < minimum)
        return minimum;
    if (f > maximum)
        return maximum;
    return f;
}

void VRLEQVerticalSlider::updateThumbFrame()
{
    const CGRect r = thumbRect();
    if (!CGRectIsNull(r))
        thumb->setFrame(r);
}

void VRLEQVerticalSlider::layoutSubviews()
{
    VRLFlickControl::layoutSubviews();
    updateThumbFrame();
}

void VRLEQVerticalSlider::setValue(float value, bool animated)
{
    const float v = valueTranslation(value);
    if (v == currentValue)
        return;
    currentValue = v;
    if (!animated) {
        updateThumbFrame();
        return;
    }
    std::weak_ptr<UIView> self = weak_from_this();
    UIView::animateWithDuration(
        0.4, 0, 0.7, 0, UIViewAnimationOptionCurveLinear, [this] { updateThumbFrame(); },
        [self](bool finished) {
            if (auto alive = std::static_pointer_cast<VRLEQVerticalSlider>(self.lock()); alive && finished)
                alive->updateThumbFrame();
        });
}

bool VRLEQVerticalSlider::changeValueWhileTracking(float value)
{
    const float v = valueTranslation(value);
    if (v == trackingFloatValue)
        return false;
    currentValue = trackingFloatValue = v;
    updateThumbFrame();
    sendActionsForControlEvents(UIControlEventValueChanged);
    return true;
}

void VRLEQVerticalSlider::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    UITouch* touch = singleTouch(touches);
    if (touch == nullptr || !isEditable())
        return;
    const CGPoint p = touch->locationInView(this);
    tracking = CGRectContainsPoint(bounds(), p);
    if (!tracking)
        return;
    trackingFloatValue = initialFloatValue = currentValue;
    startFlickWindow(p, eventTime(touch, event));
    sendActionsForControlEvents(UIControlEventTouchDown, event);
}

void VRLEQVerticalSlider::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    UITouch* touch = singleTouch(touches);
    if (touch == nullptr || !tracking || !isEditable() || !isPastFlickWindow(eventTime(touch, event)))
        return;
    changeValueWhileTracking(calcurateFloatValue(touch->locationInView(this)));
}

void VRLEQVerticalSlider::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    finishTracking(singleTouch(touches), event, false);
}

void VRLEQVerticalSlider::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    finishTracking(singleTouch(touches), event, true);
}

void VRLEQVerticalSlider::finishTracking(UITouch* touch, UIEvent* event, bool cancelled)
{
    if (!tracking)
        return;
    if (isEditable()) {
        if (cancelled)
            sendActionsForControlEvents(UIControlEventTouchCancel, event);
        else if (touch != nullptr)
            sendActionsForControlEvents(CGRectContainsPoint(bounds(), touch->locationInView(this))
                                            ? UIControlEventTouchUpInside
                                            : UIControlEventTouchUpOutside,
                                        event);
    }
    tracking = false;
    updateThumbFrame();
}
