// The media-library album lists' data over the generated Music folder: the Albums page (sections by sort album
// title or title without article, genre and composer filters, the unnamed genre and composer meaning the songs
// without one) and the compilations list (loaded on appearance, its own tap and title); row texts, the album
// now-playing rule and the album tracks a tap opens.
#include "tests/app/browser/MediaBrowserTestSupport.h"

#include "app/browser/VRLiPodLibraryAlbumsData.h"
#include "tests/support/ParamName.h"

using namespace browsertest;
using namespace hosttest;

namespace
{

// Reads the list back through its sections and rows, as a table would. An Albums list is filled
// when constructed, so describe() edits must come before that or be followed by a change notice; a
// Compilations list stays empty until loaded. The helpers let tests name an album instead of
// relying on its position.
class VRLiPodLibraryAlbumsDataTest : public MediaSuite<VRLiPodLibraryAlbumsDataTest>
{
protected:
    static std::vector<std::string> titles(const VRLiPodLibraryAlbumsData& data)
    {
        std::vector<std::string> out;
        for (int64_t s = 0; s < data.numberOfSections(); ++s)
            for (int64_t r = 0; r < data.numberOfRows(s); ++r)
                out.push_back(data.rowAt(s, r)->albumTitle);
        return out;
    }
    // Flattens the albums into their songs, so a test sees which songs a filter left inside an
    // album and not just which albums remain. A song without a title counts as an empty string.
    static std::vector<std::string> songTitles(const VRLiPodLibraryAlbumsData& data)
    {
        std::vector<std::string> out;
        for (int64_t s = 0; s < data.numberOfSections(); ++s)
            for (int64_t r = 0; r < data.numberOfRows(s); ++r)
                for (const auto& item : data.retrieveAlbum(s, r)->items())
                    out.push_back(item->title().value_or(""));
        // Sorting by bytes makes the result independent of the sections: "(" comes before digits,
        // digits before letters, and the full-width "Ａ" after all ASCII. Expected lists must be
        // written in that order.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Returns the first match, or {-1, -1} when no row has the title, so callers must name an
    // album the library holds before dereferencing its row.
    static std::pair<int64_t, int64_t> find(const VRLiPodLibraryAlbumsData& data, const std::string& title)
    {
        for (int64_t s = 0; s < data.numberOfSections(); ++s)
            for (int64_t r = 0; r < data.numberOfRows(s); ++r)
                if (data.rowAt(s, r)->albumTitle == title)
                    return {s, r};
        return {-1, -1};
    }
};

TEST_F(VRLiPodLibraryAlbumsDataTest, AlbumsAreFiledBySortTitleOrTitleWithoutArticle)
{
    const VRLiPodLibraryAlbumsData data(VRLiPodLibraryAlbumsData::Kind::Albums, englishHeads());
    EXPECT_EQ(data.sectionIndexTitles(), (std::vector<std::string>{"B", "H", "S", "#"}));
    EXPECT_EQ(data.rowAt(2, 0)->albumTitle, "Sticky");
    EXPECT_EQ(data.rowAt(2, 1)->albumTitle, "The Suites") << "the article is removed; the query's order is kept";
    EXPECT_EQ(data.rowAt(3, 0)->albumTitle, "Unknown Album") << "songs without an album go under #";
    EXPECT_EQ(data.retrieveAlbum(4, 0), nullptr);
    EXPECT_EQ(data.retrieveAlbum(0, 1), nullptr);
}

TEST_F(VRLiPodLibraryAlbumsDataTest, RowTextsShowTitleAlbumArtistSongsAndMinutes)
{
    const VRLiPodLibraryAlbumsData data(VRLiPodLibraryAlbumsData::Kind::Albums, englishHeads());
    const auto [s, r] = find(data, "Sticky");
    EXPECT_EQ(data.rowAt(s, r)->albumArtist, "The Rolling Band");
    // Sticky's tracks last 30 s and 59.4 s; the 89.4 s total is 1.49 minutes and shows as 1.
    EXPECT_EQ(data.rowAt(s, r)->description, "2 songs, 1 min");
    const auto [hs, hr] = find(data, "Hits Vol");
    EXPECT_EQ(data.rowAt(hs, hr)->albumArtist, "Various Artists");
    EXPECT_EQ(data.rowAt(hs, hr)->description, "2 songs");
}

struct FilterCase {
    std::string name;
    // std::nullopt means the filter is not set at all, while an empty string sets it to the
    // unnamed value, which selects songs without a genre.
    std::optional<std::string> genre;
    std::optional<std::string> composer;
    std::vector<std::string> songs; // sorted titles of the shown albums' songs
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FilterCase; without it a failing case would be printed as raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface adds only the parameter, since the fixture already brings the GoogleTest base
// class; TestWithParam would add that base a second time.
class AlbumFilterTest : public VRLiPodLibraryAlbumsDataTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(AlbumFilterTest, FiltersKeepTheMatchingSongsOfEachAlbum)
{
    VRLiPodLibraryAlbumsData data(VRLiPodLibraryAlbumsData::Kind::Albums, englishHeads());
    // Setters run only for values that are present, so a case with one filter leaves the other as
    // constructed; with two, a song must satisfy both.
    if (GetParam().genre)
        data.setGenreFiltered(GetParam().genre);
    if (GetParam().composer)
        data.setComposerFiltered(GetParam().composer);
    EXPECT_EQ(songTitles(data), GetParam().songs);
}

// Jazz alone keeps "9 to 5" and "kind of blue"; adding the composer Miles Ahead drops "9 to 5",
// which has no composer. Polka matches nothing and must leave an empty list rather than the
// unfiltered one.
INSTANTIATE_TEST_SUITE_P(Filters, AlbumFilterTest,
                         ::testing::Values(FilterCase{"Jazz", "Jazz", std::nullopt, {"9 to 5", "kind of blue"}},
                                           FilterCase{"Pop", "Pop", std::nullopt, {"Alpha", "Beta"}},
                                           FilterCase{"NoSuchGenre", "Polka", std::nullopt, {}},
                                           FilterCase{"UnnamedGenre", "", std::nullopt, {"untagged"}},
                                           FilterCase{"Jagger", std::nullopt, "Jagger", {"(Live) Bitch", "Angie"}},
                                           FilterCase{"UnnamedComposer",
                                                      std::nullopt,
                                                      "",
                                                      {"9 to 5", "Alpha", "Beta", "untagged", "Ａbove"}},
                                           FilterCase{"GenreAndComposer", "Jazz", "Miles Ahead", {"kind of blue"}}),
                         testsupport::byName);

TEST_F(VRLiPodLibraryAlbumsDataTest, TapQueriesTheAlbumUnderTheFiltersAndTitlesItWithTheAlbumArtist)
{
    // Splits Sticky over two genres: one track becomes Blues and Angie stays Rock, so a genre
    // filter can keep just part of the album.
    describe([](MediaItemRecord& r) {
        if (r.title == "(Live) Bitch")
            r.genre = "Blues";
    });
    VRLiPodLibraryAlbumsData data(VRLiPodLibraryAlbumsData::Kind::Albums, englishHeads());
    data.setGenreFiltered(std::string("Rock"));
    ASSERT_EQ(titles(data), std::vector<std::string>{"Sticky"});
    const auto opened = data.selectTableByIndex(0, 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->title, "The Rolling Band");
    ASSERT_EQ(opened->numberOfSections(), 1);
    // One row instead of Sticky's two shows that the tap carried the genre filter into the track
    // query.
    EXPECT_EQ(opened->numberOfRows(0), 1);
    EXPECT_EQ(opened->rowAt(0, 0)->title, "Angie");
    EXPECT_EQ(data.selectTableByIndex(1, 0), nullptr);
}

TEST_F(VRLiPodLibraryAlbumsDataTest, CompilationsLoadOnAppearanceAndOpenTheRowsAlbumTitledWithItsTitle)
{
    VRLiPodLibraryAlbumsData data(VRLiPodLibraryAlbumsData::Kind::Compilations, englishHeads());
    EXPECT_EQ(data.numberOfSections(), 0) << "nothing until the first appearance";
    data.loadAlbums();
    EXPECT_EQ(data.sectionIndexTitles(), std::vector<std::string>{"H"});
    EXPECT_EQ(data.rowAt(0, 0)->albumArtist, "Various Artists");
    const auto opened = data.selectTableByIndex(0, 0);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->title, "Hits Vol");
    ASSERT_EQ(opened->albums().size(), 1u);
    EXPECT_EQ(opened->albums()[0], data.retrieveAlbum(0, 0)) << "the row's album as the list holds it";
    data.dropData();
    EXPECT_EQ(data.numberOfSections(), 0);
    EXPECT_TRUE(data.sectionIndexTitles().empty());
}

// The answer has three states: true for the playing album, false for another row or a failed
// condition, and no value for a missing row. Each later step changes one condition of an otherwise
// marked row, so a false result has one cause.
TEST_F(VRLiPodLibraryAlbumsDataTest, AlbumRowIsMarkedOnlyForASongStartedFromAnAlbumList)
{
    const VRLiPodLibraryAlbumsData data(VRLiPodLibraryAlbumsData::Kind::Albums, englishHeads());
    const auto [s, r] = find(data, "Hits Vol");
    const auto [ss, sr] = find(data, "Sticky");
    VRLMediaList::NowPlaying now;
    now.current = VRLMediaList::songEntry(itemTitled("Beta"), VRLSongListTypeAlbum).songInfo();
    now.status = VRLPlayerStatus::Play;
    EXPECT_EQ(data.isNowPlaying(s, r, now), std::optional<bool>(true));
    EXPECT_EQ(data.isNowPlaying(ss, sr, now), std::optional<bool>(false));
    EXPECT_EQ(data.isNowPlaying(9, 0, now), std::nullopt);
    now.status = VRLPlayerStatus::Pause;
    EXPECT_EQ(data.isNowPlaying(s, r, now), std::optional<bool>(false));
    now.status = VRLPlayerStatus::Play;
    now.current.playlistInfo.songListType = VRLSongListTypeSongs;
    EXPECT_EQ(data.isNowPlaying(s, r, now), std::optional<bool>(false)) << "started from the songs list";
    now.current.playlistInfo.songListType = VRLSongListTypeAlbum;
    now.current.isiPodLibrary = false;
    EXPECT_EQ(data.isNowPlaying(s, r, now), std::optional<bool>(false));
}

TEST_F(VRLiPodLibraryAlbumsDataTest, AlbumRowIsMarkedWhileTheHostPlaysATrackStartedFromItsAlbum)
{
    VRLHost& host = rig.up();
    const VRLiPodLibraryAlbumsData data(VRLiPodLibraryAlbumsData::Kind::Albums, englishHeads());
    const auto [s, r] = find(data, "Sticky");
    const auto opened = data.selectTableByIndex(s, r);
    // The tap hands over the song list but doesn't start playback, so the mark stays off until the
    // status is Play.
    ASSERT_EQ(opened->selectTableByIndexPath(0, 0).action, VRLMediaList::TapResult::Action::Imported);
    EXPECT_EQ(data.isNowPlaying(s, r, VRLMediaList::NowPlaying::of(&host)), std::optional<bool>(false)) << "paused";
    host.setPlayerStatus(VRLPlayerStatus::Play);
    // The requested status may take effect later, so events are pumped until the host reports it;
    // checking at once could still see the paused state.
    ASSERT_TRUE(pumpUntil([&] { return host.getPlayerStatus() == VRLPlayerStatus::Play; }));
    EXPECT_EQ(data.isNowPlaying(s, r, VRLMediaList::NowPlaying::of(&host)), std::optional<bool>(true));
    host.setPlayerStatus(VRLPlayerStatus::Stop);
}

TEST_F(VRLiPodLibraryAlbumsDataTest, LibraryChangeReloadsTheAlbumsShownOrNot)
{
    VRLiPodLibraryAlbumsData data(VRLiPodLibraryAlbumsData::Kind::Albums, englishHeads());
    // Marks the tracks of Blue Notes as cloud items, which takes the album and its section B out
    // of the list on the next load.
    describe([](MediaItemRecord& r) { r.cloudItem = r.albumTitle == "Blue Notes"; });
    EXPECT_EQ(data.sectionIndexTitles().front(), "B") << "until the change is told";
    data.libraryDidChange(false);
    EXPECT_EQ(data.sectionIndexTitles(), (std::vector<std::string>{"H", "S", "#"})) << "no table yet";
    // An edit that changes nothing brings the original records back, since each describe() call
    // replaces the earlier one.
    describe([](MediaItemRecord&) {});
    data.libraryDidChange(true);
    EXPECT_EQ(data.sectionIndexTitles(), (std::vector<std::string>{"B", "H", "S", "#"}));
}

TEST_F(VRLiPodLibraryAlbumsDataTest, LibraryChangeReloadsTheCompilationsOnlyWhileShown)
{
    VRLiPodLibraryAlbumsData data(VRLiPodLibraryAlbumsData::Kind::Compilations, englishHeads());
    data.libraryDidChange(false);
    EXPECT_EQ(data.numberOfSections(), 0) << "a compilations list holds nothing while it is not shown";
    data.libraryDidChange(true);
    EXPECT_EQ(data.sectionIndexTitles(), std::vector<std::string>{"H"});
}

TEST_F(VRLiPodLibraryAlbumsDataTest, SortAlbumTitleIsUsedAsItStands)
{
    // Sticky moves to R under its lower-case sort title, while S survives because The Suites is
    // still filed there.
    describe([](MediaItemRecord& r) {
        if (r.albumTitle == "Sticky")
            r.sortAlbumTitle = "rolling";
    });
    const VRLiPodLibraryAlbumsData data(VRLiPodLibraryAlbumsData::Kind::Albums, englishHeads());
    EXPECT_EQ(data.sectionIndexTitles(), (std::vector<std::string>{"B", "H", "R", "S", "#"}));
}

} // namespace
