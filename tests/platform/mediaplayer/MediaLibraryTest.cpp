// The media library over a Music folder made with the real tools: items and their properties as the tools
// wrote them, groupings, playlists, predicates, persistent IDs across launches and rebuilds, incremental
// synchronisation, asset URLs and their resolution, artwork, a damaged index, play counts, and the local
// library's answers for cloud and protected items.
#include "platform/audiofile/MediaAssetURL.h"
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaItemArtwork.h"
#include "platform/mediaplayer/MPMediaItemCollection.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaPlaylist.h"
#include "platform/mediaplayer/MPMediaQuery.h"
#include "platform/mediaplayer/MediaLibraryContents.h"

#include "platform/dispatch/Dispatch.h"
#include "tests/support/MusicFolder.h"
#include "tests/support/ParamName.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>

using namespace testsupport;

namespace
{

// Fixture for the tests below. The Music folder is shared between them, while the index lies in a
// directory of the fixture's own, so a test may alter the index freely but must copy the folder
// before changing files. Queries take no library: they answer from the default one, which
// therefore has to be set before a query is made.
class MediaLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MusicFolder::shared();
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // folder without checking it again.
        ASSERT_NE(folder, nullptr);
        library = open();
        // The damaged file counts both as probed and as unreadable: 7 probed less 1 unreadable
        // leaves the 6 items the tests expect.
        const auto report = library->synchronize();
        EXPECT_EQ(report.probed, 7u); // six audio files and the damaged one; hidden and text files are not read
        EXPECT_EQ(report.unreadable, 1u);
        EXPECT_EQ(report.playlists, 2u);
    }
    // The default library is static state that outlives the fixture. Clearing it here keeps a
    // later test from querying this test's library, and comes before the members and their
    // temporary directory are destroyed.
    void TearDown() override { MPMediaLibrary::setDefaultMediaLibrary(nullptr); }

    // Stands for a launch of the program: a new library over the same folder and index, made the
    // default. It does not synchronise, so until the caller does, queries show just what the index
    // had stored.
    std::shared_ptr<MPMediaLibrary> open()
    {
        auto lib = std::make_shared<MPMediaLibrary>(folder->root, index());
        MPMediaLibrary::setDefaultMediaLibrary(lib);
        return lib;
    }
    // The path stays the same throughout a test, so a second open() finds the index the first one
    // wrote.
    std::filesystem::path index() const { return dir.file("cache/media-library.sqlite"); }

    // Searches an unfiltered query, films included, and returns the first match or null. The query
    // is made anew on each call, so the result reflects the default library's present contents,
    // unlike an item kept from earlier. An item without a title matches no text.
    static std::shared_ptr<MPMediaItem> byTitle(const std::string& title)
    {
        for (const auto& item : MPMediaQuery().items())
            if (item->title() == title)
                return item;
        return nullptr;
    }
    static std::vector<std::string> titles(const std::vector<std::shared_ptr<MPMediaItem>>& items)
    {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item->title().value_or("<none>"));
        return out;
    }

    // Not owned: the fixture only borrows the shared folder.
    const MusicFolder* folder = nullptr;
    TempDir dir;
    // Declared after dir, so it is destroyed first and the fixture lets go of the library before
    // the directory with its index is removed.
    std::shared_ptr<MPMediaLibrary> library;
};

