/*
 * Keeps a level between 0 and 1, draws it as a segmented bar and turns mouse input into new
 * levels. Presses and drags go through userSetValue, which stores the level with setValue and then
 * calls the action; code that calls setValue directly triggers no action. Painting and hit testing
 * share barArea, so the drawn bar and the draggable one stay aligned.
 */
#include "platform/watchkit/WKInterfaceSlider.h"

#include <algorithm>
#include <cmath>

namespace watchkit
{

namespace
{

float clampSliderLevel(float value)
{
    // The finite check comes first because std::clamp would let NaN through. Infinity also gives
    // 0, not 1.
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

} // namespace

void WKInterfaceSlider::setValue(float value)
{
    current = clampSliderLevel(value);
    noteUpdate();
}

void WKInterfaceSlider::setColor(juce::Colour newColour)
{
    colour = newColour;
    noteUpdate();
}

void WKInterfaceSlider::setNumberOfSteps(int newSteps)
{
    steps = std::max(1, newSteps);
    noteUpdate();
}

void WKInterfaceSlider::setAction(std::function<void(float)> action)
{
    changeAction = std::move(action);
}

void WKInterfaceSlider::userSetValue(float value)
{
    if (isHidden())
        return;
    setValue(value);
    if (changeAction) {
        // The action runs on a copy, so it may call setAction without destroying the function
        // being executed. It receives the clamped level.
        const std::function<void(float)> action = changeAction;
        action(current);
    }
}

juce::Rectangle<float> WKInterfaceSlider::barArea() const
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    const float end = area.getHeight();
    // Each end control is a square as wide as the slider is high. At 200 by 40 the bar runs from x
    // 40 to 160, 6 high.
    return area.withTrimmedLeft(end).withTrimmedRight(end).withSizeKeepingCentre(area.getWidth() - 2 * end, 6.0f);
}

float WKInterfaceSlider::valueAt(float x) const
{
    const juce::Rectangle<float> bar = barArea();
    // A slider too narrow to have a bar keeps its current level, which also avoids dividing by
    // zero.
    return bar.getWidth() > 0 ? clampSliderLevel((x - bar.getX()) / bar.getWidth()) : current;
}

void WKInterfaceSlider::paint(juce::Graphics& g)
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    g.setColour(WKTheme::fill);
    g.fillRoundedRectangle(area, 8.0f);

    // Minus and plus at the ends.
    const float end = area.getHeight();
    const juce::Point<float> minus = area.withWidth(end).getCentre();
    const juce::Point<float> plus = area.withTrimmedLeft(area.getWidth() - end).getCentre();
    const float arm = std::min(6.0f, end / 4.0f);
    g.setColour(WKTheme::primaryText);
    g.drawLine(minus.x - arm, minus.y, minus.x + arm, minus.y, 2.0f);
    g.drawLine(plus.x - arm, plus.y, plus.x + arm, plus.y, 2.0f);
    g.drawLine(plus.x, plus.y - arm, plus.x, plus.y + arm, 2.0f);

    // The bar in segments, filled up to the value.
    const juce::Rectangle<float> bar = barArea();
    // At most 20 segments are drawn, though minus and plus still use the full step count.
    const int segments = std::clamp(steps, 1, 20);
    const float gap = 2.0f;
    const float width = (bar.getWidth() - gap * static_cast<float>(segments - 1)) / static_cast<float>(segments);
    const float filled = current * static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        const juce::Rectangle<float> segment(bar.getX() + static_cast<float>(i) * (width + gap), bar.getY(), width,
                                             bar.getHeight());
        g.setColour(colour.withMultipliedAlpha(0.25f));
        g.fillRoundedRectangle(segment, 1.5f);
        // Each segment takes its share of the level: 0.37 over 10 segments gives 3.7, so three are
        // full, the fourth is 70% filled and the rest stay dim.
        const float part = std::clamp(filled - static_cast<float>(i), 0.0f, 1.0f);
        if (part > 0.0f) {
            g.setColour(colour);
            g.fillRoundedRectangle(segment.withWidth(segment.getWidth() * part), 1.5f);
        }
    }
}

void WKInterfaceSlider::mouseDown(const juce::MouseEvent& e)
{
    const float x = e.position.x;
    const float end = static_cast<float>(getHeight());
    draggingBar = false;
    const float step = 1.0f / static_cast<float>(steps);
    if (x < end) {
        // Rounding puts the result on the step grid even after a drag left the level between
        // steps: with 10 steps, 0.37 goes to 2.7, rounds to 3 and gives 0.3. Going past either end
        // is clamped by setValue.
        userSetValue(std::round((current - step) * static_cast<float>(steps)) / static_cast<float>(steps));
    } else if (x > static_cast<float>(getWidth()) - end) {
        userSetValue(std::round((current + step) * static_cast<float>(steps)) / static_cast<float>(steps));
    } else {
        draggingBar = true;
        userSetValue(valueAt(x));
    }
}

void WKInterfaceSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (draggingBar) {
        const float level = valueAt(e.position.x);
        // Movement that leaves the level unchanged, such as dragging beyond the bar's end, does
        // not repeat the action.
        if (level != current)
            userSetValue(level);
    }
}

} // namespace watchkit
