// The list data of the hi-res browser against a generated library: how each list files, sorts, counts and
// describes its records, what its rows show and what a tap asks for.
#include "app/browser/VRLHiResAlbumTracksData.h"
#include "app/browser/VRLHiResAlbumsData.h"
#include "app/browser/VRLHiResArtistsData.h"
#include "app/browser/VRLHiResCompilationsData.h"
#include "app/browser/VRLHiResComposersData.h"
#include "app/browser/VRLHiResFormatsData.h"
#include "app/browser/VRLHiResGenresData.h"
#include "app/browser/VRLHiResSampleRatesData.h"
#include "app/browser/VRLHiResSongsData.h"

#include "tests/app/browser/HiResBrowserFixture.h"

#include "platform/text/StringCompare.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using Layout = std::vector<std::pair<std::string, std::vector<std::string>>>;

/// The heads and the row texts of a sectioned list.
template <typename Data, typename Text> Layout layoutOf(const Data& data, Text text)
{
    Layout layout;
    for (int64_t s = 0; s < data.numberOfSections(); ++s) {
        std::vector<std::string> rows;
        for (int64_t r = 0; r < data.numberOfRows(s); ++r)
            rows.push_back(text(s, r));
        layout.emplace_back(data.sectionIndexTitles()[static_cast<size_t>(s)], rows);
    }
    return layout;
}

class VRLHiResListsDataTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sandbox = new testsupport::XdgSandbox();
        browsertest::writeCatalogue(sandbox->documents());
        library = new browsertest::Library();
        library->scan();
    }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
        delete sandbox;
        sandbox = nullptr;
    }
    static HighResolutionSongLibrary& lib() { return library->get(); }

    static inline testsupport::XdgSandbox* sandbox = nullptr;
    static inline browsertest::Library* library = nullptr;
};

// ---- Songs ----

struct ListCase {
    const char* name;
    bool kana;
    Layout expected;
};

