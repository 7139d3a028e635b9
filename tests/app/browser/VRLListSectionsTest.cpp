// Section heads of the list screens and the fixed texts of their rows and footers.
#include "app/browser/VRLListSections.h"
#include "app/browser/VRLListTexts.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct HeadCase {
    const char* label;
    std::string key;
    bool kana;
    std::string head;
};

void PrintTo(const HeadCase& c, std::ostream* os)
{
    *os << c.label << " \"" << c.key << "\"" << (c.kana ? " with kana heads" : "");
}

class VRLListSectionsHeadTest : public ::testing::TestWithParam<HeadCase>
{
};

TEST_P(VRLListSectionsHeadTest, FilesAKeyUnderItsHead)
{
    const VRLListSections sections(GetParam().kana);
    EXPECT_EQ(sections.sectionTitles()[sections.sectionOfKey(GetParam().key)], GetParam().head);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VRLListSectionsHeadTest,
    ::testing::Values(HeadCase{"Letter", "BLUE TRAIN", false, "B"}, HeadCase{"LowerCase", "blue", false, "B"},
                      HeadCase{"ParenthesesRemovedFirst", "(LIVE) SET", false, "L"},
                      HeadCase{"SymbolsRemovedFirst", "★☆STAR", false, "S"}, HeadCase{"Digit", "1984", false, "#"},
                      HeadCase{"Empty", "", false, "#"}, HeadCase{"OnlyPunctuationGoesUnderHash", "!?...", false, "#"},
                      HeadCase{"FullWidth", "ＢＬＵＥ", false, "B"}, HeadCase{"HiraganaWithKana", "かえる", true, "か"},
                      HeadCase{"HiraganaWithoutKana", "かえる", false, "#"},
                      HeadCase{"VoicedKanaToItsRow", "がっこう", true, "か"},
                      HeadCase{"KatakanaToItsRow", "サクラ", true, "さ"},
                      HeadCase{"HalfWidthKatakana", "ﾊﾅ", true, "は"}, HeadCase{"SmallYa", "ゃ", true, "や"},
                      HeadCase{"LatinWithKanaHeads", "ZEBRA", true, "Z"},
                      HeadCase{"OtherScript", "МОСКВА", false, "#"}),
    testsupport::byLabel);

TEST(VRLListSectionsTest, HeadsAreKanaRowsThenLettersThenHash)
{
    const VRLListSections english(false);
    ASSERT_EQ(english.sectionTitles().size(), 27u);
    EXPECT_EQ(english.sectionTitles().front(), "A");
    EXPECT_EQ(english.sectionTitles().back(), "#");
    const VRLListSections japanese(true);
    ASSERT_EQ(japanese.sectionTitles().size(), 37u);
    EXPECT_EQ(japanese.sectionTitles()[0], "あ");
    EXPECT_EQ(japanese.sectionTitles()[9], "わ");
    EXPECT_EQ(japanese.sectionTitles()[10], "A");
}

TEST(VRLListSectionsTest, OnlyHeadsWithRecordsAreKeptAndSectionsSortStably)
{
    const VRLListSections sections(false);
    using Record = std::pair<std::string, int>; // key, source position
    const std::vector<Record> records = {{"MANGO", 0}, {"APPLE", 1}, {"MELON", 2}, {"AVOCADO", 3}, {"MANGO", 4}};
    const auto built = sections.build(
        records, [](const Record& r) { return r.first; },
        [](const Record& a, const Record& b) { return a.first < b.first; });
    EXPECT_EQ(built.sectionIndexTitles, (std::vector<std::string>{"A", "M"}));
    EXPECT_EQ(built.count, 5);
    ASSERT_EQ(built.data.size(), 2u);
    EXPECT_EQ(built.data[0], (std::vector<Record>{{"APPLE", 1}, {"AVOCADO", 3}}));
    EXPECT_EQ(built.data[1], (std::vector<Record>{{"MANGO", 0}, {"MANGO", 4}, {"MELON", 2}}))
        << "equal records keep the source order";
    EXPECT_EQ(built.at(1, 2)->second, 2);
    EXPECT_EQ(built.at(2, 0), nullptr);
    EXPECT_EQ(built.at(0, 2), nullptr);

    const auto unsorted = sections.build(
        records, [](const Record& r) { return r.first; }, nullptr);
    EXPECT_EQ(unsorted.data[1], (std::vector<Record>{{"MANGO", 0}, {"MELON", 2}, {"MANGO", 4}}))
        << "without a sort the source order stays";

    const auto none = sections.build(
        std::vector<Record>{}, [](const Record& r) { return r.first; }, nullptr);
    EXPECT_TRUE(none.sectionIndexTitles.empty());
    EXPECT_EQ(none.count, 0);
}

TEST(VRLListTextsTest, CountsAndMinutes)
{
    using namespace VRLListTexts;
    EXPECT_EQ(songCountAndMinutes(12, 47 * 60), "12 songs, 47 min");
    EXPECT_EQ(songCountAndMinutes(3, 89.4), "3 songs, 1 min");
    EXPECT_EQ(songCountAndMinutes(12, 2970), "12 songs, 50 min") << "49.5 rounds away from zero";
    EXPECT_EQ(songCountAndMinutes(1, 20), "1 song");
    EXPECT_EQ(songCountAndMinutes(2, 29), "2 songs") << "29 s is no minute";
    EXPECT_EQ(songCountAndMinutes(2, 30), "2 songs, 1 min");
    EXPECT_EQ(songCountAndMinutes(0, 0), "0 song") << "the singular below 2";
    EXPECT_EQ(songCountAndMinutes(1, std::nan("")), "1 song");
    EXPECT_EQ(songCountAndMinutes(1, -100), "1 song");
    EXPECT_EQ(albumsAndSongs(1, 12), "1 album, 12 songs");
    EXPECT_EQ(albumsAndSongs(3, 27), "3 albums, 27 songs");
    EXPECT_EQ(albumsAndSongs(0, 1), "0 album, 1 song");
    EXPECT_EQ(songCountFooter(0), "No Songs");
    EXPECT_EQ(songCountFooter(1), "1 Song");
    EXPECT_EQ(songCountFooter(2), "2 Songs");
}

TEST(VRLListTextsTest, DurationsCountTotalHoursAndTrackNumbersFromOne)
{
    using namespace VRLListTexts;
    const std::vector<std::pair<double, std::string>> cases = {{0, "0:00"},
                                                               {0.2, "0:01"},
                                                               {59.2, "1:00"},
                                                               {3599, "59:59"},
                                                               {3600, "1:00:00"},
                                                               {3 * 3600 + 62, "3:01:02"},
                                                               {25 * 3600, "25:00:00"},
                                                               {-5, "0:00"},
                                                               {std::numeric_limits<double>::quiet_NaN(), "0:00"},
                                                               {std::numeric_limits<double>::infinity(), "0:00"},
                                                               {1e300, "1000000:00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(interval2String(seconds), text) << seconds;
    EXPECT_EQ(trackNumber2String(7), "7");
    EXPECT_EQ(trackNumber2String(0), "");
    EXPECT_EQ(trackNumber2String(-3), "");
}

} // namespace
