#pragma once
// The rotary master-gain control: a knob picture with an indicator layer above it. A finger held on the knob
// turns it by sliding up or down, the step growing with the square of the finger's speed; a quick flick (a touch
// released within the flick window after moving more than flickDelta points) nudges it by one unit, or by ten
// on ranges of 200 and more. The value is stored as given by code (no clamping) and only tracking clamps it.
#include "app/settings/KnobIndicatorLayer.h"
#include "app/settings/VRLFlickControl.h"

#include <memory>

class VRLGainKnob : public VRLFlickControl
{
public:
    /// The finger speed (points per second) that makes one unit of sensitivity per move.
    static constexpr double speedScale = 140;

    explicit VRLGainKnob(const CGRect& frame = CGRectZero);
    ~VRLGainKnob() override;
    static std::shared_ptr<VRLGainKnob> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<VRLGainKnob>(frame);
    }

    /// Places the view, then both layers on imageRect.
    void setFrame(const CGRect& frame) override;

    bool on() const { return isOn; }
    void setOn(bool on);
    float minimumValue() const { return minimum; }
    void setMinimumValue(float value);
    float maximumValue() const { return maximum; }
    void setMaximumValue(float value);
    float value() const { return currentValue; }
    void setValue(float value) { setValue(value, false); }
    /// Stores the value as given; animated, the indicator moves there in 0.2 s. Sends no control event.
    void setValue(float value, bool animated);

    float starAngle() const { return startDegrees; }
    void setStarAngle(float degrees) { startDegrees = degrees; }
    float angle() const { return sweepDegrees; }
    void setAngle(float degrees) { sweepDegrees = degrees; }
    double flickDelta() const { return flickDistance; }
    void setFlickDelta(double points) { flickDistance = points; }
    UIEdgeInsets imageEdgeInsets() const { return insets; }
    void setImageEdgeInsets(const UIEdgeInsets& value) { insets = value; }
    CGRect hitRect() const { return bounds(); }
    CGRect imageRect() const { return UIEdgeInsetsInsetRect(bounds(), insets); }

    /// The indicator takes the value's fraction of the range and is drawn again.
    void redraw();
    /// The fraction of the range of a value; 0 when the range is empty.
    float calcValueForLayer(float value) const;
    float valueTranslation(float value) const;
    /// The tracked value becomes the clamped value and value changed is sent when it changed.
    bool changeValueWhileTracking(float value);
    /// As tracking, but value changed is sent whenever the unclamped value differs from the tracked one.
    void changeValueByFlick(float value);
    /// sqrt((range + 1) / 128): 0.4419 for -12..+12.
    float calcLinearSens() const;
    /// One counted move of a held finger.
    void linearTrackingWithTouches(const UITouchSet& touches, UIEvent* event);
    /// The value a touch ending now leaves: the tracked value, moved by a flick when there was one.
    float deltaFlickAction(const UITouchSet& touches, UIEvent* event) const;
    /// The nearest value of the form minimum + 10 k.
    float calcRoundedValue(float value) const;

    bool isTracking() const { return tracking; }
    float trackingValue() const { return trackedValue; }

    CALayer& imageLayer() const { return *layer1; }
    KnobIndicatorLayer& indicatorLayer() const { return *layer2; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    void placeLayers();

    float minimum = 0.0f;
    float maximum = 1.0f;
    float currentValue = 0.0f;
    bool isOn = true;
    float startDegrees = 130.0f;
    float sweepDegrees = 280.0f;
    double flickDistance = 10.0;
    UIEdgeInsets insets{};
    float trackedValue = 0.0f;
    bool tracking = false;
    bool isFirstMove = false;
    CGPoint trackingPosition{};
    double trackingTime = 0;
    std::shared_ptr<CALayer> layer1;
    std::shared_ptr<KnobIndicatorLayer> layer2;
};
