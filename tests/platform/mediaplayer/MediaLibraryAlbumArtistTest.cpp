// The album artist of the media library's items, over Music folders of real files tagged by flac, metaflac and
// ffmpeg: a song without an album artist (none, or an empty one) that is not part of a compilation is filed
// and shown under its artist, a compilation without one has none; the index keeps the tag as the file gives it;
// albums, album-artist groups and their album and song counts follow.
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaItemCollection.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaPropertyPredicate.h"
#include "platform/mediaplayer/MPMediaQuery.h"
#include "platform/mediaplayer/MediaLibraryContents.h"

#include "tests/support/MusicFolder.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

using namespace testsupport;

namespace
{

using Text = std::optional<std::string>;

// ---- The rule on records ----

struct RecordCase {
    std::string name;
    Text albumArtist;
    Text artist;
    bool compilation;
    Text expected;
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.name;
}

class AlbumArtistOfRecord : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(AlbumArtistOfRecord, FallsBackToTheArtistOutsideCompilations)
{
    MediaItemRecord r;
    r.albumArtist = GetParam().albumArtist;
    r.artist = GetParam().artist;
    r.compilation = GetParam().compilation;
    r.albumTitle = "Low Tide";
    EXPECT_EQ(mediaplayer::albumArtistOf(r), GetParam().expected);

    // The album follows the same album artist: a song tagged with the album artist and one without it, by that
    // artist, share their album.
    MediaItemRecord named = r;
    named.albumArtist = GetParam().expected;
    if (GetParam().expected && !GetParam().expected->empty()) {
        EXPECT_EQ(mediaplayer::albumPersistentIDFor(r), mediaplayer::albumPersistentIDFor(named));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, AlbumArtistOfRecord,
    ::testing::Values(RecordCase{"Tagged", "Marsh Choir", "Ida Marsh", false, "Marsh Choir"},
                      RecordCase{"Absent", std::nullopt, "Nadia Brook", false, "Nadia Brook"},
                      RecordCase{"Empty", "", "Nadia Brook", false, "Nadia Brook"},
                      RecordCase{"AbsentWithoutArtist", std::nullopt, std::nullopt, false, std::nullopt},
                      RecordCase{"EmptyWithEmptyArtist", "", "", false, ""},
                      RecordCase{"CompilationTagged", "Harbour Records", "Ida Marsh", true, "Harbour Records"},
                      RecordCase{"CompilationAbsent", std::nullopt, "Ida Marsh", true, std::nullopt},
                      RecordCase{"CompilationEmpty", "", "Ida Marsh", true, ""}),
    testsupport::indexedByName);

TEST(AlbumArtistOfRecord, AlbumIdentifiersKeepTheirForm)
{
    // FNV-1a of the album key ("album:" title, a unit separator, then "artist:" name or "compilation") mixed by
    // splitmix64's finaliser: the IDs of albums tagged with an album artist, and of compilations, are those of
    // earlier indexes; a song without one has the ID its artist's album always had.
    MediaItemRecord tagged;
    tagged.albumTitle = "Low Tide";
    tagged.albumArtist = "Nadia Brook";
    MediaItemRecord untagged;
    untagged.albumTitle = "Low Tide";
    untagged.artist = "Nadia Brook";
    EXPECT_EQ(mediaplayer::albumPersistentIDFor(tagged),
              mediaplayer::stableIdentifier(std::string("album:Low Tide\x1f") + "artist:Nadia Brook"));
    EXPECT_EQ(mediaplayer::albumPersistentIDFor(untagged), mediaplayer::albumPersistentIDFor(tagged));
    MediaItemRecord compilation;
    compilation.albumTitle = "Summer Sampler";
    compilation.artist = "Ida Marsh";
    compilation.compilation = true;
    EXPECT_EQ(mediaplayer::albumPersistentIDFor(compilation),
              mediaplayer::stableIdentifier(std::string("album:Summer Sampler\x1f") + "compilation"));
}

// ---- Music folders of real files ----

/// One album-artist group: its album artist as the items give it, and how many albums and songs it holds.
struct ArtistGroup {
    Text name;
    size_t albums;
    size_t songs;
    bool operator==(const ArtistGroup&) const = default;
};

void PrintTo(const ArtistGroup& g, std::ostream* os)
{
    *os << "{" << g.name.value_or("<none>") << ", " << g.albums << " albums, " << g.songs << " songs}";
}

struct FolderCase {
    std::string name;
    std::vector<TaggedSong> songs;
    std::map<std::string, Text> albumArtistOfTitle; ///< the item's album artist, by song title
    std::vector<std::vector<std::string>> albums;   ///< song titles per album in track order, albums sorted
    std::vector<ArtistGroup> artists;               ///< in the album-artist query's order
};

void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class AlbumArtistOfFolder : public ::testing::TestWithParam<FolderCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(writeTaggedSongs(dir.file("Music"), dir.file("scratch"), GetParam().songs))
            << "flac, metaflac, sox or ffmpeg failed";
        library = std::make_shared<MPMediaLibrary>(dir.file("Music"), dir.file("index.sqlite"));
        ASSERT_EQ(library->synchronize().probed, GetParam().songs.size());
        MPMediaLibrary::setDefaultMediaLibrary(library);
    }
    void TearDown() override { MPMediaLibrary::setDefaultMediaLibrary(nullptr); }

