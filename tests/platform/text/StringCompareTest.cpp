#include "platform/text/StringCompare.h"
#include "platform/text/CharacterSet.h"
#include "platform/text/StringTransform.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

struct EqualCase {
    const char* name;
    std::string a;
    std::string b;
    bool equal;
};

class CanonicalEquality : public ::testing::TestWithParam<EqualCase>
{
};

TEST_P(CanonicalEquality, ComparesComposedAndDecomposedFormsAsEqual)
{
    EXPECT_EQ(platformtext::isCanonicallyEqual(GetParam().a, GetParam().b), GetParam().equal);
    EXPECT_EQ(platformtext::isCanonicallyEqual(GetParam().b, GetParam().a), GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanonicalEquality,
    ::testing::Values(EqualCase{"Same", "abc", "abc", true}, EqualCase{"Case", "abc", "ABC", false},
                      EqualCase{"ComposedDecomposed", "caf\xC3\xA9", "cafe\xCC\x81", true},
                      EqualCase{"HangulSyllableAndJamo", "\xEA\xB0\x80", "\xE1\x84\x80\xE1\x85\xA1", true},
                      EqualCase{"AccentDiffers", "cafe", "caf\xC3\xA9", false},
                      EqualCase{"FullwidthIsNotFolded", "A", "\xEF\xBC\xA1", false},
                      EqualCase{"TrailingBlank", "a", "a ", false}, EqualCase{"Empty", "", "", true}),
    testsupport::byName);

TEST(LocalizedStandardCompare, OrdersAsAFileBrowserDoes)
{
    EXPECT_LT(platformtext::localizedStandardCompare("Track 2", "Track 10"), 0);
    EXPECT_EQ(platformtext::localizedStandardCompare("abc", "ABC"), 0);
    EXPECT_NE(platformtext::localizedStandardCompare("resume", "r\xC3\xA9sum\xC3\xA9"), 0);
    EXPECT_LT(platformtext::localizedStandardCompare("apple", "Banana"), 0);
    EXPECT_GT(platformtext::localizedStandardCompare("zebra", "Apple"), 0);
}

TEST(LocalizedStandardCompare, SortKeysOrderLikeTheComparison)
{
    const std::vector<std::string> texts = {"Track 10", "track 2",
                                            "Track 1",  "B",
                                            "a",        "\xC3\xA9t\xC3\xA9",
                                            "ete",      "\xE3\x81\x95\xE3\x81\x8F\xE3\x82\x89",
                                            "",         "44.1 kHz",
                                            "96.0 kHz", "192.0 kHz",
                                            "ABC",      "abc"};
    for (const auto& a : texts)
        for (const auto& b : texts) {
            const int byCompare = platformtext::localizedStandardCompare(a, b);
            const std::string ka = platformtext::localizedStandardSortKey(a);
            const std::string kb = platformtext::localizedStandardSortKey(b);
            const int byKey = ka < kb ? -1 : (kb < ka ? 1 : 0);
            EXPECT_EQ(byCompare, byKey) << a << " | " << b;
        }
}

TEST(StringTransform, UppercasesFully)
{
    EXPECT_EQ(platformtext::uppercaseString("stra\xC3\x9F"
                                            "e"),
              "STRASSE");
    EXPECT_EQ(platformtext::uppercaseString("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");
}

TEST(CharacterSet, ClassesAsThePlatformDefinesThem)
{
    using platformtext::CharacterSet;
    const CharacterSet whitespace = CharacterSet::whitespaceCharacterSet();
    EXPECT_TRUE(whitespace.characterIsMember(u' '));
    EXPECT_TRUE(whitespace.characterIsMember(u'\t'));
    EXPECT_TRUE(whitespace.characterIsMember(0x3000));
    EXPECT_FALSE(whitespace.characterIsMember(u'\n'));
    EXPECT_FALSE(whitespace.characterIsMember(u'x'));
    const CharacterSet punctuation = CharacterSet::punctuationCharacterSet();
    EXPECT_TRUE(punctuation.characterIsMember(u','));
    EXPECT_TRUE(punctuation.characterIsMember(0x3001)); // ideographic comma
    EXPECT_FALSE(punctuation.characterIsMember(u'$'));
    const CharacterSet symbols = CharacterSet::symbolCharacterSet();
    EXPECT_TRUE(symbols.characterIsMember(u'$'));
    EXPECT_TRUE(symbols.characterIsMember(0x266A)); // eighth note
    EXPECT_FALSE(symbols.characterIsMember(u'a'));
    EXPECT_FALSE(CharacterSet().characterIsMember(u'a'));
    EXPECT_TRUE(punctuation.unionWith(symbols).characterIsMember(u'$'));
}

} // namespace
