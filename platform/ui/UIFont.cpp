/*
 * Builds fonts from faces looked up by design name and scales the faces' metrics to points. The
 * factories by name all end in fontWithName, while fontWithSize reuses the faces a font already
 * holds.
 */
#include "platform/ui/UIFont.h"

#include "platform/ui/FontFace.h"

UIFont::UIFont(std::string name, CGFloat size, std::shared_ptr<platform::ui::FontFace> face,
               std::shared_ptr<platform::ui::FontFace> fallback)
    : name(std::move(name)), size(size), face(std::move(face)), fallback(std::move(fallback))
{
}

std::shared_ptr<UIFont> UIFont::fontWithName(const std::string& name, CGFloat size)
{
    auto face = platform::ui::FontFace::forDesignName(name);
    if (face == nullptr)
        return nullptr;
    return std::make_shared<UIFont>(name, size, face, platform::ui::FontFace::fallbackFor(name));
}

std::shared_ptr<UIFont> UIFont::systemFontOfSize(CGFloat size)
{
    return fontWithName(".SystemFont", size);
}
std::shared_ptr<UIFont> UIFont::boldSystemFontOfSize(CGFloat size)
{
    return fontWithName(".SystemFont-Bold", size);
}

std::shared_ptr<UIFont> UIFont::fontWithSize(CGFloat newSize) const
{
    return std::make_shared<UIFont>(name, newSize, face, fallback);
}

CGFloat UIFont::ascender() const
{
    // Face metrics are in font units: an ascender of 900 at 1000 units per em gives 18 points at
    // size 20.
    return size * face->ascender() / face->unitsPerEm();
}
CGFloat UIFont::descender() const
{
    return size * face->descender() / face->unitsPerEm();
}
CGFloat UIFont::lineHeight() const
{
    // The descender is negative, so subtracting it adds the depth below the baseline.
    return size * (face->ascender() - face->descender() + face->lineGap()) / face->unitsPerEm();
}
CGFloat UIFont::capHeight() const
{
    return size * face->capHeight() / face->unitsPerEm();
}

juce::Font UIFont::juceFont(bool useFallback) const
{
    if (useFallback && fallback != nullptr)
        return fallback->juceFont(size);
    return face->juceFont(size);
}

bool UIFont::hasGlyph(juce::juce_wchar c) const
{
    // Without a fallback the answer is true for any character, which keeps the text on the main
    // face.
    return fallback == nullptr || face->hasGlyph(c);
}