class VRLHiResSongsLayoutTest : public VRLHiResListsDataTest, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P(VRLHiResSongsLayoutTest, FilesBySortTitleWithoutArticleAndSortsByTitle)
{
    VRLHiResSongsData songs(lib(), GetParam().kana, nullptr);
    const Layout layout = layoutOf(songs, [&](int64_t s, int64_t r) { return songs.retrieveSong(s, r)->title(); });
    EXPECT_EQ(layout, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Languages, VRLHiResSongsLayoutTest,
                         ::testing::Values(ListCase{"English",
                                                    false,
                                                    {{"B", {"bach air", "The Blue Train"}},
                                                     {"C", {"Come Together"}},
                                                     {"D", {"Drift"}},
                                                     {"E", {"Echo"}},
                                                     {"H", {"Half", "High", "Hit One", "Hit Three", "Hit Two"}},
                                                     {"L", {"(Live) Lights"}},
                                                     {"M", {"Mid"}},
                                                     {"S", {"Short", "Something Else"}},
                                                     {"Z", {"Apple", "Zoo"}},
                                                     {"#", {"!!!", "1999", "かえる"}}}},
                                           ListCase{"JapaneseFirst",
                                                    true,
                                                    {{"か", {"かえる"}},
                                                     {"B", {"bach air", "The Blue Train"}},
                                                     {"C", {"Come Together"}},
                                                     {"D", {"Drift"}},
                                                     {"E", {"Echo"}},
                                                     {"H", {"Half", "High", "Hit One", "Hit Three", "Hit Two"}},
                                                     {"L", {"(Live) Lights"}},
                                                     {"M", {"Mid"}},
                                                     {"S", {"Short", "Something Else"}},
                                                     {"Z", {"Apple", "Zoo"}},
                                                     {"#", {"!!!", "1999"}}}}),
                         testsupport::byName);

TEST_F(VRLHiResListsDataTest, SongsCountEverySongFiledIncludingPunctuationOnlyTitles)
{
    VRLHiResSongsData songs(lib(), false, nullptr);
    EXPECT_EQ(songs.numOfSongs(), 19);
    EXPECT_EQ(songs.footerText(), "19 Songs");
    int64_t rows = 0;
    for (int64_t s = 0; s < songs.numberOfSections(); ++s)
        rows += songs.numberOfRows(s);
    EXPECT_EQ(rows, 19) << "the count is the number of rows";
}

TEST_F(VRLHiResListsDataTest, SongsFilteredByFormatListOnlyThatFormat)
{
    VRLHiResSongsData songs(lib(), false, nullptr);
    songs.setFormatFiltered(std::string("WAV"));
    EXPECT_EQ(songs.numOfSongs(), 6);
    EXPECT_EQ(songs.footerText(), "6 Songs");
    songs.setFormatFiltered(std::string("wav"));
    EXPECT_EQ(songs.numOfSongs(), 0) << "format texts compare exactly";
    EXPECT_EQ(songs.footerText(), "No Songs");
    EXPECT_EQ(songs.numberOfSections(), 0);
    EXPECT_TRUE(songs.sectionIndexTitles().empty());
}

struct PathCase {
    const char* name;
    int64_t section;
    int64_t row;
};

class VRLHiResOutOfRangeTest : public VRLHiResListsDataTest, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P(VRLHiResOutOfRangeTest, EveryListYieldsNothingOutsideItsData)
{
    const auto [name, s, r] = GetParam();
    VRLHiResSongsData songs(lib(), false, nullptr);
    EXPECT_EQ(songs.retrieveSong(s, r), nullptr);
    EXPECT_FALSE(songs.isDeletableSong(s, r));
    EXPECT_FALSE(songs.deleteSong(s, r));
    EXPECT_FALSE(songs.isCurrentSong(s, r));
    EXPECT_FALSE(songs.selectTableByIndex(s, r));
    VRLHiResAlbumsData albums(lib(), false, nullptr);
    EXPECT_EQ(albums.retrieveAlbumByNSIndexPath(s, r), nullptr);
    EXPECT_FALSE(albums.isDeletableAlbum(s, r));
    EXPECT_FALSE(albums.deleteAlbum(s, r));
    EXPECT_FALSE(albums.selectTableByIndex(s, r).has_value());
    VRLHiResArtistsData artists(lib(), false);
    EXPECT_EQ(artists.retrieveAlbumArtistByNSIndexPath(s, r), "");
    EXPECT_EQ(artists.descriptionOf(s, r), "");
    EXPECT_FALSE(artists.selectTableByIndex(s, r).has_value());
    VRLHiResFormatsData formats(lib());
    formats.loadData();
    EXPECT_FALSE(formats.retrieveFormatName(s, r).has_value());
    EXPECT_EQ(formats.retrieveFormatDescription(s, r), "");
    VRLHiResGenresData genres(lib(), false);
    genres.loadData();
    EXPECT_FALSE(genres.retrieveGenreName(s, r).has_value());
    VRLHiResSampleRatesData rates(lib());
    rates.loadData();
    EXPECT_FALSE(rates.retrieveSampleRateString(s, r).has_value());
    VRLHiResComposersData composers(lib(), false);
    composers.loadData();
    EXPECT_FALSE(composers.retrieveComposerName(s, r).has_value());
    VRLHiResCompilationsData compilations(lib(), false, nullptr);
    compilations.loadData();
    EXPECT_EQ(compilations.retrieveAlbumByNSIndexPath(s, r), nullptr);
    EXPECT_FALSE(compilations.deleteAlbum(s, r));
    if (r == 0) { // the section itself is outside the data
        EXPECT_EQ(songs.heightForHeader(s), 0.0);
        EXPECT_FALSE(songs.titleForHeader(s).has_value());
        EXPECT_EQ(songs.numberOfRows(s), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, VRLHiResOutOfRangeTest,
                         ::testing::Values(PathCase{"NegativeSection", -1, 0}, PathCase{"NegativeRow", 0, -1},
                                           PathCase{"SectionPastEnd", 40, 0}, PathCase{"RowPastEnd", 0, 1000}),
                         testsupport::byName);

// ---- Albums ----

TEST_F(VRLHiResListsDataTest, AlbumsFileBySortTitleOrTitleWithoutArticleInLibraryOrder)
{
    VRLHiResAlbumsData albums(lib(), false, nullptr);
    const Layout layout = layoutOf(albums, [&](int64_t s, int64_t r) {
        return albums.retrieveAlbumByNSIndexPath(s, r)->representativeSong()->validatedAlbumTitle();
    });
    const Layout expected = {{"A", {"Abbey Road", "Air"}},
                             {"B", {"Blue Train"}},
                             {"E", {"Early"}},
                             {"H", {"Hits", "The Hits"}},
                             {"L", {"Live"}},
                             {"P", {"Plain", "Plain", "Plain"}}, // untagged: filed by the folder's name they show
                             {"Z", {"zebra songs", "The Zoo"}},
                             {"#", {"!!!", "1999", "かえる", "はなうた"}}};
    EXPECT_EQ(layout, expected);
}

struct AlbumKeyCase {
    const char* name;
    std::string albumTitle, sortAlbumTitle, filePath;
    std::string key;
};

void PrintTo(const AlbumKeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLHiResAlbumKeyTest : public ::testing::TestWithParam<AlbumKeyCase>
{
};

// An album is filed by the title its row shows: the album tag, or for an album without one the name of its
// folder, which the row shows in its place (two albums shown as "DSD Reference" file under one letter).
TEST_P(VRLHiResAlbumKeyTest, FilesByTheTitleTheRowShows)
{
    const AlbumKeyCase& c = GetParam();
    auto song = std::make_shared<SongProperty>();
    song->setAlbumTitle(c.albumTitle);
    song->setSortAlbumTitle(c.sortAlbumTitle);
    song->setFilePath(c.filePath);
    AlbumProperty album;
    album.setSongs({song});
    EXPECT_EQ(VRLHiResAlbumsData::keyOfAlbum(album), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Albums, VRLHiResAlbumKeyTest,
    ::testing::Values(AlbumKeyCase{"TaggedTitle", "DSD Reference", "", "Tagged/01.dsf", "DSD REFERENCE"},
                      AlbumKeyCase{"TaggedTitleWithoutArticle", "The Zoo", "", "Zoo/01.dsf", "ZOO"},
                      AlbumKeyCase{"SortTitleAsStored", "Zoo", "apple", "Zoo/01.dsf", "apple"},
                      AlbumKeyCase{"UntaggedByFolder", "", "", "DSD Reference/01.dff", "DSD REFERENCE"},
                      AlbumKeyCase{"UntaggedByInnerFolder", "", "", "Music/Demo/01.flac", "DEMO"},
                      AlbumKeyCase{"UntaggedFolderWithoutArticle", "", "", "The Live Set/01.wav", "LIVE SET"}),
    testsupport::byName);

struct GenreCase {
    const char* name;
    std::string genre;
    std::vector<std::string> albums;
};

class VRLHiResAlbumsGenreTest : public VRLHiResListsDataTest, public ::testing::WithParamInterface<GenreCase>
{
};

TEST_P(VRLHiResAlbumsGenreTest, GenreFilterKeepsAlbumsWithSongsOfThatGenreExactly)
{
    VRLHiResAlbumsData albums(lib(), false, nullptr);
    albums.setGenreFiltered(GetParam().genre);
    std::vector<std::string> titles;
    for (int64_t s = 0; s < albums.numberOfSections(); ++s)
        for (int64_t r = 0; r < albums.numberOfRows(s); ++r)
            titles.push_back(*albums.retrieveAlbumByNSIndexPath(s, r)->albumTitle());
    EXPECT_EQ(titles, GetParam().albums);
}

INSTANTIATE_TEST_SUITE_P(Genres, VRLHiResAlbumsGenreTest,
                         ::testing::Values(GenreCase{"Jazz", "Jazz", {"Blue Train"}},
                                           GenreCase{"LowerCaseRock", "rock", {"Air"}},
                                           GenreCase{"UpperCaseRock", "Rock", {"zebra songs"}},
                                           GenreCase{"Unknown", "Polka", {}}),
                         testsupport::byName);

TEST_F(VRLHiResListsDataTest, AlbumDescriptionCountsSongsAndRoundsMinutes)
{
    VRLHiResAlbumsData albums(lib(), false, nullptr);
    bool found = false;
    for (int64_t s = 0; s < albums.numberOfSections(); ++s)
        for (int64_t r = 0; r < albums.numberOfRows(s); ++r) {
            const AlbumProperty* album = albums.retrieveAlbumByNSIndexPath(s, r);
            if (album->songs().size() == 4) { // the 8 kHz tones: 20 + 20 + 29 + 30 s = 99 s, 1.65 min
                EXPECT_EQ(VRLHiResAlbumsData::createDescString(album->songs()), "4 songs, 2 min");
                found = true;
            }
            if (album->albumTitle() == "Blue Train") {
                EXPECT_EQ(VRLHiResAlbumsData::createDescString(album->songs()), "1 song");
            }
        }
    EXPECT_TRUE(found);
}

TEST_F(VRLHiResListsDataTest, AlbumTapOpensItsSongsTitledWithTheAlbumTitle)
{
    VRLHiResAlbumsData albums(lib(), false, nullptr);
    const auto request = albums.selectTableByIndex(0, 1); // "A": Air
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->screen, VRLHiResPushRequest::Screen::ArtistsAlbums);
    EXPECT_EQ(request->title, "Air");
    ASSERT_EQ(request->albums.size(), 1u);
    ASSERT_EQ(request->albums[0].size(), 1u);
    EXPECT_EQ(request->albums[0][0]->title(), "bach air");
}

// ---- Artists ----

TEST_F(VRLHiResListsDataTest, ArtistsShowFoldedTextsFiledBySortAlbumArtist)
{
    VRLHiResArtistsData artists(lib(), false);
    const Layout layout = layoutOf(artists, [&](int64_t s, int64_t r) { return artists.retrieveRowText(s, r); });
    const Layout expected = {{"A", {"ANOTHER"}},
                             {"B", {"BACH, JOHANN SEBASTIAN", "BEATLES", "BEATLES"}},
                             {"C", {"CHOIR"}},
                             {"D", {"DAVIS, MILES"}},
                             {"J", {"JOHN COLTRANE"}},
                             {"U", {"UNKNOWN ARTIST"}},
                             {"V", {"VARIOUS"}},
                             {"Z", {"ZAPPA"}},
                             {"#", {"!!!", "1999 BAND", "やまだ"}}};
    EXPECT_EQ(layout, expected);
}

TEST_F(VRLHiResListsDataTest, ArtistsWithAKanaSortTextFileUnderItsRowWhenJapaneseComesFirst)
{
    VRLHiResArtistsData artists(lib(), true);
    ASSERT_GE(artists.numberOfSections(), 1);
    EXPECT_EQ(artists.sectionIndexTitles().front(), "や");
    EXPECT_EQ(artists.retrieveAlbumArtistByNSIndexPath(0, 0), "やまだ");
}

TEST_F(VRLHiResListsDataTest, TwoAlbumArtistsThatFoldAlikeEachOpenTheirOwnAlbums)
{
    VRLHiResArtistsData artists(lib(), false);
    const int64_t b = 1;
    ASSERT_EQ(artists.sectionIndexTitles()[b], "B");
    EXPECT_EQ(artists.retrieveAlbumArtistByNSIndexPath(b, 1), "The Beatles");
    EXPECT_EQ(artists.retrieveAlbumArtistByNSIndexPath(b, 2), "Beatles");
    const auto first = artists.selectTableByIndex(b, 1);
    const auto second = artists.selectTableByIndex(b, 2);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(first->title, "The Beatles");
    EXPECT_EQ(second->title, "Beatles");
    ASSERT_EQ(first->albums.size(), 1u);
    ASSERT_EQ(second->albums.size(), 1u);
    EXPECT_EQ(first->albums[0][0]->albumTitle(), "Abbey Road");
    EXPECT_EQ(second->albums[0][0]->albumTitle(), "Early");
}

struct ArtistDescCase {
    const char* name;
    std::string albumArtist;
    std::string description;
};

class VRLHiResArtistDescriptionTest : public VRLHiResListsDataTest, public ::testing::WithParamInterface<ArtistDescCase>
{
};

TEST_P(VRLHiResArtistDescriptionTest, CountsAlbumsAndSongsOfTheArtist)
{
    VRLHiResArtistsData artists(lib(), false);
    bool found = false;
    for (int64_t s = 0; s < artists.numberOfSections(); ++s)
        for (int64_t r = 0; r < artists.numberOfRows(s); ++r)
            if (artists.retrieveAlbumArtistByNSIndexPath(s, r) == GetParam().albumArtist) {
                EXPECT_EQ(artists.descriptionOf(s, r), GetParam().description);
                found = true;
            }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Artists, VRLHiResArtistDescriptionTest,
                         ::testing::Values(ArtistDescCase{"OneAlbumOneSong", "Beatles", "1 album, 1 song"},
                                           ArtistDescCase{"SurnameGivenTwoAlbums", "Davis, Miles", "2 albums, 2 songs"},
                                           ArtistDescCase{"UntaggedFiles", "Unknown Artist", "3 albums, 6 songs"}),
                         testsupport::byName);

TEST_F(VRLHiResListsDataTest, ArtistTapOpensAlbumsByTitleWithoutArticleWhenYearsAreEqual)
{
    VRLHiResArtistsData artists(lib(), false);
    const auto request = artists.selectTableByIndex(3, 0); // "D": Davis, Miles
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->title, "Davis, Miles");
    ASSERT_EQ(request->albums.size(), 2u);
    EXPECT_EQ(request->albums[0][0]->albumTitle(), "zebra songs");
    EXPECT_EQ(request->albums[1][0]->albumTitle(), "The Zoo");
}

// ---- Formats ----

TEST_F(VRLHiResListsDataTest, FormatsFileByFirstLetterOnlyAndDescribeTheirSongs)
{
    for (const bool japanese : {false, true}) {
        (void)japanese;
        VRLHiResFormatsData formats(lib());
        EXPECT_EQ(formats.sectionTitles().size(), 27u) << "letters and # only, whatever the language";
        EXPECT_FALSE(formats.isLoaded());
        formats.loadData();
        const Layout layout =
            layoutOf(formats, [&](int64_t s, int64_t r) { return *formats.retrieveFormatName(s, r); });
        EXPECT_EQ(layout, (Layout{{"D", {"DSF"}}, {"W", {"WAV"}}}));
        EXPECT_EQ(formats.retrieveFormatDescription(0, 0), "13 songs");
        EXPECT_EQ(formats.retrieveFormatDescription(1, 0), "6 songs, 2 min");
        formats.dropAll();
        EXPECT_FALSE(formats.isLoaded());
        EXPECT_EQ(formats.numberOfSections(), 0);
        EXPECT_FALSE(formats.retrieveFormatName(0, 0).has_value());
    }
}

struct FormatSectionCase {
    const char* name;
    std::string format;
    std::string head;
};

class VRLHiResFormatSectionTest : public ::testing::TestWithParam<FormatSectionCase>
{
};

TEST_P(VRLHiResFormatSectionTest, FilesByThePlainPrefixOfTheUpperCasedText)
{
    const VRLListSections sections(false);
    const size_t index = VRLHiResFormatsData::sectionOfName(sections.sectionTitles(), GetParam().format);
    EXPECT_EQ(sections.sectionTitles()[index], GetParam().head);
}

INSTANTIATE_TEST_SUITE_P(Formats, VRLHiResFormatSectionTest,
                         ::testing::Values(FormatSectionCase{"Wav", "WAV", "W"}, FormatSectionCase{"Aiff", "AIFF", "A"},
                                           FormatSectionCase{"LowerCase", "mp3", "M"},
                                           FormatSectionCase{"Digit", "3GP", "#"},
                                           FormatSectionCase{"LeadingParenthesis", "(FLAC)", "#"},
                                           FormatSectionCase{"Kana", "かな", "#"}),
                         testsupport::byName);

TEST_F(VRLHiResListsDataTest, FormatTapOpensEveryAlbumOfTheFormatInOneTotalOrder)
{
    VRLHiResFormatsData formats(lib());
    formats.loadData();
    const auto request = formats.selectTableByIndex(0, 0); // DSF
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->screen, VRLHiResPushRequest::Screen::FormatsAlbums);
    EXPECT_EQ(request->title, "DSF");
    std::vector<std::string> titles;
    for (const SongArray& album : request->albums)
        titles.push_back(album.front()->validatedAlbumTitle() + "/" + album.front()->validatedAlbumArtist());
    const std::vector<std::string> expected = {"!!!/!!!",
                                               "1999/1999 Band",
                                               "Abbey Road/The Beatles",
                                               "Air/Bach, Johann Sebastian",
                                               "Blue Train/John Coltrane",
                                               "Early/Beatles",
                                               "Hits/Another",
                                               "The Hits/The Various",
                                               "Live/Zappa",
                                               "zebra songs/Davis, Miles",
                                               "The Zoo/Davis, Miles",
                                               "かえる/やまだ",
                                               "はなうた/Choir"};
    EXPECT_EQ(titles, expected);
}

// ---- Genres ----

class VRLHiResGenresLayoutTest : public VRLHiResListsDataTest, public ::testing::WithParamInterface<ListCase>
{
};

TEST_P(VRLHiResGenresLayoutTest, FilesUpperCasedNamesWithoutPunctuationAndKeepsCaseVariantsApart)
{
    VRLHiResGenresData genres(lib(), GetParam().kana);
    EXPECT_EQ(genres.numberOfSections(), 0) << "nothing until the screen appears";
    genres.loadData();
    const Layout layout = layoutOf(genres, [&](int64_t s, int64_t r) { return *genres.retrieveGenreName(s, r); });
    // The two spellings of one genre are two rows, in the order of the platform's comparison; when that finds
    // them equal, either order is right.
    Layout expected = GetParam().expected;
    Layout actual = layout;
    for (Layout* side : {&expected, &actual})
        for (auto& [head, rows] : *side)
            if (head == "R" && rows.size() == 2) {
                const int order = platformtext::localizedStandardCompare(rows[0], rows[1]);
                if ((side == &expected && order > 0) || (order == 0 && rows[0] > rows[1]))
                    std::swap(rows[0], rows[1]);
            }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(layout.size(), GetParam().expected.size());
}

INSTANTIATE_TEST_SUITE_P(Languages, VRLHiResGenresLayoutTest,
                         ::testing::Values(ListCase{"English",
                                                    false,
                                                    {{"A", {"Ambient"}},
                                                     {"B", {"*Blues", "Brief"}},
                                                     {"H", {"Half"}},
                                                     {"J", {"Jazz"}},
                                                     {"R", {"rock", "Rock"}},
                                                     {"#", {"ジャズ"}}}},
                                           ListCase{"JapaneseFirst",
                                                    true,
                                                    {{"さ", {"ジャズ"}},
                                                     {"A", {"Ambient"}},
                                                     {"B", {"*Blues", "Brief"}},
                                                     {"H", {"Half"}},
                                                     {"J", {"Jazz"}},
                                                     {"R", {"rock", "Rock"}}}}),
                         testsupport::byName);

struct DescCase {
    const char* name;
    std::string row;
    std::string description;
};

class VRLHiResGenreDescriptionTest : public VRLHiResListsDataTest, public ::testing::WithParamInterface<DescCase>
{
};

TEST_P(VRLHiResGenreDescriptionTest, CountsSongsAndRoundsMinutesHalfAwayFromZero)
{
    VRLHiResGenresData genres(lib(), false);
    genres.loadData();
    bool found = false;
    for (int64_t s = 0; s < genres.numberOfSections(); ++s)
        for (int64_t r = 0; r < genres.numberOfRows(s); ++r)
            if (genres.retrieveGenreName(s, r) == GetParam().row) {
                EXPECT_EQ(genres.retrieveGenreDescription(s, r), GetParam().description);
                found = true;
            }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Genres, VRLHiResGenreDescriptionTest,
                         ::testing::Values(DescCase{"TwoSongsOf20s", "Ambient", "2 songs, 1 min"},
                                           DescCase{"OneSongOf29s", "Brief", "1 song"},
                                           DescCase{"OneSongOf30s", "Half", "1 song, 1 min"},
                                           DescCase{"OneShortSong", "Jazz", "1 song"}),
                         testsupport::byName);

TEST_F(VRLHiResListsDataTest, GenreTapOpensTheAlbumsOfThatGenre)
{
    VRLHiResGenresData genres(lib(), false);
    genres.loadData();
    const auto request = genres.selectTableByIndex(3, 0);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->screen, VRLHiResPushRequest::Screen::GenreAlbums);
    EXPECT_EQ(request->genre, "Jazz");
    EXPECT_EQ(request->title, "Jazz");
}

// ---- Compilations ----

TEST_F(VRLHiResListsDataTest, CompilationsSortEqualTitlesByAlbumArtistWithoutArticle)
{
    for (const bool kana : {false, true}) {
        VRLHiResCompilationsData compilations(lib(), kana, nullptr);
        compilations.loadData();
        const Layout layout = layoutOf(compilations, [&](int64_t s, int64_t r) {
            return *compilations.retrieveAlbumByNSIndexPath(s, r)->albumTitle();
        });
        if (kana) {
            EXPECT_EQ(layout, (Layout{{"は", {"はなうた"}}, {"H", {"Hits", "The Hits"}}}));
        } else {
            EXPECT_EQ(layout, (Layout{{"H", {"Hits", "The Hits"}}, {"#", {"はなうた"}}}));
        }
        EXPECT_EQ(compilations.createDescString(0, 0), "1 song");
    }
}

TEST_F(VRLHiResListsDataTest, CompilationTapOpensTheAlbum)
{
    VRLHiResCompilationsData compilations(lib(), false, nullptr);
    compilations.loadData();
    const auto request = compilations.selectTableByIndex(0, 1);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->title, "The Hits");
    ASSERT_EQ(request->albums.size(), 1u);
    EXPECT_EQ(request->albums[0][0]->title(), "Hit One");
}

