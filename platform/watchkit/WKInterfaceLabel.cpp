#include "platform/watchkit/WKInterfaceLabel.h"

namespace watchkit
{

WKInterfaceLabel::WKInterfaceLabel()
{
    setInterceptsMouseClicks(false, false);
}

void WKInterfaceLabel::setText(const std::string& text)
{
    value = text;
    noteUpdate();
}

void WKInterfaceLabel::setTextColor(juce::Colour newColour)
{
    colour = newColour;
    noteUpdate();
}

void WKInterfaceLabel::setFont(float size, bool bold)
{
    fontSize = size;
    boldFace = bold;
    noteUpdate();
}

void WKInterfaceLabel::setJustification(juce::Justification newJustification)
{
    justification = newJustification;
    noteUpdate();
}

void WKInterfaceLabel::paint(juce::Graphics& g)
{
    if (value.empty())
        return;
    g.setColour(colour);
    g.setFont(juce::Font(fontSize, boldFace ? juce::Font::bold : juce::Font::plain));
    g.drawText(juce::String::fromUTF8(value.c_str()), getLocalBounds().toFloat(), justification, true);
}

} // namespace watchkit
