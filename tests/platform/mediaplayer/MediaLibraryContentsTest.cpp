// The snapshot's identifiers and collation keys: stable IDs, album identity, and the order people expect.
#include "platform/mediaplayer/MediaLibraryContents.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mediaplayer;

namespace
{

TEST(MediaLibraryContents, IdentifiersDependOnThePathOnly)
{
    EXPECT_EQ(persistentIDForPath("A/b.flac"), persistentIDForPath("A/b.flac"));
    EXPECT_NE(persistentIDForPath("A/b.flac"), persistentIDForPath("A/c.flac"));
    EXPECT_NE(persistentIDForPath("A/b.m3u"), playlistPersistentIDForPath("A/b.m3u"));
    EXPECT_NE(stableIdentifier(""), 0u);
    // FNV-1a of "item:" and the path, mixed by splitmix64's finaliser (computed independently): IDs that users
    // keep (settings, song lists) must never change.
    EXPECT_EQ(persistentIDForPath("Artist/Album/01 Song.flac"), 4438861099969129326ull);
}

TEST(MediaLibraryContents, AlbumsAreTitleWithAlbumArtistOrCompilation)
{
    MediaItemRecord a, b;
    a.albumTitle = b.albumTitle = "Hits";
    a.artist = "X";
    b.artist = "Y";
    EXPECT_NE(albumPersistentIDFor(a), albumPersistentIDFor(b)); // two artists' albums of the same title
    a.compilation = b.compilation = true;
    EXPECT_EQ(albumPersistentIDFor(a), albumPersistentIDFor(b)); // one compilation
    a.albumArtist = b.albumArtist = "Various";
    a.compilation = false;
    EXPECT_EQ(albumPersistentIDFor(a), albumPersistentIDFor(b)); // the album artist decides
}

TEST(MediaLibraryContents, KeysOrderCaseAccentsAndNumbersAsPeopleExpect)
{
    MediaLibraryContents contents;
    // "Äpfel" before "apple": letters first (f before p), accents and case only then.
    const std::vector<std::string> expected = {"Äpfel", "apple", "Song 2", "song 10", "Zebra"};
    std::vector<std::string> shuffled = {"Zebra", "song 10", "Äpfel", "Song 2", "apple"};
    for (const std::string& title : shuffled) {
        MediaItemRecord r;
        r.title = title;
        r.persistentID = persistentIDForPath(title);
        contents.items.push_back(r);
    }
    contents.finish();
    std::vector<const MediaItemRecord*> sorted;
    for (const auto& r : contents.items)
        sorted.push_back(&r);
    std::sort(sorted.begin(), sorted.end(), [](auto* x, auto* y) { return x->titleKey < y->titleKey; });
    std::vector<std::string> titles;
    for (const auto* r : sorted)
        titles.push_back(*r->title);
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(contents.findItem(persistentIDForPath("Zebra"))->title, "Zebra");
    EXPECT_EQ(contents.findItem(12345), nullptr);
}

} // namespace
