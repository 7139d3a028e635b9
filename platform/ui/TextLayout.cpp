#include "platform/ui/TextLayout.h"

#include <cmath>

namespace platform::ui
{

namespace
{

struct Run {
    juce::String text;
    bool fallback;
};

std::vector<Run> runsOf(const juce::String& text, const UIFont& font)
{
    std::vector<Run> runs;
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const auto c = p.getAndAdvance();
        const bool fb = !font.hasGlyph(c) && c != ' ';
        if (runs.empty() || runs.back().fallback != fb)
            runs.push_back({{}, fb});
        runs.back().text += juce::String::charToString(c);
    }
    return runs;
}

bool isCjk(juce::juce_wchar c)
{
    return c >= 0x2E80;
}

bool cannotStartLine(juce::juce_wchar c)
{
    static const juce::String set = juce::String::fromUTF8(
        "ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿーゝゞヽヾ々"
        "、。，．・：；？！」』）］｝〕〉》】〙〗｣ｧｨｩｪｫｯｬｭｮｰ,.:;?!)]}");
    return set.containsChar(c);
}

bool isOpeningBracket(juce::juce_wchar c)
{
    static const juce::String set = juce::String::fromUTF8("「『（［｛〔〈《【〘〖｢");
    return set.containsChar(c);
}

const juce::String ellipsis = juce::String::charToString((juce::juce_wchar)0x2026);

} // namespace

double TextLayout::width(const juce::String& text, const UIFont& font)
{
    double w = 0;
    for (const auto& r : runsOf(text, font))
        w += font.juceFont(r.fallback).getStringWidthFloat(r.text);
    return w;
}

juce::String TextLayout::truncate(const juce::String& text, const UIFont& font, double maxWidth, NSLineBreakMode mode)
{
    if (width(text, font) <= maxWidth + 1e-6 || mode == NSLineBreakByClipping || mode == NSLineBreakByWordWrapping ||
        mode == NSLineBreakByCharWrapping)
        return text;
    const int n = text.length();
    // The longest cut that fits (binary search over the number of kept characters).
    auto build = [&](int keep) -> juce::String {
        if (mode == NSLineBreakByTruncatingHead)
            return ellipsis + text.substring(n - keep).trimStart();
        if (mode == NSLineBreakByTruncatingMiddle) {
            const int head = (keep + 1) / 2, tail = keep / 2;
            return text.substring(0, head).trimEnd() + ellipsis + text.substring(n - tail).trimStart();
        }
        return text.substring(0, keep).trimEnd() + ellipsis;
    };
    int lo = 0, hi = n;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (width(build(mid), font) <= maxWidth + 1e-6)
            lo = mid;
        else
            hi = mid - 1;
    }
    return build(lo);
}

std::vector<juce::String> TextLayout::wrap(const juce::String& text, const UIFont& font, double maxWidth, int maxLines,
                                           NSLineBreakMode mode)
{
    std::vector<juce::String> lines;
    auto paragraphs = juce::StringArray::fromLines(text);
    if (paragraphs.isEmpty())
        paragraphs.add({});
    auto fits = [&](const juce::String& s) { return width(s.trimEnd(), font) <= maxWidth + 1e-6; };
    for (const auto& para : paragraphs) {
        juce::String line;
        const int n = para.length();
        int i = 0;
        while (i < n) {
            // The next run of text that is not broken: a word with its trailing spaces, or one Japanese character
            // with the characters that may not start a line after it (small kana, the long vowel mark, closing
            // brackets and punctuation); an opening bracket stays with the character after it.
            int j = i + 1;
            if (!isCjk(para[i]) && para[i] != ' ')
                while (j < n && para[j] != ' ' && !isCjk(para[j]))
                    ++j;
            while (j < n && isOpeningBracket(para[j - 1]))
                ++j;
            while (j < n && cannotStartLine(para[j]))
                ++j;
            while (j < n && para[j] == ' ')
                ++j;
            const juce::String chunk = para.substring(i, j);
            if (line.isNotEmpty() && !fits(line + chunk)) {
                lines.push_back(line.trimEnd());
                line = {};
            }
            line += chunk;
            // A chunk wider than a whole line is broken between characters.
            while (!fits(line) && line.trimEnd().length() > 1) {
                int k = line.trimEnd().length() - 1;
                while (k > 1 && !fits(line.substring(0, k)))
                    --k;
                lines.push_back(line.substring(0, k));
                line = line.substring(k);
            }
            i = j;
        }
        lines.push_back(line.trimEnd());
    }
    if (maxLines > 0 && (int)lines.size() > maxLines) {
        // The last line shown takes the rest of the text and is truncated.
        juce::String rest;
        for (size_t k = (size_t)maxLines - 1; k < lines.size(); ++k)
            rest += (rest.isEmpty() ? "" : " ") + lines[k];
        lines.resize((size_t)maxLines);
        const auto m = (mode == NSLineBreakByWordWrapping || mode == NSLineBreakByCharWrapping)
                           ? NSLineBreakByTruncatingTail
                           : mode;
        lines.back() = truncate(rest, font, maxWidth, m);
    }
    return lines;
}