// ---- Sample rates ----

TEST_F(VRLHiResListsDataTest, SampleRatesListHighestFirstInOneBlockWithoutHeaders)
{
    VRLHiResSampleRatesData rates(lib());
    rates.loadData();
    ASSERT_EQ(rates.numberOfSections(), 27) << "the empty letter sections stay";
    for (int64_t s = 0; s < 26; ++s)
        EXPECT_EQ(rates.numberOfRows(s), 0);
    std::vector<std::string> keys;
    for (int64_t r = 0; r < rates.numberOfRows(26); ++r)
        keys.push_back(*rates.retrieveSampleRateString(26, r));
    EXPECT_EQ(keys, (std::vector<std::string>{"2822400", "96000", "44100", "8000"}));
    EXPECT_EQ(rates.heightForHeader(26), 0.0);
    EXPECT_FALSE(rates.titleForHeader(26).has_value());
    EXPECT_EQ(rates.retrieveSampleRateDescription(26, 0), "13 songs");
    EXPECT_EQ(rates.retrieveSampleRateDescription(26, 3), "4 songs, 2 min");
    EXPECT_EQ(VRLHiResSampleRatesData::rateText("2822400"), "2.8 MHz");
    EXPECT_EQ(VRLHiResSampleRatesData::rateText("44100"), "44.1 kHz");
    EXPECT_EQ(VRLHiResSampleRatesData::rateText("192000"), "192.0 kHz");
}

