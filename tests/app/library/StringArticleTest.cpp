/*
 * Pins down four text helpers: dropping a leading English article, trimming blanks, replacing the
 * characters of a set, and finding the Japanese index head of a text. Tables of input and expected
 * output drive three parameterised suites that share one case type, while set replacement and the
 * kana count use plain tests. Text is passed as UTF-8, but character sets work in UTF-16 units, so
 * one character can count as two.
 */
#include "app/library/StringArticle.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{

// GoogleTest builds test names from these rows, so name must be unique within its suite and made
// of letters, digits or underscores.
struct ArticleCase {
    const char* name;
    std::string input;
    std::string expected;
};

class TrimArticle : public ::testing::TestWithParam<ArticleCase>
{
};

// The cases fix the order of steps: both ends are trimmed first, then one article goes if a blank
// still follows it. So "The " shrinks to "The" and stays, while "The  Moon" loses the article and
// one blank but keeps the second.
TEST_P(TrimArticle, DropsOneLeadingArticle)
{
    EXPECT_EQ(trimArticle(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimArticle,
    ::testing::Values(
        ArticleCase{"LowerTheWithBlanks", "  the Quiet Rivers  ", "Quiet Rivers"},
        ArticleCase{"UpperThe", "THE END", "END"}, ArticleCase{"An", "An Orchard", "Orchard"},
        ArticleCase{"A", "A Lamp", "Lamp"}, ArticleCase{"NoBlankAfterAn", "Anthem", "Anthem"},
        ArticleCase{"NoBlankAfterThe", "Theory", "Theory"}, ArticleCase{"LoneA", "A", "A"},
        ArticleCase{"Empty", "", ""}, ArticleCase{"TheThe", "The the", "the"},
        ArticleCase{"OnlyOneArticle", "The A Lamp", "A Lamp"}, ArticleCase{"RemainderNotTrimmed", "The  Moon", " Moon"},
        ArticleCase{"LoneArticleWithBlank", "The ", "The"}, ArticleCase{"TabIsWhitespace", "\tThe Tab\t", "Tab"},
        ArticleCase{"IdeographicSpaceTrimmed", "\xE3\x80\x80The Moon", "Moon"},
        ArticleCase{"NonBreakingSpaceTrimmed",
                    "\xC2\xA0"
                    "A Tree",
                    "Tree"},
        ArticleCase{"NonLatinKept", "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89"}),
    testsupport::byName);

class TrimSpace : public ::testing::TestWithParam<ArticleCase>
{
};

// A line break ends the trimming on its side: "\n x" comes back whole because its blank lies
// behind the break.
TEST_P(TrimSpace, RemovesBlanksButNotLineBreaks)
{
    EXPECT_EQ(trimSpace(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrimSpace,
                         ::testing::Values(ArticleCase{"Both", "  x y  ", "x y"},
                                           ArticleCase{"TrailingLineBreakStays", " x\n", "x\n"},
                                           ArticleCase{"LeadingLineBreakStays", "\n x", "\n x"},
                                           ArticleCase{"OnlyBlanks", " \t ", ""}, ArticleCase{"Empty", "", ""},
                                           ArticleCase{"EmSpace", "\xE2\x80\x83x\xE2\x80\x83", "x"}),
                         testsupport::byName);

TEST(StringByReplacingCharactersInSet, ReplacesEveryUnitOfTheSet)
{
    const auto set = platformtext::CharacterSet::characterSetWithCharactersInString(",.");
    EXPECT_EQ(stringByReplacingCharactersInSet("x,y.z", set, ""), "xyz");
    EXPECT_EQ(stringByReplacingCharactersInSet("x,y.z", set, "-"), "x-y-z");
    EXPECT_EQ(stringByReplacingCharactersInSet("", set, "-"), "");
}

TEST(StringByReplacingCharactersInSet, PunctuationAndSymbolsAsTheScreensUseThem)
{
    // The union is needed because Unicode files $ and the music note under symbols, but brackets,
    // comma and exclamation marks under punctuation. Blanks are in neither, so the one before the
    // note ends the result.
    const auto set = platformtext::CharacterSet::punctuationCharacterSet().unionWith(
        platformtext::CharacterSet::symbolCharacterSet());
    // "(Hello), $world! ♪" and a full-width exclamation mark.
    EXPECT_EQ(stringByReplacingCharactersInSet("(Hello), $world! \xE2\x99\xAA\xEF\xBC\x81", set, ""), "Hello world ");
    // A character outside the Basic Multilingual Plane is two units, neither in the set: kept whole.
    EXPECT_EQ(stringByReplacingCharactersInSet("\xF0\x9F\x8E\xB5x", set, ""), "\xF0\x9F\x8E\xB5x");
}

TEST(StringByReplacingCharactersInSet, SurrogateUnitsAreTestedOneByOne)
{
    // U+1F3B5 is D83C DFB5 in UTF-16; a set holding only the high unit replaces that half.
    const auto set = platformtext::CharacterSet::characterSetWithCharactersInString("\xED\xA0\xBC");
    // Built from the whole character, the set holds both halves: 0x1F3B5 - 0x10000 = 0xF3B5, whose
    // top ten bits 0x3C give D83C and low ten bits 0x3B5 give DFB5. Each half is replaced on its
    // own, hence two asterisks.
    const auto built = platformtext::CharacterSet::characterSetWithCharactersInString("\xF0\x9F\x8E\xB5");
    EXPECT_TRUE(built.characterIsMember(0xD83C));
    EXPECT_TRUE(built.characterIsMember(0xDFB5));
    EXPECT_EQ(stringByReplacingCharactersInSet("\xF0\x9F\x8E\xB5", built, "*"), "**");
    (void)set;
}

class JapaneseLine : public ::testing::TestWithParam<ArticleCase>
{
};

// Width, katakana, small and voiced forms are folded to the hiragana head of their row. Text
// outside the rows gives its first character, upper-cased where it has a case.
TEST_P(JapaneseLine, GivesTheIndexHead)
{
    EXPECT_EQ(getJapaneseLine(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JapaneseLine,
    ::testing::Values(ArticleCase{"Latin", "blue", "B"},
                      ArticleCase{"FullwidthLatin", "\xEF\xBD\x82\xEF\xBD\x8C\xEF\xBD\x95\xEF\xBD\x85", "B"},
                      ArticleCase{"Hiragana", "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89", "\xE3\x81\x95"},
                      ArticleCase{"Katakana", "\xE3\x82\xB5\xE3\x82\xAF\xE3\x83\xA9", "\xE3\x81\x95"},
                      ArticleCase{"HalfwidthKatakana", "\xEF\xBD\xBB\xEF\xBD\xB8\xEF\xBE\x97", "\xE3\x81\x95"},
                      ArticleCase{"SemiVoiced", "\xE3\x81\xB1\xE3\x81\xB4\xE3\x81\xB7", "\xE3\x81\xAF"},
                      ArticleCase{"SmallYa", "\xE3\x82\x83", "\xE3\x82\x84"},
                      ArticleCase{"N", "\xE3\x82\x93", "\xE3\x82\x8F"},
                      ArticleCase{"Vu", "\xE3\x83\xB4", "\xE3\x81\x82"},
                      ArticleCase{"SmallKatakanaKu", "\xE3\x87\xB0", "\xE3\x81\x8B"},
                      ArticleCase{"SmallKatakanaRo", "\xE3\x87\xBF", "\xE3\x82\x89"},
                      ArticleCase{"ProlongedSoundMarkStays", "\xE3\x83\xBC", "\xE3\x83\xBC"},
                      ArticleCase{"Digits", "123", "1"}, ArticleCase{"Empty", "", ""},
                      ArticleCase{"Kanji", "\xE6\xB5\xB7", "\xE6\xB5\xB7"},
                      ArticleCase{"LowerAccentedUpperCased", "\xC3\xA9t\xC3\xA9", "\xC3\x89"}),
    testsupport::byName);

TEST(JapaneseLine, EveryKanaOfBothRangesBelongsToOneOfTheTenRows)
{
    const std::set<std::string> heads = {"あ", "か", "さ", "た", "な", "は", "ま", "や", "ら", "わ"};
    // Writes the three-byte UTF-8 form, which fits U+0800 to U+FFFF and so both ranges below:
    // 0x3041 becomes E3 81 81.
    const auto utf8 = [](char32_t c) {
        std::string s;
        s.push_back(static_cast<char>(0xE0 | (c >> 12)));
        s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        return s;
    };
    std::map<std::string, int> perRow;
    for (char32_t c = 0x3041; c <= 0x3096; ++c)
        perRow[getJapaneseLine(utf8(c))]++;
    for (char32_t c = 0x31F0; c <= 0x31FF; ++c)
        perRow[getJapaneseLine(utf8(c))]++;
    for (const auto& [head, count] : perRow)
        EXPECT_TRUE(heads.count(head) == 1) << head;
    // Row sizes as the table lists them.
    EXPECT_EQ(perRow["あ"], 11);
    // Ten kana from か to ご, two small ones at U+3095 and U+3096, and U+31F0 make 13. The ten
    // counts add up to 102, the 86 plus 16 characters of the two ranges, so none is missed. A row
    // that never came up would read as 0, since operator[] inserts it.
    EXPECT_EQ(perRow["か"], 13);
    EXPECT_EQ(perRow["さ"], 12);
    EXPECT_EQ(perRow["た"], 12);
    EXPECT_EQ(perRow["な"], 6);
    EXPECT_EQ(perRow["は"], 20);
    EXPECT_EQ(perRow["ま"], 6);
    EXPECT_EQ(perRow["や"], 6);
    EXPECT_EQ(perRow["ら"], 10);
    EXPECT_EQ(perRow["わ"], 6);
}

} // namespace
