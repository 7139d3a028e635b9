#pragma once
// The gain knob's indicator: an arc from the knob's middle position to the current one, and a small dot at the
// current position that glows while the knob is on. Its "value" (the position as a fraction of the range, 0 at
// the minimum and 1 at the maximum) is animatable, and every animated frame redraws the layer. Angles are in
// degrees from the positive x axis towards the positive y axis (y grows downwards): clockwise on screen.
#include "platform/ui/CALayer.h"
#include "platform/ui/UIColor.h"

#include <memory>

class KnobIndicatorLayer : public CALayer
{
public:
    static std::shared_ptr<KnobIndicatorLayer> layer() { return std::make_shared<KnobIndicatorLayer>(); }

    bool on() const { return isOn; }
    /// Redraws when the look changes.
    void setOn(bool on);
    float starAngle() const { return startDegrees; }
    void setStarAngle(float degrees) { startDegrees = degrees; }
    float angle() const { return sweepDegrees; }
    void setAngle(float degrees) { sweepDegrees = degrees; }
    float value() const { return fraction; }
    void setValue(float value) { fraction = value; }
    UIColor tintColor() const { return tint; }
    void setTintColor(const UIColor& color) { tint = color; }

    /// The angle, in degrees, of a fraction of the range.
    double angleForValue(double fraction) const { return startDegrees + sweepDegrees * fraction; }

    void drawInContext(CGContext& context) override;

    std::optional<Value> valueForKey(const std::string& key) const override;
    bool setValueForKey(const std::string& key, const Value& value) override;
    /// "value" redraws the layer, so its animation is seen frame by frame.
    bool needsDisplayForKey(const std::string& key) const override;
    std::shared_ptr<CALayer> newLayerOfSameClass() const override { return std::make_shared<KnobIndicatorLayer>(); }
    void initWithLayer(const CALayer& other) override;

private:
    bool isOn = true;
    float startDegrees = 130.0f;
    float sweepDegrees = 280.0f;
    float fraction = 0.0f;
    UIColor tint = UIColor::colorWithRed(100 / 255.0, 204 / 255.0, 253 / 255.0, 1);
};
