// The media-library genres and composers data over the generated Music folder: sections by upper-cased genre or
// composer sort name, row texts, the artwork of the most played song, loading on appearance, and the albums a
// tap opens (for the unnamed genre or composer, the albums of the songs without one).
#include "tests/app/browser/MediaBrowserTestSupport.h"

#include "app/browser/VRLiPodLibraryCategoriesData.h"
#include "tests/support/ParamName.h"

using namespace browsertest;
using namespace hosttest;

namespace
{

using Kind = VRLiPodLibraryCategoriesData::Kind;

class VRLiPodLibraryCategoriesDataTest : public MediaSuite<VRLiPodLibraryCategoriesDataTest>
{
protected:
    static std::pair<int64_t, int64_t> find(const VRLiPodLibraryCategoriesData& data, const std::string& name)
    {
        for (int64_t s = 0; s < data.numberOfSections(); ++s)
            for (int64_t r = 0; r < data.numberOfRows(s); ++r)
                if (data.rowAt(s, r)->name == name)
                    return {s, r};
        return {-1, -1};
    }
    static std::vector<std::string> songTitles(const VRLiPodLibraryAlbumsData& data)
    {
        std::vector<std::string> out;
        for (int64_t s = 0; s < data.numberOfSections(); ++s)
            for (int64_t r = 0; r < data.numberOfRows(s); ++r)
                for (const auto& item : data.retrieveAlbum(s, r)->items())
                    out.push_back(item->title().value_or(""));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(VRLiPodLibraryCategoriesDataTest, GenresAreFiledByUpperCasedNameAndLoadedOnAppearance)
{
    VRLiPodLibraryCategoriesData data(Kind::Genres, englishHeads());
    EXPECT_EQ(data.numberOfSections(), 0);
    data.reload();
    EXPECT_EQ(data.sectionIndexTitles(), (std::vector<std::string>{"C", "J", "P", "R", "#"}));
    EXPECT_EQ(data.numberOfRows(4), 2) << "80s and the songs without a genre";
    const auto [s, r] = find(data, "Rock");
    EXPECT_EQ(data.rowAt(s, r)->description, "2 songs, 1 min");
    const auto [ps, pr] = find(data, "Pop");
    EXPECT_EQ(data.rowAt(ps, pr)->description, "2 songs");
    EXPECT_GE(find(data, "").first, 0);
    data.dropData();
    EXPECT_EQ(data.numberOfSections(), 0);
    EXPECT_EQ(data.retrieveMediaItemCollection(0, 0), nullptr);
}

TEST_F(VRLiPodLibraryCategoriesDataTest, ComposersAreFiledBySortNameElseUpperCasedNameWithoutArticleTrimming)
{
    VRLiPodLibraryCategoriesData data(Kind::Composers, englishHeads());
    data.reload();
    EXPECT_EQ(data.sectionIndexTitles(), (std::vector<std::string>{"B", "J", "M", "T", "#"}));
    EXPECT_EQ(data.rowAt(0, 0)->name, "Johann Sebastian Bach");
    EXPECT_EQ(data.rowAt(3, 0)->name, "The Who");
    EXPECT_EQ(data.rowAt(1, 0)->description, "2 songs, 1 min");
}

struct PlayCase {
    std::string name;
    uint64_t angie, live; // play counts of the two Rock songs (Angie lies first)
    std::string artworkSong;
};

void PrintTo(const PlayCase& c, std::ostream* os)
{
    *os << c.name;
}

class MostPlayedTest : public VRLiPodLibraryCategoriesDataTest, public ::testing::WithParamInterface<PlayCase>
{
};

TEST_P(MostPlayedTest, RowArtworkComesFromTheMostPlayedSongTheLaterOnATie)
{
    describe([](MediaItemRecord& r) {
        if (r.title == "Angie")
            r.playCount = GetParam().angie;
        if (r.title == "(Live) Bitch")
            r.playCount = GetParam().live;
    });
    VRLiPodLibraryCategoriesData data(Kind::Genres, englishHeads());
    data.reload();
    const auto [s, r] = find(data, "Rock");
    EXPECT_EQ(data.rowAt(s, r)->artworkItem->title(), GetParam().artworkSong);
}

INSTANTIATE_TEST_SUITE_P(Counts, MostPlayedTest,
                         ::testing::Values(PlayCase{"FirstMorePlayed", 9, 5, "Angie"},
                                           PlayCase{"Tie", 9, 9, "(Live) Bitch"},
                                           PlayCase{"NeverPlayed", 0, 0, "(Live) Bitch"}),
                         testsupport::byName);

TEST_F(VRLiPodLibraryCategoriesDataTest, GenreWithFourSongsTakesTheLaterOfTheTwoMostPlayed)
{
    describe([](MediaItemRecord& r) {
        if (r.albumTitle == "Sticky" || r.albumTitle == "Blue Notes")
            r.genre = "Rock";
        const std::map<std::string, uint64_t> plays = {{"Angie", 5}, {"(Live) Bitch", 9}, {"9 to 5", 9}};
        auto found = plays.find(r.title.value_or(""));
        r.playCount = found != plays.end() ? found->second : 2;
    });
    VRLiPodLibraryCategoriesData data(Kind::Genres, englishHeads());
    data.reload();
    const auto [s, r] = find(data, "Rock");
    const auto group = data.retrieveMediaItemCollection(s, r);
    ASSERT_EQ(group->count(), 4u);
    // The later of the two songs played 9 times, in the group's order.
    VRLMediaList::Item expected;
    for (const auto& item : group->items())
        if (item->playCount() == 9)
            expected = item;
    EXPECT_EQ(data.rowAt(s, r)->artworkItem, expected);
}

TEST_F(VRLiPodLibraryCategoriesDataTest, TapOpensTheAlbumsOfTheGenreTitledWithIt)
{
    VRLiPodLibraryCategoriesData data(Kind::Genres, englishHeads());
    data.reload();
    const auto [s, r] = find(data, "Jazz");
    EXPECT_EQ(data.titleForRow(s, r), "Jazz");
    const auto albums = data.selectTableByIndex(s, r);
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(albums->genreFiltered(), std::optional<std::string>("Jazz"));
    EXPECT_EQ(songTitles(*albums), (std::vector<std::string>{"9 to 5", "kind of blue"}));
    EXPECT_EQ(data.selectTableByIndex(9, 0), nullptr);
}

TEST_F(VRLiPodLibraryCategoriesDataTest, UnnamedGenreOpensTheAlbumsOfTheSongsWithoutAGenre)
{
    VRLiPodLibraryCategoriesData data(Kind::Genres, englishHeads());
    data.reload();
    const auto [s, r] = find(data, "");
    ASSERT_GE(s, 0);
    EXPECT_EQ(data.titleForRow(s, r), "");
    const auto albums = data.selectTableByIndex(s, r);
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(songTitles(*albums), std::vector<std::string>{"untagged"}) << "not every album";
}

TEST_F(VRLiPodLibraryCategoriesDataTest, ComposerTapsFilterByComposerAndTheUnnamedOneBySongsWithoutComposer)
{
    VRLiPodLibraryCategoriesData data(Kind::Composers, englishHeads());
    data.reload();
    const auto [s, r] = find(data, "Jagger");
    const auto jagger = data.selectTableByIndex(s, r);
    EXPECT_EQ(jagger->composerFiltered(), std::optional<std::string>("Jagger"));
    EXPECT_EQ(songTitles(*jagger), (std::vector<std::string>{"(Live) Bitch", "Angie"}));
    const auto [us, ur] = find(data, "");
    ASSERT_GE(us, 0);
    const auto unnamed = data.selectTableByIndex(us, ur);
    EXPECT_EQ(songTitles(*unnamed), (std::vector<std::string>{"9 to 5", "Alpha", "Beta", "untagged", "Ａbove"}));
}

// A compilation whose songs carry different genres: each genre counts its own songs and opens on just those,
// song by song, as composers do.
TEST_F(VRLiPodLibraryCategoriesDataTest, GenresOfAMixedCompilationOpenOnTheirOwnSongs)
{
    describe([](MediaItemRecord& r) {
        if (r.title == "Alpha")
            r.genre = "Dance";
    });
    VRLiPodLibraryCategoriesData data(Kind::Genres, englishHeads());
    data.reload();
    for (const auto& [genre, titles] :
         std::map<std::string, std::vector<std::string>>{{"Dance", {"Alpha"}}, {"Pop", {"Beta"}}}) {
        const auto [s, r] = find(data, genre);
        ASSERT_GE(s, 0) << genre;
        EXPECT_EQ(data.rowAt(s, r)->description, "1 song") << genre;
        const auto albums = data.selectTableByIndex(s, r);
        ASSERT_NE(albums, nullptr);
        EXPECT_EQ(songTitles(*albums), titles) << genre;
        ASSERT_EQ(albums->numberOfSections(), 1);
        EXPECT_EQ(albums->rowAt(0, 0)->description, "1 song") << genre;
    }
}

TEST_F(VRLiPodLibraryCategoriesDataTest, HiraganaGenreGoesUnderItsKanaRowWithJapaneseHeads)
{
    describe([](MediaItemRecord& r) {
        if (r.genre == "Jazz")
            r.genre = "じゃず";
    });
    VRLiPodLibraryCategoriesData japanese(Kind::Genres, japaneseHeads());
    japanese.reload();
    EXPECT_EQ(japanese.sectionIndexTitles().front(), "さ");
    VRLiPodLibraryCategoriesData english(Kind::Genres, englishHeads());
    english.reload();
    EXPECT_EQ(english.sectionIndexTitles(), (std::vector<std::string>{"C", "P", "R", "#"}));
}

} // namespace
