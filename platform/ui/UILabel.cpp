#include "platform/ui/UILabel.h"

#include <cmath>

using platform::ui::TextLayout;

UILabel::UILabel(const CGRect& frame) : UIView(frame), labelFont(UIFont::systemFontOfSize(17))
{
    setUserInteractionEnabled(false);
    setOpaque(false);
}

void UILabel::setText(const std::string& t)
{
    // The same text again draws nothing new (a time label is set on every tick).
    if (t == labelText)
        return;
    labelText = t;
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}
void UILabel::setAttributedText(const NSAttributedString& text)
{
    const auto oldFont = labelFont;
    const bool changed = text.string() != labelText;
    labelText = text.string();
    if (text.font())
        labelFont = text.font();
    if (text.foregroundColor())
        colour = *text.foregroundColor();
    setNeedsDisplay();
    if (changed || labelFont != oldFont)
        invalidateIntrinsicContentSize();
}

void UILabel::setFont(std::shared_ptr<UIFont> f)
{
    const auto oldFont = labelFont;
    labelFont = f ? std::move(f) : UIFont::systemFontOfSize(17);
    setNeedsDisplay();
    if (labelFont != oldFont)
        invalidateIntrinsicContentSize();
}
void UILabel::setTextColor(const UIColor& c)
{
    colour = c;
    setNeedsDisplay();
}
void UILabel::setTextAlignment(NSTextAlignment a)
{
    alignment = a;
    setNeedsDisplay();
}
void UILabel::setNumberOfLines(int n)
{
    const int old = lines;
    lines = std::max(0, n);
    setNeedsDisplay();
    if (lines != old)
        invalidateIntrinsicContentSize();
}
void UILabel::setLineBreakMode(NSLineBreakMode m)
{
    const auto old = breakMode;
    breakMode = m;
    setNeedsDisplay();
    if (breakMode != old)
        invalidateIntrinsicContentSize();
}
void UILabel::setAdjustsFontSizeToFitWidth(bool v)
{
    shrink = v;
    setNeedsDisplay();
}
void UILabel::setMinimumScaleFactor(CGFloat v)
{
    minimumScale = std::clamp(v, 0.0, 1.0);
    setNeedsDisplay();
}
void UILabel::setShadowColor(std::optional<UIColor> c)
{
    shadow = c;
    setNeedsDisplay();
}
void UILabel::setShadowOffset(CGSize o)
{
    shadowShift = o;
    setNeedsDisplay();
}
void UILabel::setEnabled(bool v)
{
    enabled = v;
    setNeedsDisplay();
}
void UILabel::setHighlightedTextColor(std::optional<UIColor> c)
{
    highlightColour = c;
    setNeedsDisplay();
}
void UILabel::setHighlighted(bool v)
{
    highlighted = v;
    setNeedsDisplay();
}

void UILabel::layoutText(std::shared_ptr<UIFont>& font, std::vector<juce::String>& out) const
{
    font = labelFont;
    out.clear();
    if (font == nullptr || labelText.empty())
        return;
    const auto text = juce::String::fromUTF8(labelText.c_str());
    const CGRect b = bounds();
    const double width = b.size.width;
    // Lines that fit the height (at least one), within the number of lines asked for.
    auto maxLinesFor = [&](const UIFont& f) {
        int byHeight = std::max(1, (int)std::floor(b.size.height / f.lineHeight() + 1e-6));
        return lines == 0 ? byHeight : std::min(lines, byHeight);
    };
    if (shrink && width > 0) {
        if (lines == 1) {
            const double w = TextLayout::width(text.replaceCharacters("\r\n", "  "), *font);
            if (w > width) {
                double scale = width / w;
                if (minimumScale > 0)
                    scale = std::max(scale, minimumScale);
                font = font->fontWithSize(font->pointSize() * scale);
                // Rounding in the advances may leave the text a hair too wide: step down until it fits.
                while (minimumScale <= 0 || font->pointSize() > labelFont->pointSize() * minimumScale + 1e-9) {
                    if (TextLayout::width(text.replaceCharacters("\r\n", "  "), *font) <= width + 1e-6)
                        break;
                    const double next = font->pointSize() * 0.99;
                    font = font->fontWithSize(minimumScale > 0 ? std::max(next, labelFont->pointSize() * minimumScale)
                                                               : next);
                }
            }
        } else {
            // Several lines: shrink in small steps until the wrapped text fits the lines and the height.
            const double floorSize = labelFont->pointSize() * (minimumScale > 0 ? minimumScale : 0.1);
            while (font->pointSize() > floorSize) {
                const auto wrapped = TextLayout::wrap(text, *font, width, 0, NSLineBreakByWordWrapping);
                if ((int)wrapped.size() <= maxLinesFor(*font) &&
                    (double)wrapped.size() * font->lineHeight() <= b.size.height + 1e-6)
                    break;
                font = font->fontWithSize(std::max(floorSize, font->pointSize() * 0.95));
                if (font->pointSize() <= floorSize)
                    break;
            }
        }
    }
    if (lines == 1)
        out.push_back(TextLayout::truncate(text.replaceCharacters("\r\n", "  "), *font, width, breakMode));
    else
        out = TextLayout::wrap(text, *font, width, maxLinesFor(*font), breakMode);
}

std::shared_ptr<UIFont> UILabel::fittedFont() const
{
    std::shared_ptr<UIFont> f;
    std::vector<juce::String> l;
    layoutText(f, l);
    return f;
}

std::vector<juce::String> UILabel::fittedLines() const
{
    std::shared_ptr<UIFont> f;
    std::vector<juce::String> l;
    layoutText(f, l);
    return l;
}

CGSize UILabel::sizeThatFits(CGSize size) const
{
    if (labelFont == nullptr || labelText.empty())
        return CGSizeZero;
    const auto text = juce::String::fromUTF8(labelText.c_str());
    std::vector<juce::String> wrapped;
    if (lines == 1)
        wrapped.push_back(text.replaceCharacters("\r\n", "  "));
    else
        wrapped = TextLayout::wrap(text, *labelFont, size.width > 0 ? size.width : 1e9, lines, breakMode);
    double w = 0;
    for (const auto& l : wrapped)
        w = std::max(w, TextLayout::width(l, *labelFont));
    return {std::ceil(w), std::ceil(labelFont->lineHeight() * (double)wrapped.size())};
}

CGSize UILabel::intrinsicContentSize() const
{
    return sizeThatFits({0, 0});
}

void UILabel::drawRect(const CGRect&)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (context == nullptr)
        return;
    std::shared_ptr<UIFont> font;
    std::vector<juce::String> out;
    layoutText(font, out);
    if (out.empty() || font == nullptr)
        return;
    UIColor c = highlighted && highlightColour ? *highlightColour : colour;
    if (!enabled)
        c = c.colorWithAlphaComponent(c.alpha() * 0.44); // dimmed like a disabled control's text
    const CGRect b = bounds();
    if (shadow && shadow->alpha() > 0)
        TextLayout::drawLines(*context, out, *font, *shadow, CGRectOffset(b, shadowShift.width, shadowShift.height),
                              alignment, true);
    TextLayout::drawLines(*context, out, *font, c, b, alignment, true);
}
