#pragma once
// Fonts by design name and point size. resources/fonts.json maps each design name ("HelveticaNeue",
// "HelveticaNeue-Light", "HelveticaNeue-Thin", "HelveticaNeue-Bold", the system fonts) to a font file; the files
// are read from their bytes (never through system font matching), so text measures the same on every machine.
// Characters the mapped face lacks (Japanese) come from the fallback face of the same weight. Text is measured and
// drawn on the main thread (JUCE fills a typeface's glyph cache as glyphs are first used).
#include "platform/ui/CGGeometry.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>

namespace platform::ui
{
class FontFace;
}

class UIFont
{
public:
    /// The font of a mapped design name at a size in points; null for a name the map does not hold or whose file
    /// is missing.
    static std::shared_ptr<UIFont> fontWithName(const std::string& name, CGFloat size);
    static std::shared_ptr<UIFont> systemFontOfSize(CGFloat size);
    static std::shared_ptr<UIFont> boldSystemFontOfSize(CGFloat size);

    std::shared_ptr<UIFont> fontWithSize(CGFloat size) const;

    const std::string& fontName() const { return name; }
    CGFloat pointSize() const { return size; }
    /// Distance from the baseline up to the top of the line (positive).
    CGFloat ascender() const;
    /// Distance from the baseline down to the bottom of the line (negative).
    CGFloat descender() const;
    /// Baseline-to-baseline distance of consecutive lines.
    CGFloat lineHeight() const;
    CGFloat capHeight() const;

    bool operator==(const UIFont& other) const { return name == other.name && size == other.size; }

    /// The JUCE font of the main face (or of the fallback face) at this size.
    juce::Font juceFont(bool fallback = false) const;
    /// True when the main face has a glyph for the character (else the fallback face draws it).
    bool hasGlyph(juce::juce_wchar c) const;

    UIFont(std::string name, CGFloat size, std::shared_ptr<platform::ui::FontFace> face,
           std::shared_ptr<platform::ui::FontFace> fallback);

private:
    std::string name;
    CGFloat size;
    std::shared_ptr<platform::ui::FontFace> face;
    std::shared_ptr<platform::ui::FontFace> fallback;
};

/// The size of one line of text in a font (width: sum of advances; height: the font's line height).
CGSize sizeWithAttributes(const std::string& text, const std::shared_ptr<UIFont>& font);
/// The rectangle text occupies when wrapped at words to the given width (and cut at the given height).
CGRect boundingRectWithSize(const std::string& text, CGSize size, const std::shared_ptr<UIFont>& font);
