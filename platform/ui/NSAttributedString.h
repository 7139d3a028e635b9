#pragma once
// Text with attributes over its whole length (font and foreground colour), as labels take it.
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <memory>
#include <optional>
#include <string>

class NSAttributedString
{
public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string text, std::shared_ptr<UIFont> font = nullptr,
                                std::optional<UIColor> foregroundColor = std::nullopt)
        : text(std::move(text)), fontAttribute(std::move(font)), colourAttribute(foregroundColor)
    {
    }

    /// The plain text.
    const std::string& string() const { return text; }
    size_t length() const { return text.size(); }
    /// The font attribute; null when the text has none.
    std::shared_ptr<UIFont> font() const { return fontAttribute; }
    std::optional<UIColor> foregroundColor() const { return colourAttribute; }

    bool isEqualToAttributedString(const NSAttributedString& other) const
    {
        return text == other.text && colourAttribute == other.colourAttribute &&
               (fontAttribute == other.fontAttribute ||
                (fontAttribute && other.fontAttribute && *fontAttribute == *other.fontAttribute));
    }

private:
    std::string text;
    std::shared_ptr<UIFont> fontAttribute;
    std::optional<UIColor> colourAttribute;
};