TEST_F(MediaLibraryTest, ItemsCarryTheTagsTheToolsWrote)
{
    const auto first = byTitle("First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->artist(), "Artist A");
    EXPECT_EQ(first->albumArtist(), "Artist A");
    EXPECT_EQ(first->albumTitle(), "Album One");
    EXPECT_EQ(first->composer(), "Composer C");
    EXPECT_EQ(first->genre(), "Rock");
    EXPECT_EQ(first->albumTrackNumber(), 1u);
    EXPECT_EQ(first->discNumber(), 1u);
    EXPECT_NEAR(first->playbackDuration(), 0.4, 0.001);
    EXPECT_FALSE(first->isCompilation());
    EXPECT_FALSE(first->isCloudItem());
    EXPECT_EQ(first->mediaType(), uint64_t(MPMediaTypeMusic));
    // std::get throws when the variant holds another type, so this checks the type too: a known
    // year is an int64_t, while Beta's below is the string "unknown".
    EXPECT_EQ(std::get<int64_t>(first->valueForProperty(MPMediaItemPropertyYear)), 2001);
    EXPECT_EQ(std::get<std::string>(first->valueForProperty(MPMediaItemPropertySortTitle)), "First, The");
    // The identifier comes from the path relative to the Music folder, with forward slashes, so it
    // does not depend on where the folder lies.
    EXPECT_EQ(first->persistentID(), mediaplayer::persistentIDForPath("Artist A/Album One/01 First.flac"));

    const auto second = byTitle("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->albumArtist(), "Artist A");
    EXPECT_EQ(second->composer(), "Composer C");
    EXPECT_EQ(second->albumTrackNumber(), 2u);
    EXPECT_EQ(second->albumPersistentID(), first->albumPersistentID());
    // A property the file does not give is an empty variant, not an empty string.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(second->valueForProperty(MPMediaItemPropertySortTitle)));

    const auto beta = byTitle("Beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_TRUE(beta->isCompilation());
    // Being part of a compilation, Beta does not fall back to its artist as album artist. First
    // and Second do have one.
    EXPECT_FALSE(beta->albumArtist().has_value());
    EXPECT_EQ(std::get<std::string>(beta->valueForProperty(MPMediaItemPropertyYear)), "unknown");
    EXPECT_EQ(beta->albumPersistentID(), byTitle("Alpha")->albumPersistentID()); // one compilation album

    // No tags: titled by the file name, nothing else.
    const auto untagged = byTitle("untagged");
    ASSERT_NE(untagged, nullptr);
    EXPECT_FALSE(untagged->artist().has_value());
    EXPECT_FALSE(untagged->albumTitle().has_value());
    EXPECT_EQ(untagged->artwork(), nullptr);
    EXPECT_NEAR(untagged->playbackDuration(), 0.3, 0.001);

    // The film is an item, but not a song; the damaged, hidden and text files are not items.
    EXPECT_EQ(byTitle("clip")->mediaType(), uint64_t(MPMediaTypeMovie));
    EXPECT_EQ(MPMediaQuery().items().size(), 6u);
    EXPECT_EQ(byTitle("damaged"), nullptr);
    EXPECT_EQ(byTitle("secret"), nullptr);
}

// Each song is a collection of its own here: six items less the film "clip" make five collections
// with one item each.
TEST_F(MediaLibraryTest, SongsAreOrderedByTitleAndFilmsLeftOut)
{
    const auto songs = MPMediaQuery::songsQuery().collections();
    ASSERT_EQ(songs.size(), 5u);
    std::vector<std::string> names;
    for (const auto& c : songs) {
        EXPECT_EQ(c->count(), 1u);
        names.push_back(c->representativeItem()->title().value());
    }
    // "First" sorts by its sort title "First, The".
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Beta", "First", "Second", "untagged"}));
}

// A grouping and the titles it should give. make is a function rather than a finished query
// because the parameters are built when the tests are registered, before SetUp has set a default
// library.
struct GroupingCase {
    const char* name;
    MPMediaQuery (*make)();
    std::vector<std::vector<std::string>> groups; // titles per collection, in order
};

// MediaLibraryTest is already a googletest fixture, so only the parameter interface is added. Its
// SetUp runs for each case, and the query is made afterwards in the test body.
class MediaLibraryGroupingTest : public MediaLibraryTest, public ::testing::WithParamInterface<GroupingCase>
{
};

TEST_P(MediaLibraryGroupingTest, GroupsAndOrders)
{
    const GroupingCase& c = GetParam();
    std::vector<std::vector<std::string>> groups;
    for (const auto& collection : c.make().collections())
        groups.push_back(titles(collection->items()));
    EXPECT_EQ(groups, c.groups);
}

// Both levels are ordered: the collections, and the titles within each. Songs lacking the grouped
// property come together in one collection ahead of the named ones, as with the composers, where
// untagged, Alpha and Beta precede the songs by Composer C. The film is in none of the groups.
INSTANTIATE_TEST_SUITE_P(
    Queries, MediaLibraryGroupingTest,
    ::testing::Values(
        // Albums by title ("" for the untagged file first), tracks by number.
        GroupingCase{"albums", &MPMediaQuery::albumsQuery, {{"untagged"}, {"First", "Second"}, {"Alpha", "Beta"}}},
        GroupingCase{"compilations", &MPMediaQuery::compilationsQuery, {{"Alpha", "Beta"}}},
        GroupingCase{"artists", &MPMediaQuery::artistsQuery, {{"untagged"}, {"First", "Second"}, {"Alpha"}, {"Beta"}}},
        GroupingCase{"composers", &MPMediaQuery::composersQuery, {{"untagged", "Alpha", "Beta"}, {"First", "Second"}}},
        GroupingCase{"genres", &MPMediaQuery::genresQuery, {{"untagged"}, {"Alpha", "Beta"}, {"First", "Second"}}},
        GroupingCase{"albumArtists",
                     [] {
                         // Changing the grouping type regroups the artists query. Alpha and Beta,
                         // two collections by artist, now join untagged in one, since none of the
                         // three has an album artist. The lambda captures nothing, so it converts
                         // to the plain function pointer of GroupingCase.
                         MPMediaQuery q = MPMediaQuery::artistsQuery();
                         q.setGroupingType(MPMediaGroupingAlbumArtist);
                         return q;
                     },
                     {{"untagged", "Alpha", "Beta"}, {"First", "Second"}}}),
    testsupport::byName);

TEST_F(MediaLibraryTest, PlaylistsKeepTheirOrderAndDropEntriesThatNameNoItem)
{
    const auto lists = MPMediaQuery::playlistsQuery().collections();
    ASSERT_EQ(lists.size(), 2u);
    // The collections come back as base pointers; the cast gives null if one is not a playlist.
    // The raw pointers stay valid because lists holds the collections until the test ends.
    const auto* empty = dynamic_cast<MPMediaPlaylist*>(lists[0].get());
    const auto* mix = dynamic_cast<MPMediaPlaylist*>(lists[1].get());
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(empty->name(), "Empty");
    EXPECT_EQ(empty->count(), 0u);
    // The name differs from the file name Mix.m3u8, while the identifier below is still derived
    // from the file's path. Renaming the list inside the file would thus keep its identifier.
    EXPECT_EQ(mix->name(), "My Mix");
    EXPECT_EQ(std::get<std::string>(mix->valueForProperty(MPMediaPlaylistPropertyName)), "My Mix");
    EXPECT_EQ(mix->persistentID(), mediaplayer::playlistPersistentIDForPath("Playlists/Mix.m3u8"));
    std::vector<uint64_t> ids;
    for (const auto& item : mix->items())
        ids.push_back(item->persistentID());
    std::vector<uint64_t> expected;
    for (const std::string& path : mixPlaylistItems())
        expected.push_back(mediaplayer::persistentIDForPath(path));
    EXPECT_EQ(ids, expected); // relative and absolute entries, the duplicate kept; missing, outside, URL left out

    // Predicates filter a playlist's items, the playlist stays.
    MPMediaQuery query = MPMediaQuery::playlistsQuery();
    query.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(true, MPMediaItemPropertyIsCompilation));
    const auto filtered = query.collections();
    // The filter leaves "Empty" as it was, with no items, yet it is still returned, so "My Mix"
    // remains at index 1.
    ASSERT_EQ(filtered.size(), 2u);
    EXPECT_EQ(titles(filtered[1]->items()), (std::vector<std::string>{"Alpha"}));
}

TEST_F(MediaLibraryTest, PredicatesSelectByIdentityAndFlags)
{
    const auto second = byTitle("Second");
    MPMediaQuery byId = MPMediaQuery::songsQuery();
    byId.addFilterPredicate(
        MPMediaPropertyPredicate::predicateWithValue(second->persistentID(), MPMediaItemPropertyPersistentID));
    EXPECT_EQ(titles(byId.items()), (std::vector<std::string>{"Second"}));

    // Filtering by the album of one song returns the whole album, First and Second, not just the
    // song asked for.
    MPMediaQuery byAlbum = MPMediaQuery::albumsQuery();
    byAlbum.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(second->albumPersistentID(),
                                                                            MPMediaItemPropertyAlbumPersistentID));
    // Predicates must all hold. This one is true for each song in the folder, so if one match were
    // enough, the other albums would come back too and the size below would not be 1.
    byAlbum.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(false, MPMediaItemPropertyIsCloudItem));
    const auto albums = byAlbum.collections();
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(titles(albums[0]->items()), (std::vector<std::string>{"First", "Second"}));

    MPMediaQuery byArtist = MPMediaQuery::albumsQuery();
    byArtist.addFilterPredicate(
        MPMediaPropertyPredicate::predicateWithValue(std::string("Artist A"), MPMediaItemPropertyAlbumArtist));
    EXPECT_EQ(byArtist.collections().size(), 1u);

    // A cloud item never exists here; an absent property matches nothing; an unknown ID finds nothing.
    MPMediaQuery cloud = MPMediaQuery::songsQuery();
    cloud.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(true, MPMediaItemPropertyIsCloudItem));
    EXPECT_TRUE(cloud.items().empty());
    // The untagged song has no genre at all, and that is not the same as an empty one: comparing
    // with "" does not find it.
    MPMediaQuery genreless = MPMediaQuery::songsQuery();
    genreless.addFilterPredicate(
        MPMediaPropertyPredicate::predicateWithValue(std::string(""), MPMediaItemPropertyGenre));
    EXPECT_TRUE(genreless.items().empty());
    MPMediaQuery unknown = MPMediaQuery::songsQuery();
    // The cast gives the number the same type as persistentID(), so the lookup fails because the
    // identifier is unknown, not because the value types differ.
    unknown.addFilterPredicate(
        MPMediaPropertyPredicate::predicateWithValue(uint64_t(12345), MPMediaItemPropertyPersistentID));
    EXPECT_TRUE(unknown.items().empty());
}

