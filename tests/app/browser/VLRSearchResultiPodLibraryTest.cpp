// The media-library search providers over the generated Music folder (tags changed in the snapshot where a
// case needs them): fields tested in order, orders by the article-free key with numbers by value, compilations
// found by their album artist, cloud items never found, and the descriptions of the rows.
#include "app/browser/VLRSearchResultiPodLibraryAlbum.h"
#include "app/browser/VLRSearchResultiPodLibraryArtist.h"
#include "app/browser/VLRSearchResultiPodLibraryCompilation.h"
#include "app/browser/VLRSearchResultiPodLibrarySong.h"
#include "app/browser/VRLAlbumTableViewCell.h"

#include "tests/app/browser/MediaBrowserTestSupport.h"

#include <gtest/gtest.h>

using namespace browsertest;

namespace
{

// Shared helpers for the provider tests. A test that needs special tags first calls describe to
// edit the records, then builds its provider and searches, so the query sees the edited library.
class VLRSearchResultiPodLibraryTest : public MediaSuite<VLRSearchResultiPodLibraryTest>
{
protected:
    static std::vector<std::string> albumTitles(const std::vector<VRLMediaList::Collection>& found)
    {
        std::vector<std::string> titles;
        for (const auto& c : found)
            titles.push_back(c->representativeItem()->albumTitle().value_or("<none>"));
        return titles;
    }
};

TEST_F(VLRSearchResultiPodLibraryTest, SongsAreFoundByTitleAlbumOrArtistAndOrderedByTitleWithoutArticle)
{
    describe([](MediaItemRecord& r) {
        const std::map<std::string, std::string> renamed = {
            {"Angie", "The Zoo"}, {"Alpha", "A Song"}, {"Beta", "Track 10"}, {"Air", "Track 2"}};
        // The has_value test must come first, because the title is dereferenced right after it.
        // Giving all four renamed songs the same artist lets one query find them through the
        // artist field, since none of the new titles contains the query text.
        if (r.title.has_value() && renamed.contains(*r.title)) {
            r.title = renamed.at(*r.title);
            r.artist = "Sorter";
        }
    });
    VLRSearchResultiPodLibrarySong songs;
    songs.searchByQuery("SORTER");
    std::vector<std::string> titles;
    for (const VRLSongInfo& song : songs.result())
        titles.push_back(song.title());
    // Sort keys drop the article: "A Song" counts as Song and "The Zoo" as Zoo, giving S, T, T, Z.
    // Between the two tracks the number decides by value, 2 before 10; comparing characters would
    // put "Track 10" first.
    EXPECT_EQ(titles, (std::vector<std::string>{"A Song", "Track 2", "Track 10", "The Zoo"}));
    for (const VRLSongInfo& song : songs.result()) {
        EXPECT_TRUE(song.songInfo().isiPodLibrary);
        EXPECT_EQ(song.songInfo().playlistInfo.songListType, VRLSongListTypeSongs);
        EXPECT_EQ(song.songInfo().playlistInfo.playlistID, 0u);
    }
    // Reuses the provider that still holds four songs, so a count of zero shows that the earlier
    // rows were cleared.
    songs.searchByQuery("");
    EXPECT_EQ(songs.countResult(), 0) << "an empty query empties what was found";
}

TEST_F(VLRSearchResultiPodLibraryTest, ACompilationFoundOnlyByItsAlbumArtistIsListedAndAlbumsHoldItToo)
{
    // Puts the searched word into the album artist of compilation items only, leaving the album
    // title "Hits Vol" without it. A hit for "label" can therefore come only from the album
    // artist.
    describe([](MediaItemRecord& r) {
        if (r.compilation)
            r.albumArtist = "Label Beat";
    });
    VLRSearchResultiPodLibraryCompilation compilations;
    compilations.searchByQuery("label");
    EXPECT_EQ(albumTitles(compilations.result()), (std::vector<std::string>{"Hits Vol"}));
    VLRSearchResultiPodLibraryAlbum albums;
    albums.searchByQuery("label");
    EXPECT_TRUE(albums.result().empty()) << "the album search tests the title only";
    // A word from the title finds the same compilation here, so its absence for "label" comes from
    // the field tested and not from albums leaving compilations out.
    albums.searchByQuery("vol");
    EXPECT_EQ(albumTitles(albums.result()), (std::vector<std::string>{"Hits Vol"}));
}

TEST_F(VLRSearchResultiPodLibraryTest, AlbumsAndArtistsOrderWithoutArticleAndItemsWithoutAlbumArtistNeverMatch)
{
    VLRSearchResultiPodLibraryAlbum albums;
    albums.searchByQuery("s");
    // The query matches anywhere in the title and in either case: the last letter of "Blue Notes"
    // and the first of "Sticky" both count. "The Suites" is ordered as Suites, which follows
    // Sticky because t comes before u.
    EXPECT_EQ(albumTitles(albums.result()),
              (std::vector<std::string>{"Blue Notes", "Hits Vol", "Sticky", "The Suites"}));
    VLRSearchResultiPodLibraryArtist artists;
    artists.searchByQuery("the");
    std::vector<std::string> names;
    for (const auto& c : artists.result())
        names.push_back(c->representativeItem()->albumArtist().value_or("<none>"));
    // Matching uses the full name, so "the" finds both artists, while ordering ignores the article
    // and compares Orchestra with Rolling Band.
    EXPECT_EQ(names, (std::vector<std::string>{"The Orchestra", "The Rolling Band"}));
    artists.searchByQuery("singer");
    EXPECT_EQ(artists.countResult(), 0) << "Alpha Singer has no album artist";
}

TEST_F(VLRSearchResultiPodLibraryTest, CloudItemsAppearInNoSection)
{
    describe([](MediaItemRecord& r) { r.cloudItem = true; });
    VLRSearchResultiPodLibrarySong songs;
    VLRSearchResultiPodLibraryAlbum albums;
    VLRSearchResultiPodLibraryArtist artists;
    VLRSearchResultiPodLibraryCompilation compilations;
    // The base class pointer lets one loop run the same check on the four providers. The query "s"
    // finds four albums when the items are local, so zero here comes from the cloud flag.
    for (VLRSearchResult* provider : std::vector<VLRSearchResult*>{&songs, &albums, &artists, &compilations}) {
        provider->searchByQuery("s");
        EXPECT_EQ(provider->countResult(), 0);
    }
}

TEST_F(VLRSearchResultiPodLibraryTest, AlbumDescriptionsCountSongsAndMinutes)
{
    // One case: the lengths given to the songs of the album, one entry per song that stays
    // visible, and the description expected for the row.
    struct Case {
        std::vector<double> seconds;
        std::string text;
    };
    // The expected minutes follow the total rounded to the nearest minute, and a zero is left out:
    // 40 s gives 1, 40 + 40 = 80 s gives 1, while 10 + 15 = 25 s and 29.4 s give 0 and show only
    // the song count.
    for (const Case& c : {Case{{40}, "1 song, 1 min"}, Case{{40, 40}, "2 songs, 1 min"}, Case{{10, 15}, "2 songs"},
                          Case{{29.4}, "1 song"}}) {
        // Counts the lengths handed out across the calls of the lambda, so it is captured by
        // reference and starts again at zero for each case.
        size_t next = 0;
        describe([&](MediaItemRecord& r) {
            if (r.albumTitle == std::optional<std::string>("Sticky")) {
                if (next < c.seconds.size())
                    r.playbackDuration = c.seconds[next++];
                else
                    r.cloudItem = true; // left out of every query
            }
        });
        VLRSearchResultiPodLibraryAlbum albums;
        albums.searchByQuery("sticky");
        ASSERT_EQ(albums.countResult(), 1);
        auto table = UITableView::create(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
        // The cell is returned as a more general type. The cast yields null for any other kind of
        // cell, which the assertion below catches before the label is read.
        auto cell = std::dynamic_pointer_cast<VRLAlbumTableViewCell>(albums.setupSearchTableCell(*table, 0));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->descriptionLabel()->text(), c.text);
    }
}

} // namespace
