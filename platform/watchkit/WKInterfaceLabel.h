#pragma once
// A label: one line of text in a colour and size, cut with an ellipsis when it does not fit. Text is drawn in the
// screens' fonts (resources/fonts.json), so Japanese titles and artists come out as on the player's screens.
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

    /// Draws one line of text as the remote's labels do: the screens' system font (bold or regular) at `size`
    /// points, characters it lacks (Japanese) from its fallback face; cut with "…" when wider than `area`, placed
    /// in `area` by `justification`, centred vertically.
    static void drawText(juce::Graphics& g, const std::string& text, juce::Colour colour, float size, bool bold,
                         juce::Rectangle<float> area, juce::Justification justification);

private:
    std::string value;
    juce::Colour colour = WKTheme::primaryText;
    float fontSize = 15.0f;
    bool boldFace = false;
    juce::Justification justification = juce::Justification::centredLeft;
};

} // namespace watchkit