TEST_F(MediaLibraryTest, IdentifiersSurviveASecondLaunchAndARebuild)
{
    // Keyed by title, which works only while the titles are distinct; the size check below would
    // fail if two items shared one.
    std::map<std::string, uint64_t> before;
    for (const auto& item : MPMediaQuery().items())
        before[item->title().value()] = item->persistentID();
    ASSERT_EQ(before.size(), 6u);

    // Second launch: nothing decoded again.
    library = open();
    EXPECT_EQ(MPMediaQuery().items().size(), 6u); // answers from the index before synchronising
    const auto again = library->synchronize();
    EXPECT_EQ(again.probed, 0u);
    // The damaged file is among the 7 reused: the index remembers that it could not be read, so an
    // unchanged bad file is not probed at each launch.
    EXPECT_EQ(again.reused, 7u);
    EXPECT_FALSE(again.changed);

    // Rebuild from scratch.
    library.reset();
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
    std::filesystem::remove(index());
    library = open();
    EXPECT_TRUE(MPMediaQuery().items().empty());
    EXPECT_EQ(library->synchronize().probed, 7u);
    std::map<std::string, uint64_t> after;
    for (const auto& item : MPMediaQuery().items())
        after[item->title().value()] = item->persistentID();
    // Equal identifiers after the index was deleted show that they are derived from the files'
    // paths and not handed out by the index.
    EXPECT_EQ(after, before);
}

