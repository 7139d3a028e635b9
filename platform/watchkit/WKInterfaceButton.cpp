/*
 * Draws a rounded area with an optional title and turns a mouse press and release into a call of
 * the stored action. Changes to the look go through noteUpdate, while a new action does not, since
 * nothing drawn depends on it.
 */
#include "platform/watchkit/WKInterfaceButton.h"

#include "platform/watchkit/WKInterfaceLabel.h"

namespace watchkit
{

void WKInterfaceButton::setTitle(const std::string& title)
{
    label = title;
    noteUpdate();
}

void WKInterfaceButton::setBackgroundColor(juce::Colour newColour)
{
    colour = newColour;
    noteUpdate();
}

void WKInterfaceButton::setAction(std::function<void()> action)
{
    tapAction = std::move(action);
}

void WKInterfaceButton::performTap()
{
    if (isHidden() || !tapAction)
        return;
    // The action may change or remove the button; it runs on a copy.
    const std::function<void()> action = tapAction;
    action();
}

void WKInterfaceButton::paint(juce::Graphics& g)
{
    const juce::Rectangle<float> area = getLocalBounds().toFloat();
    g.setColour(pressed ? colour.brighter(0.4f) : colour);
    // Half the shorter side makes the ends round: 120 x 40 gets a radius of 20, and a square
    // becomes a circle.
    g.fillRoundedRectangle(area, std::min(area.getWidth(), area.getHeight()) / 2.0f);
    if (!label.empty())
        WKInterfaceLabel::drawText(g, label, WKTheme::primaryText, 15.0f, false, area, juce::Justification::centred);
}

void WKInterfaceButton::mouseDown(const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void WKInterfaceButton::mouseUp(const juce::MouseEvent& e)
{
    pressed = false;
    repaint();
    // A press that became a drag is no tap, even when released inside. The tap comes last because
    // its action may remove the button, so no member may be touched after it.
    if (e.mouseWasClicked() && getLocalBounds().contains(e.getPosition()))
        performTap();
}

// JUCE calls this when children are added or removed, so content added later is covered too.
void WKInterfaceButton::childrenChanged()
{
    // Taps on the content reach the button.
    for (juce::Component* child : getChildren())
        child->setInterceptsMouseClicks(false, false);
}

} // namespace watchkit
