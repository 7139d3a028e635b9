#include "app/library/SongProperty.h"
#include "app/library/AlbumProperty.h"
#include "app/library/ArtistProperty.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

namespace
{

TEST(SongProperty, NewRecordReadsEmptyTextsAndAbsentOptionalTexts)
{
    const SongProperty song;
    EXPECT_EQ(song.title(), "");
    EXPECT_EQ(song.sortTitle(), "");
    EXPECT_EQ(song.artist(), "");
    EXPECT_EQ(song.sortArtist(), "");
    EXPECT_EQ(song.albumTitle(), "");
    EXPECT_EQ(song.sortAlbumTitle(), "");
    EXPECT_EQ(song.albumArtist(), "");
    EXPECT_EQ(song.sortAlbumArtist(), "");
    EXPECT_EQ(song.genre(), "");
    EXPECT_EQ(song.composer(), "");
    EXPECT_EQ(song.format(), "");
    EXPECT_FALSE(song.filePath().has_value());
    EXPECT_FALSE(song.artworkPath().has_value());
    EXPECT_FALSE(song.sortComposer().has_value());
    EXPECT_EQ(song.albumIdentifier(), 0u);
    EXPECT_EQ(song.artistIdentifier(), 0u);
    EXPECT_EQ(song.category(), 0);
    EXPECT_EQ(song.discNumber(), 0);
    EXPECT_EQ(song.trackNumber(), 0);
    EXPECT_EQ(song.year(), 0);
    EXPECT_EQ(song.sampleRate(), 0u);
    EXPECT_EQ(song.playbackDuration(), 0.0);
    EXPECT_FALSE(song.compilation());
    EXPECT_FALSE(song.isLossless());
}

TEST(SongProperty, IdentifierIsDrawnAtCreationAndStable)
{
    SongProperty song;
    const uint64_t first = song.identifier();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(song.identifier(), first);
    song.setIdentifier(0);
    EXPECT_NE(song.identifier(), 0u);
    EXPECT_NE(song.identifier(), first);
    song.setIdentifier(42);
    EXPECT_EQ(song.identifier(), 42u);
}

TEST(SongProperty, UniqueIdentifiersDifferAndAreNeverZero)
{
    std::set<uint64_t> seen;
    for (int i = 0; i < 20000; ++i) {
        const uint64_t id = SongProperty::uniqueID();
        ASSERT_NE(id, 0u);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 20000u);
}

struct AlbumTitleCase {
    const char* name;
    std::string albumTitle;
    std::optional<std::string> filePath;
    std::string expected;
};

class ValidatedAlbumTitle : public ::testing::TestWithParam<AlbumTitleCase>
{
};

TEST_P(ValidatedAlbumTitle, FallsBackToFolderThenUnknown)
{
    SongProperty song;
    song.setAlbumTitle(GetParam().albumTitle);
    song.setFilePath(GetParam().filePath);
    EXPECT_EQ(song.validatedAlbumTitle(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValidatedAlbumTitle,
                         ::testing::Values(AlbumTitleCase{"TitleWins", "Kind of Blue", std::string("Jazz/Live/01.dsf"),
                                                          "Kind of Blue"},
                                           AlbumTitleCase{"FolderOfFile", "", std::string("Jazz/Live/01.dsf"), "Live"},
                                           AlbumTitleCase{"OneFolder", "", std::string("Live/01.dsf"), "Live"},
                                           AlbumTitleCase{"TopLevelFile", "", std::string("01.dsf"), "Unknown Album"},
                                           AlbumTitleCase{"NoPath", "", std::nullopt, "Unknown Album"},
                                           AlbumTitleCase{"EmptyPath", "", std::string(""), "Unknown Album"}),
                         testsupport::byName);

struct AlbumArtistCase {
    const char* name;
    std::string albumArtist;
    std::string artist;
    bool compilation;
    std::string expectedAlbumArtist;
    std::string expectedArtist;
};

class ValidatedArtists : public ::testing::TestWithParam<AlbumArtistCase>
{
};

TEST_P(ValidatedArtists, FallBackAsDesigned)
{
    SongProperty song;
    song.setAlbumArtist(GetParam().albumArtist);
    song.setArtist(GetParam().artist);
    song.setCompilation(GetParam().compilation);
    EXPECT_EQ(song.validatedAlbumArtist(), GetParam().expectedAlbumArtist);
    EXPECT_EQ(song.validatedArtist(), GetParam().expectedArtist);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValidatedArtists,
    ::testing::Values(AlbumArtistCase{"AlbumArtistWins", "Band", "Singer", true, "Band", "Singer"},
                      AlbumArtistCase{"CompilationWithout", "", "Singer", true, "Various Artists", "Singer"},
                      AlbumArtistCase{"TrackArtist", "", "Singer", false, "Singer", "Singer"},
                      AlbumArtistCase{"Nothing", "", "", false, "Unknown Artist", "Unknown Artist"}),
    testsupport::byName);

/// LC_ALL set for one test (the strings follow it at each look-up), put back afterwards.
class ScopedLanguage
{
public:
    explicit ScopedLanguage(const char* locale)
    {
        if (const char* old = std::getenv("LC_ALL"))
            saved = old;
        setenv("LC_ALL", locale, 1);
    }
    ~ScopedLanguage()
    {
        if (saved)
            setenv("LC_ALL", saved->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    std::optional<std::string> saved;
};

struct StandInCase {
    const char* name;
    const char* locale;
    std::string unknownArtist, unknownAlbum, variousArtists;
};

void PrintTo(const StandInCase& c, std::ostream* os)
{
    *os << c.name;
}

class StandInNames : public ::testing::TestWithParam<StandInCase>
{
};

// The names that stand in for missing tags are in the user's language, as the rest of the screens are.
TEST_P(StandInNames, FollowTheUsersLanguage)
{
    const StandInCase& c = GetParam();
    const ScopedLanguage language(c.locale);
    SongProperty nothing;
    EXPECT_EQ(nothing.validatedArtist(), c.unknownArtist);
    EXPECT_EQ(nothing.validatedAlbumArtist(), c.unknownArtist);
    EXPECT_EQ(nothing.validatedAlbumTitle(), c.unknownAlbum);
    SongProperty compilation;
    compilation.setCompilation(true);
    compilation.setArtist("Singer");
    EXPECT_EQ(compilation.validatedAlbumArtist(), c.variousArtists);
    compilation.setFilePath("Summer Hits/01.flac");
    EXPECT_EQ(compilation.validatedAlbumTitle(), "Summer Hits") << "a folder's name is no stand-in";
}

INSTANTIATE_TEST_SUITE_P(Languages, StandInNames,
                         ::testing::Values(StandInCase{"English", "en_US.UTF-8", "Unknown Artist", "Unknown Album",
                                                       "Various Artists"},
                                           StandInCase{"Japanese", "ja_JP.UTF-8", "不明なアーティスト",
                                                       "不明なアルバム", "複数のアーティスト"}),
                         testsupport::byName);

SongPropertyPtr fullSong()
{
    auto song = std::make_shared<SongProperty>();
    song->setAlbumIdentifier(7);
    song->setArtistIdentifier(8);
    song->setCategory(2);
    song->setFilePath(std::string("A/b.flac"));
    song->setArtworkPath(std::string("/x/A/b.flac"));
    song->setTitle("t");
    song->setSortTitle("st");
    song->setArtist("a");
    song->setSortArtist("sa");
    song->setAlbumTitle("al");
    song->setSortAlbumTitle("sal");
    song->setAlbumArtist("aa");
    song->setSortAlbumArtist("saa");
    song->setCompilation(true);
    song->setPlaybackDuration(12.5);
    song->setDiscNumber(2);
    song->setTrackNumber(3);
    song->setGenre("g");
    song->setComposer("c");
    song->setSortComposer(std::string("sc"));
    song->setYear(1999);
    song->setFormat("FLAC");
    song->setSampleRate(96000);
    song->setBitDepth(24);
    song->setBitRate(1234);
    song->setIsLossless(true);
    return song;
}

TEST(SongProperty, CopyHoldsEveryStoredProperty)
{
    const SongPropertyPtr song = fullSong();
    const SongPropertyPtr copy = song->copy();
    ASSERT_NE(copy, song);
    EXPECT_EQ(copy->identifier(), song->identifier());
    EXPECT_EQ(copy->albumIdentifier(), 7u);
    EXPECT_EQ(copy->artistIdentifier(), 8u);
    EXPECT_EQ(copy->category(), 2);
    EXPECT_EQ(copy->filePath(), song->filePath());
    EXPECT_EQ(copy->artworkPath(), song->artworkPath());
    EXPECT_EQ(copy->title(), "t");
    EXPECT_EQ(copy->sortTitle(), "st");
    EXPECT_EQ(copy->artist(), "a");
    EXPECT_EQ(copy->sortArtist(), "sa");
    EXPECT_EQ(copy->albumTitle(), "al");
    EXPECT_EQ(copy->sortAlbumTitle(), "sal");
    EXPECT_EQ(copy->albumArtist(), "aa");
    EXPECT_EQ(copy->sortAlbumArtist(), "saa");
    EXPECT_TRUE(copy->compilation());
    EXPECT_EQ(copy->playbackDuration(), 12.5);
    EXPECT_EQ(copy->discNumber(), 2);
    EXPECT_EQ(copy->trackNumber(), 3);
    EXPECT_EQ(copy->genre(), "g");
    EXPECT_EQ(copy->composer(), "c");
    EXPECT_EQ(copy->sortComposer(), std::optional<std::string>("sc"));
    EXPECT_EQ(copy->year(), 1999);
    EXPECT_EQ(copy->format(), "FLAC");
    EXPECT_EQ(copy->sampleRate(), 96000u);
    EXPECT_EQ(copy->bitDepth(), 24u);
    EXPECT_EQ(copy->bitRate(), 1234u);
    EXPECT_TRUE(copy->isLossless());
    // Independent afterwards.
    copy->setTitle("other");
    EXPECT_EQ(song->title(), "t");
}

TEST(AlbumProperty, CopySharesSongRecordsAndKeepsEveryField)
{
    AlbumProperty album;
    album.setAlbumTitle(std::string("Title"));
    album.setSortAlbumTitle(std::string("Sort"));
    album.setAlbumArtist(std::string("Artist"));
    album.setSortAlbumArtist(std::string("SortArtist"));
    album.setCompilation(true);
    album.setFormat(std::string("DSF"));
    album.setSampleRate(2822400);
    album.setSongs({fullSong(), fullSong()});

    const AlbumPropertyPtr copy = album.copy();
    EXPECT_EQ(copy->albumIdentifier(), album.albumIdentifier());
    EXPECT_EQ(copy->albumTitle(), album.albumTitle());
    EXPECT_EQ(copy->sortAlbumTitle(), album.sortAlbumTitle());
    EXPECT_EQ(copy->albumArtist(), album.albumArtist());
    EXPECT_EQ(copy->sortAlbumArtist(), album.sortAlbumArtist());
    EXPECT_TRUE(copy->compilation());
    EXPECT_EQ(copy->format(), std::optional<std::string>("DSF"));
    EXPECT_EQ(copy->sampleRate(), 2822400u);
    ASSERT_EQ(copy->songs().size(), 2u);
    EXPECT_EQ(copy->songs()[0], album.songs()[0]);
    copy->songs()[1]->setTitle("changed through the copy");
    EXPECT_EQ(album.songs()[1]->title(), "changed through the copy");
    EXPECT_EQ(copy->representativeSong(), album.songs()[0]);

    copy->setAlbumTitle(std::string("Other"));
    EXPECT_EQ(album.albumTitle(), std::optional<std::string>("Title"));
}

TEST(AlbumProperty, NewAlbumHasIdentifierAbsentTextsAndNoRepresentative)
{
    const AlbumProperty album;
    EXPECT_NE(album.albumIdentifier(), 0u);
    EXPECT_FALSE(album.albumTitle().has_value());
    EXPECT_FALSE(album.format().has_value());
    EXPECT_EQ(album.representativeSong(), nullptr);
}

TEST(ArtistProperty, CopySharesSongsAndRepresentativeIsFirst)
{
    ArtistProperty artist;
    EXPECT_EQ(artist.representativeSong(), nullptr);
    artist.setArtist(std::string("Name"));
    artist.setSortArtist(std::string("Sort"));
    artist.setSongs({fullSong()});
    const ArtistPropertyPtr copy = artist.copy();
    EXPECT_EQ(copy->artistIdentifier(), artist.artistIdentifier());
    EXPECT_EQ(copy->artist(), artist.artist());
    EXPECT_EQ(copy->sortArtist(), artist.sortArtist());
    EXPECT_EQ(copy->representativeSong(), artist.songs()[0]);
    artist.setArtistIdentifier(0);
    EXPECT_NE(artist.artistIdentifier(), 0u);
}

} // namespace
