// Fonts by design name, loaded from the packaged font files: widths and line heights come from the files' own
// metrics, so they are the same on every machine. Expected values were computed from the font files' advance
// widths (FreeType, unscaled) and checked by hand: Inter (2816 units per em, ascender 2728, descender -680)
// and Noto Sans CJK (1000 units per em, ideographs one em wide).
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextView.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

struct FontWidthCase {
    const char* name;
    const char* font;
    double size;
    const char* text;
    double width;
};

class MappedFontWidth : public ::testing::TestWithParam<FontWidthCase>
{
};

TEST_P(MappedFontWidth, IsTheSumOfTheFileAdvances)
{
    const auto& c = GetParam();
    auto font = UIFont::fontWithName(c.font, c.size);
    ASSERT_NE(font, nullptr) << c.font;
    const auto size = sizeWithAttributes(c.text, font);
    EXPECT_NEAR(size.width, c.width, 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Texts, MappedFontWidth,
                         ::testing::Values(
                             // "Hello, World": 16136 units in Inter Regular; at 17 points 16136 * 17 / 2816.
                             FontWidthCase{"RegularLatin", "HelveticaNeue", 17, "Hello, World", 16136.0 * 17 / 2816},
                             // "Virelo 192.0 kHz": 22642 units in Inter Bold.
                             FontWidthCase{"BoldLatin", "HelveticaNeue-Bold", 12, "Virelo 192.0 kHz",
                                           22642.0 * 12 / 2816},
                             // The system font is Inter Regular too.
                             FontWidthCase{"SystemFont", ".SystemFont", 17, "Hello, World", 16136.0 * 17 / 2816},
                             // Japanese comes from the fallback face: three ideographs of one em each.
                             FontWidthCase{"JapaneseFallback", "HelveticaNeue", 17, "日本語", 51.0}),
                         testsupport::byName);

TEST(UIFont, MetricsComeFromTheFontFile)
{
    auto font = UIFont::fontWithName("HelveticaNeue", 17);
    ASSERT_NE(font, nullptr);
    EXPECT_NEAR(font->ascender(), 2728.0 * 17 / 2816, 1e-9);
    EXPECT_NEAR(font->descender(), -680.0 * 17 / 2816, 1e-9);
    EXPECT_NEAR(font->lineHeight(), 3408.0 * 17 / 2816, 1e-9);
    EXPECT_NEAR(sizeWithAttributes("x", font).height, font->lineHeight(), 1e-9);
    EXPECT_EQ(font->fontName(), "HelveticaNeue");
    EXPECT_EQ(font->fontWithSize(30)->pointSize(), 30);
}

TEST(UIFont, WeightsAreDifferentFaces)
{
    const std::string text = "Hi-Res Audio 24 bit";
    const double thin = sizeWithAttributes(text, UIFont::fontWithName("HelveticaNeue-Thin", 20)).width;
    const double light = sizeWithAttributes(text, UIFont::fontWithName("HelveticaNeue-Light", 20)).width;
    const double bold = sizeWithAttributes(text, UIFont::fontWithName("HelveticaNeue-Bold", 20)).width;
    EXPECT_LT(thin, light);
    EXPECT_LT(light, bold);
}

TEST(UIFont, UnmappedNamesGiveNoFont)
{
    EXPECT_EQ(UIFont::fontWithName("Comic Sans MS", 12), nullptr);
    EXPECT_EQ(UIFont::fontWithName("", 12), nullptr);
    EXPECT_NE(UIFont::boldSystemFontOfSize(14), nullptr);
}

TEST(TextLayout, WrapsAtWordsAndTruncatesTheLastLine)
{
    auto font = UIFont::fontWithName("HelveticaNeue", 17);
    const double oneWord = platform::ui::TextLayout::width("Hello,", *font);
    // Room for "Hello," but not "Hello, World".
    const auto lines = platform::ui::TextLayout::wrap("Hello, World", *font, oneWord + 5, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Hello,");
    EXPECT_EQ(lines[1], "World");
    const auto cut = platform::ui::TextLayout::wrap("one two three four five six seven", *font, oneWord + 5, 2);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_TRUE(cut[1].endsWith(juce::String::charToString((juce::juce_wchar)0x2026))) << cut[1];
    EXPECT_LE(platform::ui::TextLayout::width(cut[1], *font), oneWord + 5 + 1e-6);
    // Japanese breaks between characters.
    const auto ja = platform::ui::TextLayout::wrap(juce::String::fromUTF8("日本語の歌"), *font, 35, 0);
    EXPECT_EQ(ja.size(), 3u);
}

TEST(UILabel, ShrinksToFitWidthDownToTheMinimumScale)
{
    auto label = UILabel::create(CGRectMake(0, 0, 60, 30));
    label->setFont(UIFont::fontWithName("HelveticaNeue", 17));
    label->setText("Hello, World"); // 97.4 points at 17
    label->setAdjustsFontSizeToFitWidth(true);
    const double fitted = label->fittedFont()->pointSize();
    EXPECT_LE(sizeWithAttributes("Hello, World", label->fittedFont()).width, 60 + 1e-6);
    EXPECT_NEAR(fitted, 17 * 60 / (16136.0 * 17 / 2816), 0.2);
    EXPECT_EQ(label->fittedLines().at(0), "Hello, World");
    // With a floor of 0.8 the font stops at 13.6 points and the text is truncated instead.
    label->setMinimumScaleFactor(0.8);
    EXPECT_NEAR(label->fittedFont()->pointSize(), 17 * 0.8, 1e-9);
    const auto line = label->fittedLines().at(0);
    EXPECT_TRUE(line.endsWith(juce::String::charToString((juce::juce_wchar)0x2026))) << line;
}

TEST(UILabel, SizeToFitTakesTheTextSize)
{
    auto label = UILabel::create(CGRectMake(10, 20, 1, 1));
    label->setFont(UIFont::fontWithName("HelveticaNeue", 17));
    label->setText("Hello, World");
    label->sizeToFit();
    EXPECT_EQ(label->frame().origin, (CGPoint{10, 20}));
    EXPECT_EQ(label->frame().size.width, std::ceil(16136.0 * 17 / 2816));
    EXPECT_EQ(label->frame().size.height, std::ceil(3408.0 * 17 / 2816));
}

} // namespace

namespace
{

TEST(UILabel, AttributedTextCarriesFontAndColour)
{
    auto label = UILabel::create(CGRectMake(0, 0, 100, 20));
    auto thin = UIFont::fontWithName("HelveticaNeue-Thin", 24);
    label->setAttributedText(NSAttributedString("Track 1", thin, UIColor::whiteColor()));
    EXPECT_EQ(label->text(), "Track 1");
    EXPECT_EQ(label->font(), thin);
    EXPECT_EQ(label->textColor(), UIColor::whiteColor());
    // Without attributes only the text changes.
    label->setAttributedText(NSAttributedString("Track 2"));
    EXPECT_EQ(label->font(), thin);
    EXPECT_TRUE(
        label->attributedText().isEqualToAttributedString(NSAttributedString("Track 2", thin, UIColor::whiteColor())));
    EXPECT_FALSE(label->attributedText().isEqualToAttributedString(NSAttributedString("Track 2")));
}

} // namespace

namespace
{

TEST(UITextView, WrapsInsideItsInsetsAndPadding)
{
    auto view = UITextView::create(CGRectMake(0, 0, 120, 200));
    view->setFont(UIFont::fontWithName("HelveticaNeue", 13));
    view->setText("Songs in the Documents folder play bit-perfect through a USB DAC.");
    const auto lines = view->lines();
    ASSERT_GE(lines.size(), 3u);
    for (const auto& l : lines)
        EXPECT_LE(platform::ui::TextLayout::width(l, *view->font()), 120 - 2 * UITextView::lineFragmentPadding + 1e-6)
            << l;
    // The height that fits: the insets (8 above and below) and one line height per line.
    const auto fit = view->sizeThatFits({120, 0});
    EXPECT_EQ(fit.height, std::ceil(16 + view->font()->lineHeight() * (double)lines.size()));
    EXPECT_FALSE(view->isEditable());
}

} // namespace

namespace
{

TEST(TextLayout, JapaneseLinesDoNotStartWithSmallKanaOrClosingMarks)
{
    auto font = UIFont::fontWithName("HelveticaNeue", 17);
    // One em per character: 4 characters fit a line of 69 points. Breaking anywhere would give "「ヴィヴ",
    // "ァーチェ", "」": lines starting with a small kana and a closing bracket.
    const auto text = juce::String::fromUTF8("「ヴィヴァーチェ」");
    const auto lines = platform::ui::TextLayout::wrap(text, *font, 69, 0);
    const auto forbidden = juce::String::fromUTF8("ィァー」ェ");
    ASSERT_GE(lines.size(), 2u);
    for (const auto& l : lines)
        EXPECT_FALSE(forbidden.containsChar(l[0])) << l;
    // The opening bracket stays with what follows it.
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.front(), juce::String::fromUTF8("「ヴィ"));
}

} // namespace
