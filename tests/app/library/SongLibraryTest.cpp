#include "app/library/SongLibrary.h"
#include "app/library/VRLSongIdentifier.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

namespace
{

// A library over fixed lists, overriding only the selections, so the inherited single-result lookups run
// over them as they do for every library.
class ListLibrary : public SongLibrary
{
public:
    SongArray songs;
    AlbumArray albums;

    SongArray querySongs(const SongQuery& query) override
    {
        SongArray found;
        for (const auto& song : songs)
            if (query.predicate(*song))
                found.push_back(song);
        return found;
    }
    AlbumArray queryAlbums(const AlbumQuery& query) override
    {
        AlbumArray found;
        for (const auto& album : albums)
            if (query.predicate(*album))
                found.push_back(album);
        return found;
    }
};

SongPropertyPtr song(const std::string& path, uint64_t id)
{
    auto s = std::make_shared<SongProperty>();
    s->setFilePath(path);
    s->setIdentifier(id);
    return s;
}

AlbumPropertyPtr album(uint64_t id, const std::string& artist, bool compilation, const std::string& format,
                       uint64_t rate)
{
    auto a = std::make_shared<AlbumProperty>();
    a->setAlbumIdentifier(id);
    a->setAlbumArtist(artist);
    a->setCompilation(compilation);
    a->setFormat(format);
    a->setSampleRate(rate);
    return a;
}

// "Café" composed (U+00E9) and decomposed (e + U+0301).
const std::string kComposed = "Caf\xC3\xA9/01.flac";
const std::string kDecomposed = "Cafe\xCC\x81/01.flac";

class Catalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library.songs = {song("Jazz/Live/01.dsf", 1), song("Jazz/Live/02.dsf", 2), song("dup.wav", 3),
                         song("dup.wav", 4),          song(kComposed, 5),          song("Rock/a.flac", 6)};
        library.songs.push_back(std::make_shared<SongProperty>()); // no path at all
        library.albums = {album(10, "Miles", false, "DSF", 2822400), album(11, "Various Artists", true, "FLAC", 44100),
                          album(12, "Miles", false, "FLAC", 88200), album(13, "Bj\xC3\xB6rk", false, "WAV", 44100)};
    }
    ListLibrary library;
};

struct SongCase {
    const char* name;
    std::function<SongQuery()> query;
    std::vector<uint64_t> expected;
};

class SongQueries : public Catalogue, public ::testing::WithParamInterface<SongCase>
{
};

