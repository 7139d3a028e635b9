#pragma once
// Animations of layer properties. An animation added to a layer under a key runs on the animation clock from its
// begin time for its duration; while it runs the layer's presentation copy shows the in-flight value, and the
// layer's own (model) value stays what the program set. When it ends, or is removed or replaced by a later
// animation under the same key, its delegate hears animationDidStop with whether it ran to its end.
#include "platform/ui/CALayer.h"
#include "platform/ui/CAMediaTimingFunction.h"

#include <memory>
#include <optional>
#include <string>

class CAAnimation;

class CAAnimationDelegate
{
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation&) {}
    /// `finished` is false when the animation was removed or replaced before its end.
    virtual void animationDidStop(CAAnimation& animation, bool finished) = 0;
};

/// Whether an animation shows its start value before its begin time (backwards) or the model value (removed).
inline const std::string kCAFillModeRemoved = "removed";
inline const std::string kCAFillModeBackwards = "backwards";

class CAAnimation
{
public:
    virtual ~CAAnimation() = default;

    /// Seconds; zero or less means the default of 0.25 s.
    double duration() const { return length > 0 ? length : 0.25; }
    void setDuration(double seconds) { length = seconds; }
    /// The clock time the animation starts at; zero means when it is added.
    double beginTime() const { return begin; }
    void setBeginTime(double seconds) { begin = seconds; }
    /// The curve of the change over the duration; null means linear.
    std::shared_ptr<CAMediaTimingFunction> timingFunction() const { return timing; }
    void setTimingFunction(std::shared_ptr<CAMediaTimingFunction> function) { timing = std::move(function); }
    const std::string& fillMode() const { return fill; }
    void setFillMode(const std::string& mode) { fill = mode; }
    /// Kept by the animation (and its copies) until it stops.
    std::shared_ptr<CAAnimationDelegate> delegate() const { return listener; }
    void setDelegate(std::shared_ptr<CAAnimationDelegate> delegate) { listener = std::move(delegate); }

    /// The fraction of the change shown `elapsed` seconds after the start (the timing curve applied; springs may
    /// pass 1 on their way).
    virtual double progressAtTime(double elapsed) const;

    /// An independent copy (a layer runs a copy of what is added to it).
    virtual std::shared_ptr<CAAnimation> copy() const = 0;

private:
    double length = 0;
    double begin = 0;
    std::shared_ptr<CAMediaTimingFunction> timing;
    std::string fill = kCAFillModeRemoved;
    std::shared_ptr<CAAnimationDelegate> listener;
};

/// An animation of one property of the layer, named by its key path ("position", "opacity", "value").
class CAPropertyAnimation : public CAAnimation
{
public:
    const std::string& keyPath() const { return path; }
    void setKeyPath(std::string keyPath) { path = std::move(keyPath); }

private:
    std::string path;
};