    static std::vector<std::string> titles(const MPMediaItemCollection& collection)
    {
        std::vector<std::string> out;
        for (const auto& item : collection.items())
            out.push_back(item->title().value_or("<none>"));
        return out;
    }

    TempDir dir;
    std::shared_ptr<MPMediaLibrary> library;
};

TEST_P(AlbumArtistOfFolder, ItemsAlbumsAndAlbumArtistsFollowTheFallback)
{
    const FolderCase& c = GetParam();
    const std::shared_ptr<const MediaLibraryContents> contents = library->contents();
    ASSERT_EQ(contents->items.size(), c.songs.size());

    // Each item: its album artist (the property and the accessor agree), and the index's own field, which keeps
    // the tag as the file gives it (an empty tag reads as none).
    for (const TaggedSong& song : c.songs) {
        Text tagged;
        std::string title;
        for (const auto& [key, value] : song.tags) {
            if (key == "album_artist" && !value.empty())
                tagged = value;
            if (key == "title")
                title = value;
        }
        const MediaItemRecord* record = nullptr;
        for (const MediaItemRecord& r : contents->items)
            if (r.relativePath == song.path)
                record = &r;
        ASSERT_NE(record, nullptr) << song.path;
        EXPECT_EQ(record->albumArtist, tagged) << song.path;
        const MPMediaItem item(contents, record);
        ASSERT_TRUE(c.albumArtistOfTitle.contains(title)) << title;
        EXPECT_EQ(item.albumArtist(), c.albumArtistOfTitle.at(title)) << title;
        const MPMediaPropertyValue property = item.valueForProperty(MPMediaItemPropertyAlbumArtist);
        EXPECT_EQ(std::holds_alternative<std::string>(property) ? Text(std::get<std::string>(property)) : Text(),
                  item.albumArtist())
            << title;
    }

    // Albums of one title by two artists are told apart by their IDs, whose order says nothing: the albums are
    // compared as a set.
    std::vector<std::vector<std::string>> albums;
    for (const auto& album : MPMediaQuery::albumsQuery().collections())
        albums.push_back(titles(*album));
    std::sort(albums.begin(), albums.end());
    EXPECT_EQ(albums, c.albums);

    MPMediaQuery artistsQuery = MPMediaQuery::artistsQuery();
    artistsQuery.setGroupingType(MPMediaGroupingAlbumArtist);
    std::vector<ArtistGroup> artists;
    for (const auto& artist : artistsQuery.collections()) {
        std::set<uint64_t> albumIDs;
        for (const auto& item : artist->items())
            albumIDs.insert(item->albumPersistentID());
        const Text name = artist->representativeItem()->albumArtist();
        artists.push_back({name, albumIDs.size(), artist->count()});
        // A named album artist's albums are also found by an equality filter on the property.
        if (name && !name->empty()) {
            MPMediaQuery byArtist = MPMediaQuery::albumsQuery();
            byArtist.addFilterPredicate(
                MPMediaPropertyPredicate::predicateWithValue(*name, MPMediaItemPropertyAlbumArtist));
            EXPECT_EQ(byArtist.collections().size(), albumIDs.size()) << *name;
        }
    }
    EXPECT_EQ(artists, c.artists);
}

const std::vector<TaggedSong> kSameTitleTwoArtists = {
    {"A/01.flac", {{"title", "Gull"}, {"artist", "Nadia Brook"}, {"album", "Greatest"}, {"track", "1"}}},
    {"B/01.mp3", {{"title", "Kite"}, {"artist", "Oskar Lind"}, {"album", "Greatest"}, {"track", "1"}}},
};