TEST_F(MediaLibraryTest, SynchronisationFollowsAddedChangedAndRemovedFiles)
{
    TempDir scratch;
    const auto music = folder->root;
    // This test changes the shared folder: it works on a copy.
    const auto copy = scratch.path() / "Music";
    std::filesystem::copy(music, copy, std::filesystem::copy_options::recursive);
    auto lib = std::make_shared<MPMediaLibrary>(copy, scratch.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(lib);
    lib->synchronize();
    // Kept from before the changes, to check at the end that they still describe the earlier
    // state.
    const auto items = MPMediaQuery().items();
    const size_t count = items.size();

    // Has to come before the ffmpeg call, which reads this file to overwrite untagged.wav. It has
    // no title tag, so its item is named "new" after the file.
    ASSERT_TRUE(makeToneWav(copy / "Loose/new.wav", 44100, 16, 2, 0.2));
    std::filesystem::remove(copy / "Various/Comp/02 Beta.m4a");
    // A changed file (other size) is read again.
    ASSERT_EQ(runCommand("ffmpeg -v error -y -i " + shellQuoted(copy / "Loose/new.wav") + " -metadata title=Renamed " +
                         shellQuoted(copy / "Loose/untagged.wav")),
              0);
    const auto report = lib->synchronize();
    EXPECT_TRUE(report.changed);
    // The new file and the rewritten one are probed, the others reused. With one file added and
    // one removed, the number of items stays at 6 + 1 - 1 = 6.
    EXPECT_EQ(report.probed, 2u);
    EXPECT_EQ(report.removed, 1u);
    EXPECT_EQ(MPMediaQuery().items().size(), count);
    EXPECT_NE(byTitle("new"), nullptr);
    EXPECT_NE(byTitle("Renamed"), nullptr);
    EXPECT_EQ(byTitle("Beta"), nullptr);
    EXPECT_EQ(byTitle("untagged"), nullptr);
    // Items handed out before keep showing the library as it was.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const auto& i) { return i->title() == "Beta"; }));
    // With no file touched since the last run, another synchronisation has to report no change.
    EXPECT_FALSE(lib->synchronize().changed);
}

TEST_F(MediaLibraryTest, AssetUrlsResolveToTheItemsFileOnly)
{
    const auto first = byTitle("First");
    const std::string url = first->assetURL().value();
    // The URL carries only the file's extension and the persistent identifier; the path is looked
    // up in the library when the URL is resolved.
    EXPECT_EQ(url, "media-library://item/item.flac?id=" + std::to_string(first->persistentID()));
    std::string path;
    ASSERT_TRUE(audiofile::resolveAssetURL(url, path));
    // Compares the files themselves, so a different spelling of the same path, for instance
    // through a symbolic link, still passes.
    EXPECT_TRUE(std::filesystem::equivalent(path, folder->file("Artist A/Album One/01 First.flac")));

    const std::string id = std::to_string(first->persistentID());
    // Only the exact form that assetURL() writes is accepted. Each entry departs from it in one
    // way: the long number exceeds the largest 64-bit value, 18446744073709551615, and the last
    // four are not media-library URLs at all, so even the item's own path is refused.
    const std::string refused[] = {
        "media-library://item/item.mp3?id=" + id,   // the item's extension is flac
        "media-library://item/item.flac?id=12345",  // unknown
        "media-library://item/item.flac?id=0" + id, // leading zero
        "media-library://item/item.flac?id=" + id + "&x=1",
        "media-library://item/item.flac?id=99999999999999999999999",
        "media-library://item/../item.flac?id=" + id,
        "file://" + folder->file("Artist A/Album One/01 First.flac").string(),
        "concat:" + folder->file("Artist A/Album One/01 First.flac").string(),
        folder->file("Artist A/Album One/01 First.flac").string(),
        "",
    };
    for (const std::string& text : refused)
        EXPECT_FALSE(audiofile::resolveAssetURL(text, path)) << text;
}

TEST_F(MediaLibraryTest, AnIndexEntryLeadingOutsideTheFolderResolvesToNothing)
{
    TempDir scratch;
    const std::string secret = "outside";
    ASSERT_TRUE(writeFile(scratch.file("secret.flac"), secret.data(), secret.size()));
    // A tampered index names a file outside the Music folder.
    library.reset();
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(index().c_str(), &db), SQLITE_OK);
    // Computed from the text of the two paths alone, it climbs out of the Music folder with ".."
    // parts: from /a/Music to /b/secret.flac it would be "../../b/secret.flac".
    const std::filesystem::path relative = scratch.file("secret.flac").lexically_relative(folder->root);
    // The row looks like that of a readable file: 7 is the length of "outside", and readable is 1,
    // so the item is listed.
    const std::string sql = "INSERT INTO items(path, size, mtime, readable, title) VALUES('" +
                            relative.generic_string() + "', 7, 0, 1, 'Escape')";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Deliberately not synchronised afterwards, so the row is answered just as the index holds it.
    library = open();
    const auto escape = byTitle("Escape");
    // The item is still listed and has a URL; the refusal happens when that URL is resolved to a
    // path.
    ASSERT_NE(escape, nullptr);
    std::string path;
    EXPECT_FALSE(audiofile::resolveAssetURL(escape->assetURL().value(), path));
}

