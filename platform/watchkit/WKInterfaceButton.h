#pragma once
// A button: a rounded area, optionally with a title, whose content objects (an image, a label) the controller
// adds as children. A tap (press and release inside) calls the action.
#include "platform/watchkit/WKInterfaceObject.h"

#include <functional>
#include <string>

namespace watchkit
{

class WKInterfaceButton : public WKInterfaceObject
{
public:
    WKInterfaceButton() = default;

    void setTitle(const std::string& title);
    void setBackgroundColor(juce::Colour colour);
    /// The action the storyboard connects; called on each tap.
    void setAction(std::function<void()> action);
    /// A tap on the button, as the user makes it: calls the action unless the button is hidden.
    void performTap();

    const std::string& title() const { return label; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void childrenChanged() override;

private:
    std::string label;
    juce::Colour colour = WKTheme::fill;
    std::function<void()> tapAction;
    bool pressed = false;
};

} // namespace watchkit