TEST_F(VRLHiResListsDataTest, SampleRateTapOpensTheAlbumsAtThatRateTitledWithTheRate)
{
    VRLHiResSampleRatesData rates(lib());
    rates.loadData();
    const auto request = rates.selectTableByIndex(26, 1); // 96000
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->screen, VRLHiResPushRequest::Screen::FormatsAlbums);
    EXPECT_EQ(request->title, "96.0 kHz");
    ASSERT_EQ(request->albums.size(), 1u);
    EXPECT_EQ(request->albums[0][0]->title(), "High");
}

// ---- Composers ----

TEST_F(VRLHiResListsDataTest, ComposersFileBySortTextAndSortByName)
{
    for (const bool kana : {false, true}) {
        VRLHiResComposersData composers(lib(), kana);
        composers.loadData();
        const Layout layout =
            layoutOf(composers, [&](int64_t s, int64_t r) { return *composers.retrieveComposerName(s, r); });
        if (kana) {
            EXPECT_EQ(layout, (Layout{{"や", {"やまだ"}}, {"B", {"bach, j.", "Bach, Johann Sebastian"}}}));
        } else {
            EXPECT_EQ(layout, (Layout{{"B", {"bach, j.", "Bach, Johann Sebastian"}}, {"#", {"やまだ"}}}));
        }
    }
}