TEST_F(MediaLibraryTest, ADamagedIndexIsRebuilt)
{
    library.reset();
    MPMediaLibrary::setDefaultMediaLibrary(nullptr);
    // Plain letters where SQLite expects its file header, so the file cannot be opened as a
    // database.
    const std::string junk(8192, 'j');
    ASSERT_TRUE(writeFile(index(), junk.data(), junk.size()));
    // SQLite keeps its write-ahead log beside the database under this name. Removing it leaves
    // nothing of the old index to recover from; if there is no such file, remove() simply returns
    // false.
    std::filesystem::remove(index().string() + "-wal");
    library = open();
    // All 7 files are probed again, none reused: nothing was taken over from the damaged index.
    EXPECT_EQ(library->synchronize().probed, 7u);
    EXPECT_EQ(MPMediaQuery().items().size(), 6u);
}

TEST_F(MediaLibraryTest, ArtworkIsTheAttachedPicture)
{
    for (const char* title : {"First", "Second"}) {
        const auto artwork = byTitle(title)->artwork();
        ASSERT_NE(artwork, nullptr) << title;
        // The attached bytes come back exactly as they were embedded, without being encoded again.
        EXPECT_EQ(artwork->imageData(), folder->jpeg) << title;
        EXPECT_EQ(artwork->byteCount(), static_cast<int64_t>(folder->jpeg.size()));
        EXPECT_EQ(artwork->bounds(), juce::Rectangle<int>(0, 0, 8, 8));
        // A size of 0 by 0 asks for the picture in its own size.
        const juce::Image own = artwork->imageWithSize(0, 0);
        ASSERT_TRUE(own.isValid());
        EXPECT_EQ(own.getWidth(), 8);
        // The result has exactly the size asked for, even where the proportions differ: the 8 by 8
        // square becomes 4 by 3.
        const juce::Image small = artwork->imageWithSize(4, 3);
        EXPECT_EQ(small.getWidth(), 4);
        EXPECT_EQ(small.getHeight(), 3);
        // ffmpeg drew a blue square.
        const juce::Colour centre = own.getPixelAt(4, 4);
        // JPEG is lossy, so the colour is checked with a margin instead of for pure blue.
        EXPECT_GT(centre.getBlue(), 200);
        EXPECT_LT(centre.getRed(), 60);
    }
    EXPECT_EQ(byTitle("Alpha")->artwork(), nullptr);
}

} // namespace

