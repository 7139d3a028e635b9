#pragma once
// A slider as the watch draws it: a minus and a plus control at the ends and a bar of steps between them in the
// slider's colour. Tapping minus or plus moves one step; dragging along the bar sets the value directly. Each
// change the user makes calls the action with the new value at once; setValue from code calls nothing.
#include "platform/watchkit/WKInterfaceObject.h"

#include <functional>

namespace watchkit
{

class WKInterfaceSlider : public WKInterfaceObject
{
public:
    WKInterfaceSlider() = default;

    /// The value, clamped to the range 0..1 (a value that is not a number gives 0).
    void setValue(float value);
    void setColor(juce::Colour colour);
    /// Steps between 0 and 1 that minus and plus move by (at least 1).
    void setNumberOfSteps(int steps);
    void setAction(std::function<void(float value)> action);
    /// A change made by the user: sets the value and calls the action (unless hidden).
    void userSetValue(float value);

    float value() const { return current; }
    juce::Colour color() const { return colour; }
    int numberOfSteps() const { return steps; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    juce::Rectangle<float> barArea() const;
    float valueAt(float x) const;

    float current = 0.0f;
    juce::Colour colour{0xff56d4fd};
    int steps = 10;
    bool draggingBar = false;
    std::function<void(float)> changeAction;
};

} // namespace watchkit
