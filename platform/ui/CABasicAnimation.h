#pragma once
// An animation of a property from one value to another. A missing from value means the layer's current model
// value when the animation runs, a missing to value the model value as well (the model usually already holds
// the final value).
#include "platform/ui/CAAnimation.h"

class CABasicAnimation : public CAPropertyAnimation
{
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(const std::string& keyPath)
    {
        auto a = std::make_shared<CABasicAnimation>();
        a->setKeyPath(keyPath);
        return a;
    }

    const std::optional<CALayer::Value>& fromValue() const { return from; }
    void setFromValue(std::optional<CALayer::Value> value) { from = std::move(value); }
    const std::optional<CALayer::Value>& toValue() const { return to; }
    void setToValue(std::optional<CALayer::Value> value) { to = std::move(value); }

    std::shared_ptr<CAAnimation> copy() const override { return std::make_shared<CABasicAnimation>(*this); }

    /// The value `progress` of the way from `from` to `to` (component by component; colours stay within 0..1).
    /// Values of different kinds give `to`.
    static CALayer::Value interpolate(const CALayer::Value& from, const CALayer::Value& to, double progress);

private:
    std::optional<CALayer::Value> from;
    std::optional<CALayer::Value> to;
};