namespace
{

TEST_F(MediaLibraryTest, PlaysToTheEndAreCountedAndKeptInTheIndex)
{
    const auto first = byTitle("First");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->playCount(), 0u);
    EXPECT_TRUE(library->itemPlayedToEnd(first->persistentID()));
    EXPECT_TRUE(library->itemPlayedToEnd(first->persistentID()));
    // The item is looked up again because a count shows only in items handed out after it was
    // recorded; first stays at 0.
    EXPECT_EQ(byTitle("First")->playCount(), 2u);
    EXPECT_EQ(byTitle("First")->valueForProperty(MPMediaItemPropertyPlayCount), MPMediaPropertyValue(uint64_t(2)));
    EXPECT_EQ(first->playCount(), 0u) << "an item handed out before shows the library as it was";
    EXPECT_EQ(byTitle("Second")->playCount(), 0u);
    EXPECT_FALSE(library->itemPlayedToEnd(12345)) << "an unknown item";

    // What the player calls: counted on a worker.
    MPMediaLibrary::mediaItemPlayedToEnd(first->persistentID());
    // The count arrives later, so the main queue is run until it shows, for at most 10 seconds.
    // The condition makes a new query each time; testing first instead would never succeed.
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return byTitle("First")->playCount() == 3; }, 10.0));

    // A second launch answers with the stored counts, and a synchronisation keeps them.
    library = open();
    EXPECT_EQ(byTitle("First")->playCount(), 3u);
    // Play counts are not part of what a synchronisation compares: with the files untouched, it
    // reports no change.
    EXPECT_FALSE(library->synchronize().changed);
    EXPECT_EQ(byTitle("First")->playCount(), 3u);
}