TEST_F(VRLHiResListsDataTest, ComposerTapOpensTheComposersSongsAsAlbums)
{
    VRLHiResComposersData composers(lib(), false);
    composers.loadData();
    EXPECT_EQ(composers.retrieveComposerDescription(0, 1), "1 song");
    const auto request = composers.selectTableByIndex(0, 1);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->screen, VRLHiResPushRequest::Screen::ArtistsAlbums);
    EXPECT_EQ(request->title, "Bach, Johann Sebastian");
    ASSERT_EQ(request->albums.size(), 1u);
    EXPECT_EQ(request->albums[0][0]->title(), "bach air");
    composers.dropAll();
    EXPECT_EQ(composers.numberOfSections(), 0);
    EXPECT_EQ(composers.fetchAlbumsByComposer("Bach, Johann Sebastian").size(), 1u);
    EXPECT_TRUE(composers.fetchAlbumsByComposer("BACH, JOHANN SEBASTIAN").empty()) << "names compare exactly";
}

// ---- Album tracks ----

TEST_F(VRLHiResListsDataTest, AlbumTracksHeaderAndRowTextsPerVariant)
{
    VRLHiResFormatsData formats(lib());
    formats.loadData();
    const auto request = formats.selectTableByIndex(1, 0); // WAV
    ASSERT_TRUE(request.has_value());
    const std::vector<SongArray>& albums = request->albums;
    size_t four = albums.size();
    for (size_t i = 0; i < albums.size(); ++i)
        if (albums[i].size() == 4)
            four = i;
    ASSERT_LT(four, albums.size());
    for (const auto variant : {VRLHiResAlbumTracksData::Variant::Artists, VRLHiResAlbumTracksData::Variant::Formats}) {
        VRLHiResAlbumTracksData tracks(lib(), nullptr, variant, albums);
        const auto header = tracks.headerTexts(static_cast<int64_t>(four));
        EXPECT_TRUE(header.hasAlbum);
        EXPECT_EQ(header.albumTitle, "Plain") << "the folder stands for the missing album title";
        EXPECT_EQ(header.albumArtist.has_value(), variant == VRLHiResAlbumTracksData::Variant::Formats);
        if (header.albumArtist) {
            EXPECT_EQ(*header.albumArtist, "Unknown Artist");
        }
        EXPECT_EQ(header.songCountAndMinutes, "4 songs, 2 min");
        EXPECT_FALSE(header.year.has_value());
        EXPECT_EQ(tracks.heightForHeader(0), 96.0);
        EXPECT_FALSE(tracks.headerTexts(-1).hasAlbum);
        EXPECT_FALSE(tracks.headerTexts(99).hasAlbum);
        std::vector<std::string> durations;
        for (int64_t r = 0; r < tracks.numberOfRows(static_cast<int64_t>(four)); ++r) {
            const auto row = tracks.rowTexts(static_cast<int64_t>(four), r);
            ASSERT_TRUE(row.has_value());
            EXPECT_EQ(row->trackNumber, "");
            EXPECT_EQ(row->format, "WAV");
            durations.push_back(row->title + " " + row->duration);
        }
        std::sort(durations.begin(), durations.end());
        EXPECT_EQ(durations, (std::vector<std::string>{"Drift 0:20", "Echo 0:20", "Half 0:30", "Short 0:29"}));
        EXPECT_FALSE(tracks.rowTexts(static_cast<int64_t>(four), 4).has_value());
    }
}

