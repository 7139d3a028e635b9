#pragma once
// A text label: one or more lines in a font and colour, aligned, centred vertically in the bounds, truncated
// (or shrunk down to a minimum scale) when it does not fit, with an optional hard shadow. A change of its text,
// font, number of lines or line breaks invalidates its intrinsic content size.
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIView.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

class UILabel : public UIView
{
public:
    explicit UILabel(const CGRect& frame = CGRectZero);
    static std::shared_ptr<UILabel> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<UILabel>(frame);
    }

    const std::string& text() const { return labelText; }
    void setText(const std::string& text);
    /// The text with the label's font and colour as its attributes.
    NSAttributedString attributedText() const { return NSAttributedString(labelText, labelFont, colour); }
    /// Takes the text, and the font and colour when the attributed text has them.
    void setAttributedText(const NSAttributedString& text);
    std::shared_ptr<UIFont> font() const { return labelFont; }
    void setFont(std::shared_ptr<UIFont> font);
    UIColor textColor() const { return colour; }
    void setTextColor(const UIColor& color);
    NSTextAlignment textAlignment() const { return alignment; }
    void setTextAlignment(NSTextAlignment a);
    /// 0 means as many lines as the text needs.
    int numberOfLines() const { return lines; }
    void setNumberOfLines(int n);
    NSLineBreakMode lineBreakMode() const { return breakMode; }
    void setLineBreakMode(NSLineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return shrink; }
    void setAdjustsFontSizeToFitWidth(bool value);
    /// The smallest scale the font may shrink to (0: no limit).
    CGFloat minimumScaleFactor() const { return minimumScale; }
    void setMinimumScaleFactor(CGFloat value);
    std::optional<UIColor> shadowColor() const { return shadow; }
    void setShadowColor(std::optional<UIColor> color);
    CGSize shadowOffset() const { return shadowShift; }
    void setShadowOffset(CGSize offset);
    bool isEnabled() const { return enabled; }
    void setEnabled(bool value);
    std::optional<UIColor> highlightedTextColor() const { return highlightColour; }
    void setHighlightedTextColor(std::optional<UIColor> color);
    bool isHighlighted() const { return highlighted; }
    void setHighlighted(bool value);

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void drawRect(const CGRect& rect) override;

    /// The font the text is drawn in after shrinking to fit, and the lines it is drawn as (for tests and for
    /// views built on labels).
    std::shared_ptr<UIFont> fittedFont() const;
    std::vector<juce::String> fittedLines() const;

private:
    void layoutText(std::shared_ptr<UIFont>& font, std::vector<juce::String>& out) const;

    std::string labelText;
    std::shared_ptr<UIFont> labelFont;
    UIColor colour = UIColor::blackColor();
    NSTextAlignment alignment = NSTextAlignmentLeft;
    int lines = 1;
    NSLineBreakMode breakMode = NSLineBreakByTruncatingTail;
    bool shrink = false;
    CGFloat minimumScale = 0;
    std::optional<UIColor> shadow;
    CGSize shadowShift{0, -1};
    bool enabled = true;
    std::optional<UIColor> highlightColour;
    bool highlighted = false;
};