TEST_F(MediaLibraryTest, ARemovedFileTakesItsPlayCountAlong)
{
    TempDir scratch;
    const auto copy = scratch.path() / "Music";
    std::filesystem::copy(folder->root, copy, std::filesystem::copy_options::recursive);
    auto lib = std::make_shared<MPMediaLibrary>(copy, scratch.file("index.sqlite"));
    MPMediaLibrary::setDefaultMediaLibrary(lib);
    lib->synchronize();
    const uint64_t beta = byTitle("Beta")->persistentID();
    ASSERT_TRUE(lib->itemPlayedToEnd(beta));
    // Alpha is the control: its count has to survive both synchronisations below, while Beta's is
    // dropped.
    ASSERT_TRUE(lib->itemPlayedToEnd(byTitle("Alpha")->persistentID()));

    const auto kept = scratch.file("Beta.m4a");
    // Moving the file keeps its size and modification time, so Beta returns looking just as it
    // left. It is moved out of the Music copy but stays in the same temporary directory, where a
    // rename suffices.
    std::filesystem::rename(copy / "Various/Comp/02 Beta.m4a", kept);
    EXPECT_TRUE(lib->synchronize().changed);
    EXPECT_FALSE(lib->itemPlayedToEnd(beta)) << "gone from the folder";
    std::filesystem::rename(kept, copy / "Various/Comp/02 Beta.m4a");
    lib->synchronize();
    ASSERT_NE(byTitle("Beta"), nullptr);
    // The same path gives the same identifier again, but the count was dropped when the file was
    // gone, so it starts from 0.
    EXPECT_EQ(byTitle("Beta")->persistentID(), beta);
    EXPECT_EQ(byTitle("Beta")->playCount(), 0u);
    EXPECT_EQ(byTitle("Alpha")->playCount(), 1u);
}

TEST_F(MediaLibraryTest, FilesAreLocalAndUnprotectedAndFixturesMayDescribeOtherItems)
{
    for (const auto& item : MPMediaQuery().items()) {
        EXPECT_FALSE(item->isCloudItem());
        EXPECT_FALSE(item->hasProtectedAsset());
        EXPECT_EQ(item->valueForProperty(MPMediaItemPropertyHasProtectedAsset), MPMediaPropertyValue(false));
        EXPECT_TRUE(item->assetURL().has_value());
    }

    // contents() gives a snapshot that cannot be modified, so a copy is altered and then put in
    // its place. This describes items that a folder of local files never yields.
    auto prepared = std::make_shared<MediaLibraryContents>(*library->contents());
    for (MediaItemRecord& record : prepared->items) {
        record.protectedAsset = record.title == "First";
        record.cloudItem = record.title == "Second";
    }
    library->setContents(prepared);
    const auto first = byTitle("First");
    EXPECT_TRUE(first->hasProtectedAsset());
    EXPECT_FALSE(first->assetURL().has_value()) << "a protected item's audio cannot be read";
    EXPECT_EQ(first->valueForProperty(MPMediaItemPropertyAssetURL), MPMediaPropertyValue());
    // The two flags are independent: the filter drops Second, the cloud item, and keeps First,
    // which is protected but local.
    MPMediaQuery local = MPMediaQuery::songsQuery();
    local.addFilterPredicate(MPMediaPropertyPredicate::predicateWithValue(false, MPMediaItemPropertyIsCloudItem));
    const auto localTitles = titles(local.items());
    EXPECT_EQ(std::count(localTitles.begin(), localTitles.end(), "Second"), 0);
    EXPECT_EQ(std::count(localTitles.begin(), localTitles.end(), "First"), 1);
}

} // namespace
