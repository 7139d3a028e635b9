#pragma once
// A basic animation moved by a damped spring instead of a timing curve. The spring is tuned so that, at rest
// at the start, it is within a thousandth of the distance from the end by the end of the duration, where the
// animation ends on the final value. A damping ratio of 1 arrives without overshoot; lower ratios overshoot and swing
// back. The initial velocity is in distances per second (1 covers the whole change in one second).
#include "platform/ui/CABasicAnimation.h"

class CASpringAnimation : public CABasicAnimation
{
public:
    static std::shared_ptr<CASpringAnimation> animationWithKeyPath(const std::string& keyPath)
    {
        auto a = std::make_shared<CASpringAnimation>();
        a->setKeyPath(keyPath);
        return a;
    }

    /// Kept within 0.01 .. 1.
    double dampingRatio() const { return damping; }
    void setDampingRatio(double ratio);
    double initialVelocity() const { return velocity; }
    void setInitialVelocity(double value) { velocity = value; }

    double progressAtTime(double elapsed) const override;
    std::shared_ptr<CAAnimation> copy() const override { return std::make_shared<CASpringAnimation>(*this); }

private:
    double damping = 1;
    double velocity = 0;
};
