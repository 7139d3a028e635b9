#pragma once
// A read-only block of text: wrapped at words to the width inside the text container inset (and a line fragment
// padding of 5 points on each side), drawn from the top, aligned.
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIView.h"

#include <string>

class UITextView : public UIView
{
public:
    explicit UITextView(const CGRect& frame = CGRectZero);
    static std::shared_ptr<UITextView> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<UITextView>(frame);
    }

    static constexpr CGFloat lineFragmentPadding = 5;

    const std::string& text() const { return content; }
    void setText(const std::string& text);
    std::shared_ptr<UIFont> font() const { return textFont; }
    void setFont(std::shared_ptr<UIFont> font);
    UIColor textColor() const { return colour; }
    void setTextColor(const UIColor& color);
    NSTextAlignment textAlignment() const { return alignment; }
    void setTextAlignment(NSTextAlignment a);
    UIEdgeInsets textContainerInset() const { return inset; }
    void setTextContainerInset(UIEdgeInsets insets);
    /// Always false: the view shows text and does not edit it.
    bool isEditable() const { return false; }
    bool isSelectable() const { return selectable; }
    void setSelectable(bool value) { selectable = value; }

    /// The lines the text is drawn as at the current width.
    std::vector<juce::String> lines() const;
    CGSize sizeThatFits(CGSize size) const override;
    void drawRect(const CGRect& rect) override;

private:
    std::string content;
    std::shared_ptr<UIFont> textFont;
    UIColor colour = UIColor::blackColor();
    NSTextAlignment alignment = NSTextAlignmentLeft;
    UIEdgeInsets inset{8, 0, 8, 0};
    bool selectable = true;
};