void TextLayout::drawLine(CGContext& context, const juce::String& text, const UIFont& font, const UIColor& color,
                          CGPoint origin)
{
    if (text.isEmpty())
        return;
    const double w = width(text, font);
    const CGRect bounds =
        CGRectMake(origin.x - 2, origin.y - font.ascender() - 2, w + 4, font.ascender() - font.descender() + 4);
    context.draw(bounds, [&](juce::Graphics& g, const juce::AffineTransform& t, float alpha) {
        g.setColour(color.toJuce().withMultipliedAlpha(alpha));
        arrangeLine(text, font, {(float)origin.x, (float)origin.y}).draw(g, t);
    });
}

void TextLayout::drawLine(juce::Graphics& g, const juce::String& text, const UIFont& font, juce::Point<float> origin)
{
    if (text.isNotEmpty())
        arrangeLine(text, font, origin).draw(g);
}

juce::GlyphArrangement TextLayout::arrangeLine(const juce::String& text, const UIFont& font, juce::Point<float> origin)
{
    juce::GlyphArrangement glyphs;
    float x = origin.x;
    for (const auto& r : runsOf(text, font)) {
        const auto f = font.juceFont(r.fallback);
        glyphs.addLineOfText(f, r.text, x, origin.y);
        x += f.getStringWidthFloat(r.text);
    }
    return glyphs;
}

void TextLayout::drawLines(CGContext& context, const std::vector<juce::String>& lines, const UIFont& font,
                           const UIColor& color, const CGRect& rect, NSTextAlignment alignment, bool centreVertically)
{
    const double lh = font.lineHeight();
    const double total = lh * (double)lines.size();
    double y = rect.origin.y + (centreVertically ? (rect.size.height - total) / 2 : 0);
    for (const auto& line : lines) {
        const double w = width(line, font);
        double x = rect.origin.x;
        if (alignment == NSTextAlignmentCenter)
            x += (rect.size.width - w) / 2;
        else if (alignment == NSTextAlignmentRight)
            x += rect.size.width - w;
        drawLine(context, line, font, color, {x, y + font.ascender()});
        y += lh;
    }
}

} // namespace platform::ui

CGSize sizeWithAttributes(const std::string& text, const std::shared_ptr<UIFont>& font)
{
    if (font == nullptr)
        return CGSizeZero;
    const auto lines = juce::StringArray::fromLines(juce::String::fromUTF8(text.c_str()));
    double w = 0;
    for (const auto& l : lines)
        w = std::max(w, platform::ui::TextLayout::width(l, *font));
    return {w, font->lineHeight() * std::max(1, lines.size())};
}

CGRect boundingRectWithSize(const std::string& text, CGSize size, const std::shared_ptr<UIFont>& font)
{
    if (font == nullptr)
        return CGRectZero;
    const auto lines = platform::ui::TextLayout::wrap(juce::String::fromUTF8(text.c_str()), *font, size.width, 0,
                                                      NSLineBreakByWordWrapping);
    double w = 0;
    for (const auto& l : lines)
        w = std::max(w, platform::ui::TextLayout::width(l, *font));
    const double h = std::min(size.height, font->lineHeight() * (double)lines.size());
    return CGRectMake(0, 0, w, h);
}
