#pragma once
// A JUCE typeface that joins a UIFont's two faces: each character comes from the main face or, where that face
// lacks it, from the fallback face, both at the same em size and on one baseline, as TextLayout draws labels.
// JUCE's own text components (the text field's keyboard editor) then measure, place the caret and draw Japanese
// as labels do, instead of drawing the main face's empty boxes.
#include "platform/ui/UIFont.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace platform::ui
{

class FallbackTypeface : public juce::Typeface
{
public:
    /// A JUCE font of the UIFont's size that draws every character as TextLayout does.
    static juce::Font fontFor(const UIFont& font);

    float getAscent() const override { return main->getAscent(); }
    float getDescent() const override { return main->getDescent(); }
    float getHeightToPointsFactor() const override { return main->getHeightToPointsFactor(); }
    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                          float fontHeight) override;

    /// Glyph numbers of the fallback face are its own plus this (beyond every Unicode character, which the main
    /// face's numbers are).
    static constexpr int fallbackGlyphBase = 0x200000;

private:
    FallbackTypeface(std::shared_ptr<UIFont> font, juce::Typeface::Ptr main, juce::Typeface::Ptr fallback,
                     float fallbackScale);

    /// True for a character the fallback face draws (the rule TextLayout cuts its runs by).
    bool fromFallback(juce::juce_wchar c) const;

    std::shared_ptr<UIFont> font;
    juce::Typeface::Ptr main;
    juce::Typeface::Ptr fallback;
    /// The fallback face's normalised units in the main face's: both faces then have the same em.
    float scale;
};

} // namespace platform::ui
