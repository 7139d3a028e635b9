#pragma once
// An event: the touches that changed together, and when.
#include "platform/ui/UITouch.h"

/// The event a set of touches belongs to.
class UIEvent
{
public:
    explicit UIEvent(UITouchSet touches, double timestamp) : all(std::move(touches)), time(timestamp) {}
    const UITouchSet& allTouches() const { return all; }
    double timestamp() const { return time; }

private:
    UITouchSet all;
    double time;
};
