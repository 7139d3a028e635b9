// The JUCE font that joins a UIFont's main and fallback faces, the font of the text field's keyboard editor:
// widths and glyph places are the font files' own advances (Inter's for Latin, one em per ideograph and kana from
// Noto Sans CJK, as in FontTest), and a JUCE text editor set up as the field sets up its editor draws Japanese with
// the ink of a label of the same text, where the main face alone draws its empty boxes.
#include "platform/ui/FallbackTypeface.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/ViewSnapshot.h"

#include "tests/support/ImageInk.h"
#include "tests/support/ParamName.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

using platform::ui::FallbackTypeface;

// Advances in font units, read from the files with FreeType: Inter has 2816 units per em; Noto Sans CJK's
// ideographs and kana are one em wide.
constexpr double kHelloWorldRegular = 16136.0 / 2816; // "Hello, World" in Inter Regular, in ems
constexpr double kVireloBold = 22642.0 / 2816;        // "Virelo 192.0 kHz" in Inter Bold, in ems

struct WidthCase {
    const char* name;
    const char* font;
    double size;
    const char* text;
    double ems;
};

class FallbackFontWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(FallbackFontWidth, IsTheSumOfTheAdvancesOfTheFaceThatHasEachCharacter)
{
    const WidthCase& c = GetParam();
    const auto font = UIFont::fontWithName(c.font, c.size);
    ASSERT_NE(font, nullptr);
    const juce::Font joined = FallbackTypeface::fontFor(*font);
    const juce::String text = juce::String::fromUTF8(c.text);
    EXPECT_NEAR(joined.getStringWidthFloat(text), c.ems * c.size, 5e-3);
    // The same width as the labels' text layout, so the editor's caret lands where the drawn text ends.
    EXPECT_NEAR(joined.getStringWidthFloat(text), platform::ui::TextLayout::width(text, *font), 5e-3);
    // One line of the main face's height: the editor's line is as high as a label's.
    EXPECT_FLOAT_EQ(joined.getHeight(), font->juceFont().getHeight());
}

INSTANTIATE_TEST_SUITE_P(Texts, FallbackFontWidth,
                         ::testing::Values(WidthCase{"Latin", "HelveticaNeue", 17, "Hello, World", kHelloWorldRegular},
                                           WidthCase{"Ideographs", "HelveticaNeue", 17, "日本語", 3},
                                           WidthCase{"Kana", "HelveticaNeue", 14, "ビートルズ", 5},
                                           WidthCase{"LatinThenIdeographs", "HelveticaNeue", 17, "Hello, World日本語",
                                                     kHelloWorldRegular + 3},
                                           WidthCase{"IdeographsThenLatin", "HelveticaNeue", 17, "日本語Hello, World",
                                                     3 + kHelloWorldRegular},
                                           WidthCase{"BoldFaces", "HelveticaNeue-Bold", 12, "Virelo 192.0 kHz日本",
                                                     kVireloBold + 2}),
                         testsupport::byName);

TEST(FallbackTypeface, EachIdeographAdvancesOneEmAfterTheLatinBeforeIt)
{
    const auto font = UIFont::systemFontOfSize(20);
    ASSERT_NE(font, nullptr);
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    FallbackTypeface::fontFor(*font).getGlyphPositions(juce::String::fromUTF8("Hello, World日本語"), glyphs, offsets);
    ASSERT_EQ(glyphs.size(), 15);
    ASSERT_EQ(offsets.size(), 16);
    const double latin = kHelloWorldRegular * 20;
    // offsets[i] is where glyph i begins.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(offsets[12 + i], latin + 20.0 * i, 5e-3) << "ideograph " << i;
    EXPECT_NEAR(offsets[15], latin + 60, 5e-3);
    // The ideographs are the fallback face's glyphs, the Latin letters the main face's.
    for (int i = 0; i < 12; ++i)
        EXPECT_LT(glyphs[i], FallbackTypeface::fallbackGlyphBase);
    for (int i = 12; i < 15; ++i)
        EXPECT_GE(glyphs[i], FallbackTypeface::fallbackGlyphBase);
}

// A JUCE text editor as the text field sets up its keyboard editor, in a given font, white on black, rendered at 2
// pixels per point.
juce::Image editorImage(const juce::Font& font, const juce::String& text, juce::Rectangle<int> bounds)
{
    juce::TextEditor editor("field");
    editor.setMultiLine(false);
    editor.setFont(font);
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::black);
    editor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    editor.setIndents(0, 0);
    editor.setJustification(juce::Justification::centredLeft);
    editor.setBounds(bounds);
    editor.setText(text, false);
    return editor.createComponentSnapshot(editor.getLocalBounds(), true, 2.0f);
}

struct DrawnCase {
    const char* name;
    const char* text;
};

class EditorLikeALabel : public ::testing::TestWithParam<DrawnCase>
{
};

TEST_P(EditorLikeALabel, DrawsTheSameInkAsALabelAndNotTheMainFacesBoxes)
{
    const auto font = UIFont::systemFontOfSize(14);
    ASSERT_NE(font, nullptr);
    const juce::String text = juce::String::fromUTF8(GetParam().text);
    const CGRect frame = CGRectMake(0, 0, 240, 28);
    auto label = UILabel::create(frame);
    label->setFont(font);
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::blackColor());
    label->setText(GetParam().text);
    const juce::Image drawnByLabel = platform::ui::ViewSnapshot::render(*label, 2);
    const juce::Rectangle<int> bounds(0, 0, 240, 28);
    const juce::Image joined = editorImage(FallbackTypeface::fontFor(*font), text, bounds);
    const juce::Image mainOnly = editorImage(font->juceFont(), text, bounds);

    const juce::Rectangle<int> pixels(0, 0, 480, 56);
    const testsupport::InkMask labelInk = testsupport::inkOf(drawnByLabel, pixels);
    const testsupport::InkMask joinedInk = testsupport::inkOf(joined, pixels);
    const testsupport::InkMask mainInk = testsupport::inkOf(mainOnly, pixels);
    ASSERT_GT(labelInk.count(), 200) << "the label drew the text";
    EXPECT_LT(testsupport::inkMismatch(joinedInk, labelInk), 0.1);
    EXPECT_GT(testsupport::inkMismatch(mainInk, labelInk), 0.3) << "the main face alone draws other shapes";
}

INSTANTIATE_TEST_SUITE_P(Texts, EditorLikeALabel,
                         ::testing::Values(DrawnCase{"Katakana", "ビートルズ"}, DrawnCase{"Kanji", "夜の歌"},
                                           DrawnCase{"Mixed", "Blue ビートルズの歌 2"}),
                         testsupport::byName);

} // namespace
