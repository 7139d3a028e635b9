#pragma once
// A label: one line of text in a colour and size, cut with an ellipsis when it does not fit.
#include "platform/watchkit/WKInterfaceObject.h"

#include <string>

namespace watchkit
{

class WKInterfaceLabel : public WKInterfaceObject
{
public:
    WKInterfaceLabel();

    void setText(const std::string& text);
    void setTextColor(juce::Colour colour);
    /// Font size in points, and whether the bold face is used.
    void setFont(float size, bool bold = false);
    void setJustification(juce::Justification justification);

    const std::string& text() const { return value; }
    juce::Colour textColor() const { return colour; }

    void paint(juce::Graphics& g) override;

private:
    std::string value;
    juce::Colour colour = WKTheme::primaryText;
    float fontSize = 15.0f;
    bool boldFace = false;
    juce::Justification justification = juce::Justification::centredLeft;
};

} // namespace watchkit
