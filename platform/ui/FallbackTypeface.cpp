#include "platform/ui/FallbackTypeface.h"

namespace platform::ui
{

juce::Font FallbackTypeface::fontFor(const UIFont& font)
{
    const juce::Font mainFont = font.juceFont(false);
    const juce::Font fallbackFont = font.juceFont(true);
    juce::Typeface::Ptr mainFace = mainFont.getTypefacePtr();
    juce::Typeface::Ptr fallbackFace = fallbackFont.getTypefacePtr();
    if (mainFace == nullptr || fallbackFace == nullptr || mainFace == fallbackFace || mainFont.getHeight() <= 0)
        return mainFont;
    // Each face's JUCE height spans its own ascender to descender at the same em (FontFace::juceFont), so the
    // ratio of the two heights turns the fallback's normalised units into the main face's.
    juce::Typeface::Ptr joined(new FallbackTypeface(font.fontWithSize(font.pointSize()), mainFace, fallbackFace,
                                                    fallbackFont.getHeight() / mainFont.getHeight()));
    return juce::Font(joined).withHeight(mainFont.getHeight());
}

FallbackTypeface::FallbackTypeface(std::shared_ptr<UIFont> f, juce::Typeface::Ptr m, juce::Typeface::Ptr fb,
                                   float fallbackScale)
    : juce::Typeface(m->getName(), m->getStyle()), font(std::move(f)), main(std::move(m)), fallback(std::move(fb)),
      scale(fallbackScale)
{
}

bool FallbackTypeface::fromFallback(juce::juce_wchar c) const
{
    return c != ' ' && !font->hasGlyph(c);
}

namespace
{

/// Calls `run(text, fromFallback)` for each stretch of characters drawn by one face, in order.
template <typename IsFallback, typename Run> void forEachRun(const juce::String& text, IsFallback isFallback, Run run)
{
    juce::String current;
    bool currentFallback = false;
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        const bool fb = isFallback(c);
        if (current.isNotEmpty() && fb != currentFallback) {
            run(current, currentFallback);
            current.clear();
        }
        currentFallback = fb;
        current += juce::String::charToString(c);
    }
    if (current.isNotEmpty())
        run(current, currentFallback);
}

} // namespace

float FallbackTypeface::getStringWidth(const juce::String& text)
{
    float width = 0;
    forEachRun(
        text, [this](juce::juce_wchar c) { return fromFallback(c); },
        [&](const juce::String& run, bool fb) {
            width += fb ? fallback->getStringWidth(run) * scale : main->getStringWidth(run);
        });
    return width;
}

void FallbackTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                                         juce::Array<float>& xOffsets)
{
    xOffsets.add(0);
    float x = 0;
    forEachRun(
        text, [this](juce::juce_wchar c) { return fromFallback(c); },
        [&](const juce::String& run, bool fb) {
            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            (fb ? fallback : main)->getGlyphPositions(run, runGlyphs, runOffsets);
            const float k = fb ? scale : 1.0f;
            for (int i = 0; i < runGlyphs.size(); ++i) {
                glyphs.add(fb ? runGlyphs[i] + fallbackGlyphBase : runGlyphs[i]);
                xOffsets.add(x + runOffsets[i + 1] * k);
            }
            x += runOffsets.getLast() * k;
        });
}

bool FallbackTypeface::getOutlineForGlyph(int glyphNumber, juce::Path& path)
{
    if (glyphNumber < fallbackGlyphBase)
        return main->getOutlineForGlyph(glyphNumber, path);
    if (!fallback->getOutlineForGlyph(glyphNumber - fallbackGlyphBase, path))
        return false;
    path.applyTransform(juce::AffineTransform::scale(scale));
    return true;
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                                        float fontHeight)
{
    if (glyphNumber < fallbackGlyphBase)
        return main->getEdgeTableForGlyph(glyphNumber, transform, fontHeight);
    return fallback->getEdgeTableForGlyph(
        glyphNumber - fallbackGlyphBase, juce::AffineTransform::scale(scale).followedBy(transform), fontHeight * scale);
}

} // namespace platform::ui