TEST_P(SongQueries, SelectTheMatchingRecordsInOrder)
{
    std::vector<uint64_t> found;
    for (const auto& s : library.querySongs(GetParam().query()))
        found.push_back(s->identifier());
    EXPECT_EQ(found, GetParam().expected);
    const SongPropertyPtr one = library.queryOneSong(GetParam().query());
    if (GetParam().expected.size() == 1) {
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->identifier(), GetParam().expected[0]);
    } else {
        EXPECT_EQ(one, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Predicates, SongQueries,
    ::testing::Values(
        SongCase{"ByIdentifier", [] { return SongQuery::initWithIdentifier(2); }, {2}},
        SongCase{"ByUnknownIdentifier", [] { return SongQuery::initWithIdentifier(99); }, {}},
        SongCase{"ByPath", [] { return SongQuery::initWithFilePath("Jazz/Live/01.dsf"); }, {1}},
        SongCase{"PathHeldTwiceFindsNone", [] { return SongQuery::initWithFilePath("dup.wav"); }, {3, 4}},
        SongCase{"PathDifferingInCase", [] { return SongQuery::initWithFilePath("jazz/live/01.dsf"); }, {}},
        SongCase{"PathWithBlank", [] { return SongQuery::initWithFilePath("Jazz/Live/01.dsf "); }, {}},
        SongCase{"DecomposedMatchesComposed", [] { return SongQuery::initWithFilePath(kDecomposed); }, {5}},
        SongCase{"ComposedMatchesComposed", [] { return SongQuery::initWithFilePath(kComposed); }, {5}},
        SongCase{"EmptyPathMatchesNoAbsentPath", [] { return SongQuery::initWithFilePath(""); }, {}}),
    testsupport::byName);

struct AlbumCase {
    const char* name;
    std::function<AlbumQuery()> query;
    std::vector<uint64_t> expected;
};

class AlbumQueries : public Catalogue, public ::testing::WithParamInterface<AlbumCase>
{
};

TEST_P(AlbumQueries, SelectTheMatchingAlbums)
{
    std::vector<uint64_t> found;
    for (const auto& a : library.queryAlbums(GetParam().query()))
        found.push_back(a->albumIdentifier());
    EXPECT_EQ(found, GetParam().expected);
    const AlbumPropertyPtr one = library.queryOneAlbum(GetParam().query());
    EXPECT_EQ(one != nullptr, GetParam().expected.size() == 1);
}

INSTANTIATE_TEST_SUITE_P(
    Predicates, AlbumQueries,
    ::testing::Values(
        AlbumCase{"ByIdentifier", [] { return AlbumQuery::initWithAlbumIdentifier(12); }, {12}},
        AlbumCase{"ByAlbumArtist", [] { return AlbumQuery::initWithAlbumArtist("Miles"); }, {10, 12}},
        AlbumCase{"AlbumArtistIsCaseSensitive", [] { return AlbumQuery::initWithAlbumArtist("miles"); }, {}},
        AlbumCase{"AlbumArtistDecomposed", [] { return AlbumQuery::initWithAlbumArtist("Bjo\xCC\x88rk"); }, {13}},
        AlbumCase{"NotCompilation", [] { return AlbumQuery::initWithCompilation(false); }, {10, 12, 13}},
        AlbumCase{"Compilation", [] { return AlbumQuery::initWithCompilation(true); }, {11}},
        AlbumCase{"ByFormat", [] { return AlbumQuery::initWithFormat("FLAC"); }, {11, 12}},
        AlbumCase{"FormatIsCaseSensitive", [] { return AlbumQuery::initWithFormat("flac"); }, {}},
        AlbumCase{"Rate44100", [] { return AlbumQuery::initWithSampleRate(44100); }, {11, 13}},
        AlbumCase{"Rate88200", [] { return AlbumQuery::initWithSampleRate(88200); }, {12}}),
    testsupport::byName);

TEST(SongLibrary, BaseAnswersNothing)
{
    SongLibrary library;
    EXPECT_EQ(library.category(), 0);
    EXPECT_EQ(library.songNumber(), 0u);
    EXPECT_EQ(library.albumNumber(), 0u);
    EXPECT_EQ(library.artistNumber(), 0u);
    EXPECT_TRUE(library.allSongs().empty());
    EXPECT_TRUE(library.allAlbums().empty());
    EXPECT_TRUE(library.allArtists().empty());
    EXPECT_TRUE(library.querySongs(SongQuery::initWithIdentifier(1)).empty());
    EXPECT_TRUE(library.queryAlbums(AlbumQuery::initWithCompilation(false)).empty());
    EXPECT_EQ(library.queryOneSong(SongQuery::initWithIdentifier(1)), nullptr);
    EXPECT_EQ(library.queryOneAlbum(AlbumQuery::initWithCompilation(false)), nullptr);
    EXPECT_FALSE(library.existSong(1));
    EXPECT_FALSE(library.deleteSong(1));
    EXPECT_FALSE(library.isDeletableSong(1));
    EXPECT_FALSE(library.existAlbum(1));
    EXPECT_FALSE(library.deleteAlbum(1));
    EXPECT_FALSE(library.isDeletableAlbum(1));
    EXPECT_TRUE(library.retrieveSongArtwork(1, {100, 100}).isNull());
}

TEST(SongQuery, KeepsItsValueAndCanBeReplaced)
{
    SongQuery query = SongQuery::initWithIdentifier(5);
    SongProperty s;
    s.setIdentifier(5);
    EXPECT_TRUE(query.predicate(s));
    query.setQuery([](const SongProperty&) { return false; });
    EXPECT_FALSE(query.predicate(s));
}

TEST(VRLSongIdentifier, DefaultIsTheEmptyIdentifierAndCopiesCompareEqual)
{
    const VRLSongIdentifier empty;
    EXPECT_TRUE(empty.isEmpty);
    EXPECT_FALSE(empty.isiPodLibrary);
    EXPECT_EQ(empty.songID, 0u);
    EXPECT_EQ(empty.filePath, "");
    EXPECT_TRUE(empty.playlistInfo.isEmpty);
    EXPECT_EQ(empty.playlistInfo.songListType, 0);
    EXPECT_EQ(empty.playlistInfo.playlistPlayOrder, 0u);
    EXPECT_EQ(empty.playlistInfo.playlistID, 0u);

    VRLSongIdentifier id;
    id.isEmpty = false;
    id.songID = 77;
    id.filePath = "A/b.dsf";
    id.playlistInfo = {false, VRLSongListTypeAlbum, 0, 0};
    const VRLSongIdentifier copy = id;
    EXPECT_EQ(copy, id);
    EXPECT_NE(copy, empty);
}

} // namespace