// ---- Orders beyond what the tags reach ----

SongPropertyPtr makeSong(const std::string& title, const std::string& album, const std::string& albumArtist,
                         int64_t year = 0)
{
    auto song = std::make_shared<SongProperty>();
    song->setTitle(title);
    song->setAlbumTitle(album);
    song->setAlbumArtist(albumArtist);
    song->setYear(year);
    song->setFilePath("Memory/" + title + ".wav");
    return song;
}

AlbumPropertyPtr makeAlbum(const SongArray& songs)
{
    auto album = std::make_shared<AlbumProperty>();
    album->setSongs(songs);
    album->setAlbumTitle(songs.front()->validatedAlbumTitle());
    album->setAlbumArtist(songs.front()->validatedAlbumArtist());
    return album;
}

TEST(VRLHiResArtistsOrderTest, AlbumsOpenOldestFirstWithoutYearBeforeAll)
{
    browsertest::MemoryLibrary memory;
    const SongArray songs = {makeSong("a", "Late", "Artist", 1999), makeSong("b", "Early", "Artist", 1987),
                             makeSong("c", "Undated", "Artist", 0), makeSong("d", "The Also 1987", "Artist", 1987)};
    memory.songs = songs;
    for (const SongPropertyPtr& song : songs)
        memory.albums.push_back(makeAlbum({song}));
    VRLHiResArtistsData artists(memory, false);
    const auto request = artists.selectTableByIndex(0, 0);
    ASSERT_TRUE(request.has_value());
    std::vector<std::string> order;
    for (const SongArray& album : request->albums)
        order.push_back(album.front()->albumTitle());
    EXPECT_EQ(order, (std::vector<std::string>{"Undated", "The Also 1987", "Early", "Late"}));
}