INSTANTIATE_TEST_SUITE_P(
    Folders, AlbumArtistOfFolder,
    ::testing::Values(
        // Two songs by one artist on one album and one by another artist on another album, no album artists.
        FolderCase{"UsuallyTagged",
                   usuallyTaggedSongs(),
                   {{"Harbour Bell", "Nadia Brook"}, {"Undertow", "Nadia Brook"}, {"Dust Lanes", "Oskar Lind"}},
                   {{"Dust Lanes"}, {"Harbour Bell", "Undertow"}},
                   {{"Nadia Brook", 1, 2}, {"Oskar Lind", 1, 1}}},
        FolderCase{"AlbumArtistTagged",
                   {{"F/01.flac",
                     {{"title", "Reeds"},
                      {"artist", "Ida Marsh"},
                      {"album_artist", "Marsh Choir"},
                      {"album", "Field Notes"},
                      {"track", "1"}}},
                    {"F/02.m4a",
                     {{"title", "Rain"},
                      {"artist", "Tom Reed"},
                      {"album_artist", "Marsh Choir"},
                      {"album", "Field Notes"},
                      {"track", "2"}}}},
                   {{"Reeds", "Marsh Choir"}, {"Rain", "Marsh Choir"}},
                   {{"Reeds", "Rain"}},
                   {{"Marsh Choir", 1, 2}}},
        // An empty album artist comment reads as none.
        FolderCase{"AlbumArtistEmpty",
                   {{"E/01.flac",
                     {{"title", "Gull"},
                      {"artist", "Nadia Brook"},
                      {"album_artist", ""},
                      {"album", "Low Tide"},
                      {"track", "1"}}}},
                   {{"Gull", "Nadia Brook"}},
                   {{"Gull"}},
                   {{"Nadia Brook", 1, 1}}},
        // One song tagged with its artist as album artist, one without: one album, one artist.
        FolderCase{
            "AlbumArtistOnOneSongOnly",
            {{"M/01.flac",
              {{"title", "Gull"},
               {"artist", "Nadia Brook"},
               {"album_artist", "Nadia Brook"},
               {"album", "Low Tide"},
               {"track", "1"}}},
             {"M/02.mp3", {{"title", "Kite"}, {"artist", "Nadia Brook"}, {"album", "Low Tide"}, {"track", "2"}}}},
            {{"Gull", "Nadia Brook"}, {"Kite", "Nadia Brook"}},
            {{"Gull", "Kite"}},
            {{"Nadia Brook", 1, 2}}},
        FolderCase{"SameAlbumTitleByTwoArtists",
                   kSameTitleTwoArtists,
                   {{"Gull", "Nadia Brook"}, {"Kite", "Oskar Lind"}},
                   {{"Gull"}, {"Kite"}},
                   {{"Nadia Brook", 1, 1}, {"Oskar Lind", 1, 1}}},
        // A compilation without an album artist has none: one album, one group without a name.
        FolderCase{"CompilationWithoutAlbumArtist",
                   {{"S/01.flac",
                     {{"title", "Reeds"},
                      {"artist", "Ida Marsh"},
                      {"album", "Summer Sampler"},
                      {"compilation", "1"},
                      {"track", "1"}}},
                    {"S/02.m4a",
                     {{"title", "Rain"},
                      {"artist", "Tom Reed"},
                      {"album", "Summer Sampler"},
                      {"compilation", "1"},
                      {"track", "2"}}}},
                   {{"Reeds", std::nullopt}, {"Rain", std::nullopt}},
                   {{"Reeds", "Rain"}},
                   {{std::nullopt, 1, 2}}},
        FolderCase{"CompilationWithAlbumArtist",
                   {{"S/01.flac",
                     {{"title", "Reeds"},
                      {"artist", "Ida Marsh"},
                      {"album_artist", "Harbour Records"},
                      {"album", "Summer Sampler"},
                      {"compilation", "1"},
                      {"track", "1"}}},
                    {"S/02.mp3",
                     {{"title", "Rain"},
                      {"artist", "Tom Reed"},
                      {"album_artist", "Harbour Records"},
                      {"album", "Summer Sampler"},
                      {"compilation", "1"},
                      {"track", "2"}}}},
                   {{"Reeds", "Harbour Records"}, {"Rain", "Harbour Records"}},
                   {{"Reeds", "Rain"}},
                   {{"Harbour Records", 1, 2}}},
        // Neither artist nor album artist: no album artist, grouped with nothing else.
        FolderCase{"NoArtistAtAll",
                   {{"N/01.flac", {{"title", "Hum"}, {"album", "Field Notes"}}},
                    {"N/02.flac", {{"title", "Reeds"}, {"artist", "Ida Marsh"}, {"album", "Field Notes"}}}},
                   {{"Hum", std::nullopt}, {"Reeds", "Ida Marsh"}},
                   {{"Hum"}, {"Reeds"}},
                   {{std::nullopt, 1, 1}, {"Ida Marsh", 1, 1}}}),
    testsupport::indexedByName);

} // namespace
