#include "app/settings/VRLGainKnob.h"

#include "platform/ui/CABasicAnimation.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIImage.h"

#include <cmath>

VRLGainKnob::VRLGainKnob(const CGRect& frame) : VRLFlickControl(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    trackedValue = currentValue;

    layer1 = CALayer::layer();
    layer1->setContents(UIImage::imageNamed("GainKnobBackground"));
    layer2 = KnobIndicatorLayer::layer();
    layer2->setTintColor(UIColor::colorWithRed(100 / 255.0, 204 / 255.0, 253 / 255.0, 1));
    layer2->setStarAngle(startDegrees);
    layer2->setAngle(sweepDegrees);
    layer2->setOn(isOn);
    placeLayers();
    layer().addSublayer(layer1);
    layer().addSublayer(layer2);
    layer2->setNeedsDisplay();
}

VRLGainKnob::~VRLGainKnob()
{
    layer1->removeFromSuperlayer();
    layer2->removeFromSuperlayer();
}

void VRLGainKnob::setFrame(const CGRect& frame)
{
    VRLFlickControl::setFrame(frame);
    if (layer1 && layer2)
        placeLayers();
}

void VRLGainKnob::placeLayers()
{
    // The layers jump with the view: no implicit animation of their own.
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    const CGRect r = imageRect();
    const bool resized = !CGSizeEqualToSize(layer2->bounds().size, r.size);
    layer1->setFrame(r);
    layer2->setFrame(r);
    CATransaction::commit();
    if (resized)
        layer2->setNeedsDisplay();
}

void VRLGainKnob::setOn(bool on)
{
    if (on == isOn)
        return;
    isOn = on;
    layer2->setOn(on);
}

void VRLGainKnob::setMinimumValue(float value)
{
    if (value == minimum)
        return;
    minimum = value;
    redraw();
}

void VRLGainKnob::setMaximumValue(float value)
{
    if (value == maximum)
        return;
    maximum = value;
    redraw();
}

void VRLGainKnob::setValue(float value, bool animated)
{
    if (value == currentValue)
        return;
    const float old = currentValue;
    currentValue = value;
    if (animated) {
        auto move = CABasicAnimation::animationWithKeyPath("value");
        move->setFromValue(static_cast<double>(calcValueForLayer(old)));
        move->setToValue(static_cast<double>(calcValueForLayer(value)));
        move->setDuration(0.2);
        move->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
        layer2->addAnimation(*move, "valueMove");
    }
    redraw();
}

void VRLGainKnob::redraw()
{
    layer2->setValue(calcValueForLayer(currentValue));
    layer2->setNeedsDisplay();
}

float VRLGainKnob::calcValueForLayer(float value) const
{
    const float range = maximum - minimum;
    if (range == 0.0f)
        return 0.0f;
    return (value - minimum) / range;
}

float VRLGainKnob::valueTranslation(float value) const
{
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

bool VRLGainKnob::changeValueWhileTracking(float value)
{
    const float v = valueTranslation(value);
    const bool changed = v != trackedValue;
    if (changed) {
        trackedValue = currentValue = v;
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
    redraw();
    return changed;
}

void VRLGainKnob::changeValueByFlick(float value)
{
    const float v = valueTranslation(value);
    if (value != trackedValue) {
        trackedValue = currentValue = v;
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
    redraw();
}

float VRLGainKnob::calcLinearSens() const
{
    return std::sqrt((maximum + 1.0f - minimum) * 0.0078125f);
}

void VRLGainKnob::linearTrackingWithTouches(const UITouchSet& touches, UIEvent* event)
{
    UITouch* touch = singleTouch(touches);
    if (touch == nullptr || !(maximum > minimum))
        return;
    const double now = eventTime(touch, event);
    const double dt = now - trackingTime;
    // A move without time elapsed since the last one has no speed: it would divide by zero and hand a
    // non-number to the master gain, so it is skipped.
    if (!(dt > 0))
        return;
    trackingTime = now;
    const CGPoint p = touch->locationInView(this);
    const double dy = trackingPosition.y - p.y;
    const double f = calcLinearSens() * dy / (dt * speedScale);
    const float step = static_cast<float>(f * std::fabs(f));
    if (step == 0.0f || !std::isfinite(step))
        return;
    if (changeValueWhileTracking(trackedValue + step))
        trackingPosition = p;
}

float VRLGainKnob::deltaFlickAction(const UITouchSet& touches, UIEvent* event) const
{
    const float v = trackedValue;
    UITouch* touch = singleTouch(touches);
    if (touch == nullptr || !isWithinFlickWindow(eventTime(touch, event)))
        return v;
    const CGPoint p = touch->locationInView(this);
    const double dx = p.x - initialPosition().x;
    const double dy = initialPosition().y - p.y;
    if (dx * dx + dy * dy <= flickDistance * flickDistance)
        return v;
    if (std::fabs(dx) > std::fabs(dy))
        return dx > 0 ? v + 1 : v - 1;
    if (maximum - minimum < 200)
        return dy > 0 ? v + 1 : v - 1;
    return calcRoundedValue(dy > 0 ? v + 10 : v - 10);
}

float VRLGainKnob::calcRoundedValue(float value) const
{
    const double t = std::round((static_cast<double>(value) - minimum) * 0.1);
    return static_cast<float>(minimum + 10.0 * t);
}

void VRLGainKnob::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    tracking = false;
    UITouch* touch = singleTouch(touches);
    if (touch == nullptr || !(maximum > minimum))
        return;
    const CGPoint p = touch->locationInView(this);
    if (!CGRectContainsPoint(hitRect(), p))
        return;
    tracking = true;
    trackedValue = currentValue;
    isFirstMove = true;
    startFlickWindow(p, eventTime(touch, event));
    trackingPosition = p;
    sendActionsForControlEvents(UIControlEventTouchDown, event);
}

void VRLGainKnob::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    UITouch* touch = singleTouch(touches);
    if (touch == nullptr || !tracking || !(maximum > minimum))
        return;
    const double now = eventTime(touch, event);
    if (!isPastFlickWindow(now))
        return;
    if (isFirstMove) {
        trackingPosition = touch->locationInView(this);
        trackingTime = now;
        isFirstMove = false;
        return;
    }
    linearTrackingWithTouches(touches, event);
}

void VRLGainKnob::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    if (!tracking)
        return;
    if (maximum > minimum)
        changeValueByFlick(deltaFlickAction(touches, event));
    sendActionsForControlEvents(UIControlEventTouchUpInside, event);
    tracking = false;
    redraw();
}

void VRLGainKnob::touchesCancelled(const UITouchSet&, UIEvent* event)
{
    if (!tracking)
        return;
    sendActionsForControlEvents(UIControlEventTouchCancel, event);
    tracking = false;
    redraw();
}