TEST(VRLHiResFormatsOrderTest, AlbumOrderIsTheSameForEveryInputOrder)
{
    // "The X" and "X" differ as texts but not without their article: the order must still be one total order.
    const SongArray firsts = {makeSong("1", "The X", "C"), makeSong("2", "X", "B"), makeSong("3", "The X", "A"),
                              makeSong("4", "X", ""),      makeSong("5", "", "A"),  makeSong("6", "Another", "Z")};
    std::vector<size_t> index = {0, 1, 2, 3, 4, 5};
    std::vector<std::string> reference;
    do {
        std::vector<SongArray> albums;
        for (size_t i : index)
            albums.push_back({firsts[i]});
        VRLHiResFormatsData::sortAlbums(albums);
        std::vector<std::string> titles;
        for (const SongArray& album : albums)
            titles.push_back(album.front()->title());
        if (reference.empty())
            reference = titles;
        ASSERT_EQ(titles, reference);
    } while (std::next_permutation(index.begin(), index.end()));
    EXPECT_EQ(reference, (std::vector<std::string>{"6", "3", "2", "1", "4", "5"}))
        << "titled first; same title: with an album artist first, then by album artist";
}

TEST(VRLHiResComposersOrderTest, SongsOfAnAlbumByDiscThenTrackAndAlbumsByTitleWithoutArticle)
{
    browsertest::MemoryLibrary memory;
    auto song = [](const std::string& title, const std::string& album, int64_t disc, int64_t track) {
        SongPropertyPtr s = makeSong(title, album, "Artist");
        s->setComposer("Composer");
        s->setDiscNumber(disc);
        s->setTrackNumber(track);
        return s;
    };
    memory.songs = {song("d2t1", "The Zeta", 2, 1), song("d1t2", "The Zeta", 1, 2), song("d1t1", "The Zeta", 1, 1),
                    song("alpha", "Alpha", 0, 0)};
    VRLHiResComposersData composers(memory, false);
    const std::vector<SongArray> albums = composers.fetchAlbumsByComposer("Composer");
    ASSERT_EQ(albums.size(), 2u);
    EXPECT_EQ(albums[0][0]->title(), "alpha");
    ASSERT_EQ(albums[1].size(), 3u);
    EXPECT_EQ(albums[1][0]->title(), "d1t1");
    EXPECT_EQ(albums[1][1]->title(), "d1t2");
    EXPECT_EQ(albums[1][2]->title(), "d2t1");
}

} // namespace

