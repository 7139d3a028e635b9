// The lists file a key by its beginning only; that must give the head the whole key gives.
#include "app/browser/VRLHiResSongsData.h"

#include "tests/app/browser/HiResBrowserFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

// Checks that the song data, asked for the section of a key, names the same head as the list rules
// that read the key whole. Keys are strung together from articles, brackets, symbols, digits, kana
// in several widths and combining marks, then a few fixed edge cases follow. The parameter turns
// the kana heads on or off.
class VRLHiResSectionOfKeyTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(VRLHiResSectionOfKeyTest, TheBeginningOfAKeyGivesTheHeadOfTheWholeKey)
{
    browsertest::MemoryLibrary empty;
    const VRLHiResSongsData songs(empty, GetParam(), nullptr);
    const VRLListSections whole(GetParam());
    static const char* pieces[] = {"The ", "(",         ")",      "!",  "“",  "”",  "♪",           "★",  "-",
                                   " ",    "1984",      "Ｓｕｎ", "ｶﾞ", "ﾊﾟ", "カ", "が",          "ゃ", "ー",
                                   "Élan", "e\xCC\x81", "𝄞",      "😀",  "Ж",  "a",  "Z",           "…",  "#",
                                   "・",   "〜",        "。",     "ｰ",  "ﾞ",  "ﾟ",  "\xEF\xBC\x81"};
    // The fixed seed gives the same 4000 keys on each run, so a failing key can be met again.
    std::mt19937 random(5);
    for (int i = 0; i < 4000; ++i) {
        std::string key;
        const int parts = 1 + static_cast<int>(random() % 8);
        for (int p = 0; p < parts; ++p)
            key += pieces[random() % std::size(pieces)];
        ASSERT_EQ(whole.sectionTitles()[songs.sectionOfKey(key)], whole.sectionTitles()[whole.sectionOfKey(key)])
            << key;
    }
    // Mostly keys the loop above cannot build: it joins one to eight pieces, so it makes no empty
    // key and no run of twelve brackets before a kana.
    for (const std::string key : {"", "!!!", "((((((((((((ｶﾞ", "((((((((((((ｶﾞｰ", "★★★★★★★★★★B"})
        EXPECT_EQ(songs.sectionOfKey(key), whole.sectionOfKey(key)) << key;
}

INSTANTIATE_TEST_SUITE_P(Heads, VRLHiResSectionOfKeyTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithKana") : std::string("LettersOnly");
                         });

} // namespace
