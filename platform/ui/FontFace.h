#pragma once
// One font file loaded from its bytes: metrics and character coverage read through FreeType, glyphs drawn
// through a JUCE typeface made from the same bytes. Faces are loaded once per file and shared.
#include <juce_graphics/juce_graphics.h>

#include <filesystem>
#include <memory>
#include <string>

namespace platform::ui
{

class FontFace
{
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    /// The face of a font file (the first face of a collection); null when the file cannot be read as a font.
    static std::shared_ptr<FontFace> load(const std::filesystem::path& file);

    /// The face mapped to a design name by resources/fonts.json (or `fallbackFor`'s weight of the fallback
    /// family); null when unmapped or missing.
    static std::shared_ptr<FontFace> forDesignName(const std::string& designName);
    static std::shared_ptr<FontFace> fallbackFor(const std::string& designName);

    bool hasGlyph(juce::juce_wchar c) const;
    const std::filesystem::path& file() const { return path; }
    int unitsPerEm() const { return upm; }
    /// Metrics in font units: ascender (positive), descender (negative), line gap, cap height.
    int ascender() const { return asc; }
    int descender() const { return desc; }
    int lineGap() const { return gap; }
    int capHeight() const { return cap; }
    /// A JUCE font whose glyphs are `points` points per em.
    juce::Font juceFont(double points) const;

private:
    FontFace() = default;

    std::filesystem::path path;
    juce::MemoryBlock bytes;
    void* ftFace = nullptr; // FT_Face
    juce::Typeface::Ptr typeface;
    int upm = 1000, asc = 800, desc = -200, gap = 0, cap = 700;
};

} // namespace platform::ui
