/*
 * Wraps a UTF-8 string to the view's width and draws the lines inside the insets. Nothing is
 * cached: drawing wraps the text anew through lines(), so the setters just store a value and ask
 * for a redraw. Measuring repeats the same width sum for a proposed width.
 */
#include "platform/ui/UITextView.h"

#include <cmath>

using platform::ui::TextLayout;

UITextView::UITextView(const CGRect& frame) : UIView(frame), textFont(UIFont::systemFontOfSize(12))
{
    setBackgroundColor(UIColor::whiteColor());
}

void UITextView::setText(const std::string& t)
{
    content = t;
    setNeedsDisplay();
}
void UITextView::setFont(std::shared_ptr<UIFont> f)
{
    // Null goes back to the default size 12 instead of keeping the old font.
    textFont = f ? std::move(f) : UIFont::systemFontOfSize(12);
    setNeedsDisplay();
}
void UITextView::setTextColor(const UIColor& c)
{
    colour = c;
    setNeedsDisplay();
}
void UITextView::setTextAlignment(NSTextAlignment a)
{
    alignment = a;
    setNeedsDisplay();
}
void UITextView::setTextContainerInset(UIEdgeInsets i)
{
    inset = i;
    setNeedsDisplay();
}

std::vector<juce::String> UITextView::lines() const
{
    if (content.empty() || textFont == nullptr)
        return {};
    // With no side insets a view 200 wide wraps at 200 - 10 = 190. The floor of 1 keeps the wrap
    // width positive in very narrow views.
    const double width = bounds().size.width - inset.left - inset.right - 2 * lineFragmentPadding;
    return TextLayout::wrap(juce::String::fromUTF8(content.c_str()), *textFont, std::max(1.0, width), 0,
                            NSLineBreakByWordWrapping);
}

CGSize UITextView::sizeThatFits(CGSize size) const
{
    const double width = size.width - inset.left - inset.right - 2 * lineFragmentPadding;
    const auto wrapped = content.empty() || textFont == nullptr
                             ? std::vector<juce::String>{}
                             : TextLayout::wrap(juce::String::fromUTF8(content.c_str()), *textFont,
                                                std::max(1.0, width), 0, NSLineBreakByWordWrapping);
    const double lh = textFont ? textFont->lineHeight() : 0;
    // Empty text still counts as one line. Three lines of height 14 with the default insets give 8
    // + 8 + 42 = 58.
    return {size.width, std::ceil(inset.top + inset.bottom + lh * (double)std::max<size_t>(1, wrapped.size()))};
}

void UITextView::drawRect(const CGRect&)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (context == nullptr || textFont == nullptr)
        return;
    const CGRect b = bounds();
    const CGRect area = CGRectMake(b.origin.x + inset.left + lineFragmentPadding, b.origin.y + inset.top,
                                   b.size.width - inset.left - inset.right - 2 * lineFragmentPadding,
                                   b.size.height - inset.top - inset.bottom);
    TextLayout::drawLines(*context, lines(), *textFont, colour, area, alignment, false);
}