namespace
{

TEST(VRLHiResAlbumTracksRowTest, DurationsCountTotalHoursAndTrackNumbersBelowOneShowNothing)
{
    browsertest::MemoryLibrary memory;
    auto song = [](double seconds, int64_t track) {
        auto s = std::make_shared<SongProperty>();
        s->setTitle("t");
        s->setPlaybackDuration(seconds);
        s->setTrackNumber(track);
        s->setFormat("DSF");
        return s;
    };
    memory.songs = {song(90000.0, 7), song(59.2, 0), song(3599.5, -1), song(0.0, 12)};
    VRLHiResAlbumTracksData tracks(memory, nullptr, VRLHiResAlbumTracksData::Variant::Artists, {memory.songs});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"7", "25:00:00"}, {"", "1:00"}, {"", "1:00:00"}, {"12", "0:00"}};
    for (int64_t r = 0; r < 4; ++r) {
        const auto row = tracks.rowTexts(0, r);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(std::make_pair(row->trackNumber, row->duration), expected[static_cast<size_t>(r)]) << r;
    }
    EXPECT_EQ(tracks.headerTexts(0).songCountAndMinutes, "4 songs, 1561 min") << "93658.7 s";
}

} // namespace

namespace
{

TEST(VRLHiResArtistsFoldTest, RowsSortWithoutASecondArticleAndBlankArtistsHaveNoRow)
{
    browsertest::MemoryLibrary memory;
    for (const std::string artist : {"The A Team", "Azure", "Abba", "   ", "the zombies"})
        memory.songs.push_back(makeSong(artist + " song", artist + " album", artist));
    VRLHiResArtistsData artists(memory, false);
    const Layout layout = layoutOf(artists, [&](int64_t s, int64_t r) { return artists.retrieveRowText(s, r); });
    EXPECT_EQ(layout, (Layout{{"A", {"ABBA", "AZURE", "A TEAM"}}, {"Z", {"ZOMBIES"}}}));
    EXPECT_EQ(artists.retrieveAlbumArtistByNSIndexPath(0, 2), "The A Team");
    EXPECT_EQ(artists.retrieveAlbumArtistByNSIndexPath(1, 0), "the zombies");
}

} // namespace
