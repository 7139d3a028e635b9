#pragma once
// Measuring, wrapping, truncating and drawing text in a UIFont: a line is cut into runs drawn by the font's main
// face or, for characters it lacks, by its fallback face.
#include "platform/ui/CGContext.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

enum NSTextAlignment {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentCenter = 1,
    NSTextAlignmentRight = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4
};

enum NSLineBreakMode {
    NSLineBreakByWordWrapping = 0,
    NSLineBreakByCharWrapping,
    NSLineBreakByClipping,
    NSLineBreakByTruncatingHead,
    NSLineBreakByTruncatingTail,
    NSLineBreakByTruncatingMiddle
};

namespace platform::ui
{

class TextLayout
{
public:
    /// Width in points of one line of text.
    static double width(const juce::String& text, const UIFont& font);
    /// Lines of text broken at spaces and newlines (and between any two characters of Japanese text) so that
    /// each fits the width where it can; a word wider than the width is broken between characters.
    /// maxLines 0 means any number; when lines are left over the last line is truncated at its end with "…".
    static std::vector<juce::String> wrap(const juce::String& text, const UIFont& font, double maxWidth, int maxLines,
                                          NSLineBreakMode mode = NSLineBreakByTruncatingTail);
    /// The text cut to fit the width, with "…" at the end (or start, or middle) when it had to be cut.
    static juce::String truncate(const juce::String& text, const UIFont& font, double maxWidth,
                                 NSLineBreakMode mode = NSLineBreakByTruncatingTail);
    /// Draws one line with its baseline starting at `origin` (user space).
    static void drawLine(CGContext& context, const juce::String& text, const UIFont& font, const UIColor& color,
                         CGPoint origin);
    /// Draws one line straight onto JUCE graphics (a component's paint), in its current colour and transform, with
    /// its baseline starting at `origin`.
    static void drawLine(juce::Graphics& g, const juce::String& text, const UIFont& font, juce::Point<float> origin);
    /// The glyphs of one line, each run in the face that has its characters, the baseline starting at `origin`.
    static juce::GlyphArrangement arrangeLine(const juce::String& text, const UIFont& font, juce::Point<float> origin);
    /// Draws lines into a rectangle, aligned, the block centred vertically when `centreVertically`.
    static void drawLines(CGContext& context, const std::vector<juce::String>& lines, const UIFont& font,
                          const UIColor& color, const CGRect& rect, NSTextAlignment alignment, bool centreVertically);
};

} // namespace platform::ui
