/*
 * Draws a single line of text fitted to its bounds. Each setter stores its value and calls
 * noteUpdate, so the change is counted and a repaint requested; paint then hands the stored state
 * to the static drawText. That function works from its arguments alone, so other drawing code can
 * use it without a label.
 */
#include "platform/watchkit/WKInterfaceLabel.h"

#include "platform/ui/TextLayout.h"
#include "platform/ui/UIFont.h"

#include <memory>

namespace watchkit
{

WKInterfaceLabel::WKInterfaceLabel()
{
    // Clicks pass through the label to whatever lies behind it.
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
    drawText(g, value, colour, fontSize, boldFace, getLocalBounds().toFloat(), justification);
}

void WKInterfaceLabel::drawText(juce::Graphics& g, const std::string& text, juce::Colour colour, float size, bool bold,
                                juce::Rectangle<float> area, juce::Justification justification)
{
    if (text.empty())
        return;
    g.setColour(colour);
    const juce::String line = juce::String::fromUTF8(text.c_str());
    const std::shared_ptr<UIFont> font = bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size);
    if (font == nullptr) {
        // The font files are missing: JUCE's own default face still shows the text it can.
        g.setFont(juce::Font(size, bold ? juce::Font::bold : juce::Font::plain));
        g.drawText(line, area, justification, true);
        return;
    }
    // Cutting comes before measuring, so the offsets below use the width of the text as drawn,
    // ellipsis included.
    const juce::String fitted = platform::ui::TextLayout::truncate(line, *font, area.getWidth());
    const float width = static_cast<float>(platform::ui::TextLayout::width(fitted, *font));
    float x = area.getX();
    if (justification.testFlags(juce::Justification::horizontallyCentred))
        x += (area.getWidth() - width) / 2.0f;
    else if (justification.testFlags(juce::Justification::right))
        x += area.getWidth() - width;
    const float ascender = static_cast<float>(font->ascender());
    const float height = ascender - static_cast<float>(font->descender());
    // The descender counts as negative, below the baseline. With an area 40 high at y 0, ascender
    // 15 and descender -5, the line is 20 high and the baseline lands at 0 + 10 + 15 = 25.
    const float baseline = area.getY() + (area.getHeight() - height) / 2.0f + ascender;
    platform::ui::TextLayout::drawLine(g, fitted, *font, {x, baseline});
}

} // namespace watchkit
