// Changes of the hi-res lists: deleting a song and an album (the files go from Documents, nothing else is
// touched, the rows go, the counts wait for the reload), the reaction to "VRLHiResSongsUpdated" posted on another
// thread (moved to the main queue, pop before reload where the list pops), the album tracks dropping songs whose
// files went, and the More page returning to itself.
#include "app/browser/VRLHiResAlbumTracksData.h"
#include "app/browser/VRLHiResAlbumsData.h"
#include "app/browser/VRLHiResArtistsData.h"
#include "app/browser/VRLHiResCompilationsData.h"
#include "app/browser/VRLHiResFormatsData.h"
#include "app/browser/VRLHiResGenresData.h"
#include "app/browser/VRLHiResMoreData.h"
#include "app/browser/VRLHiResSongsData.h"

#include "tests/app/browser/HiResBrowserFixture.h"

#include "platform/dispatch/Dispatch.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

class VRLHiResListChangesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::filesystem::path d = sandbox.documents();
        browsertest::writeWav(d / "One/a.wav", {{"INAM", "Alpha"}, {"IPRD", "One"}, {"IART", "Band"}});
        browsertest::writeWav(d / "One/b.wav", {{"INAM", "Beta"}, {"IPRD", "One"}, {"IART", "Band"}});
        browsertest::writeWav(d / "Two/c.wav", {{"INAM", "Gamma"}, {"IPRD", "Two"}, {"IART", "Band"}});
        browsertest::writeDsf(d / "Comp/d.dsf", {{"TIT2", "Delta"}, {"TALB", "Mix"}, {"TCMP", "1"}});
        // A file beside Documents that has the name of a listed one: it must outlive every deletion.
        browsertest::writeWav(sandbox.dataHome() / "virelo" / "a.wav", {{"INAM", "Outside"}});
        library.scan();
        before = browsertest::filesBelow(sandbox.root());
    }

    /// The files that went since SetUp.
    std::vector<std::string> gone() { return browsertest::filesGone(sandbox.root(), before); }

    static bool pumpUntil(const std::function<bool()>& done) { return dispatch::runMainQueueUntil(done, 10.0); }

    testsupport::XdgSandbox sandbox;
    browsertest::Library library;
    std::map<std::string, uintmax_t> before;
};

TEST_F(VRLHiResListChangesTest, DeletingASongRemovesOnlyItsFileAndItsRow)
{
    VRLHiResSongsData songs(library.get(), false, nullptr);
    ASSERT_EQ(songs.numOfSongs(), 4);
    ASSERT_EQ(songs.sectionIndexTitles(), (std::vector<std::string>{"A", "B", "D", "G"}));
    ASSERT_TRUE(songs.isDeletableSong(1, 0));
    ASSERT_TRUE(songs.deleteSong(1, 0)); // Beta
    EXPECT_EQ(gone(), (std::vector<std::string>{"data/virelo/Documents/One/b.wav"}));
    EXPECT_EQ(songs.numberOfSections(), 4) << "the emptied section stays until the reload";
    EXPECT_EQ(songs.numberOfRows(1), 0);
    EXPECT_EQ(songs.heightForHeader(1), 0.0);
    EXPECT_FALSE(songs.titleForHeader(1).has_value());
    EXPECT_EQ(songs.numOfSongs(), 4) << "the footer keeps the old count until the reload";
    EXPECT_FALSE(songs.deleteSong(1, 0)) << "no row left there";
    songs.loadData();
    EXPECT_EQ(songs.numOfSongs(), 3);
    EXPECT_EQ(songs.sectionIndexTitles(), (std::vector<std::string>{"A", "D", "G"}));
}

TEST_F(VRLHiResListChangesTest, DeletingAnAlbumRemovesEveryFileOfItAndItsRow)
{
    VRLHiResAlbumsData albums(library.get(), false, nullptr);
    ASSERT_EQ(albums.sectionIndexTitles(), (std::vector<std::string>{"M", "O", "T"}));
    ASSERT_TRUE(albums.isDeletableAlbum(1, 0));
    ASSERT_TRUE(albums.deleteAlbum(1, 0)); // One
    auto missing = gone();
    std::sort(missing.begin(), missing.end());
    EXPECT_EQ(missing,
              (std::vector<std::string>{"data/virelo/Documents/One/a.wav", "data/virelo/Documents/One/b.wav"}));
    EXPECT_EQ(albums.numberOfRows(1), 0);
    EXPECT_EQ(albums.retrieveAlbumByNSIndexPath(1, 0), nullptr);
}

TEST_F(VRLHiResListChangesTest, DeletingACompilationGoesThroughTheLibrary)
{
    VRLHiResCompilationsData compilations(library.get(), false, nullptr);
    compilations.loadData();
    ASSERT_EQ(compilations.numberOfSections(), 1);
    ASSERT_TRUE(compilations.isDeletableAlbum(0, 0));
    ASSERT_TRUE(compilations.deleteAlbum(0, 0));
    EXPECT_EQ(gone(), (std::vector<std::string>{"data/virelo/Documents/Comp/d.dsf"}));
    EXPECT_EQ(compilations.numberOfRows(0), 0);
}

TEST_F(VRLHiResListChangesTest, AlbumTracksDeleteARowAndDropSongsWhoseFilesWentOnALibraryChange)
{
    VRLHiResAlbumsData albums(library.get(), false, nullptr);
    const auto request = albums.selectTableByIndex(1, 0); // One
    ASSERT_TRUE(request.has_value());
    std::vector<SongArray> shown = request->albums;
    shown.push_back(albums.selectTableByIndex(2, 0)->albums[0]); // Two
    VRLHiResAlbumTracksData tracks(library.get(), nullptr, VRLHiResAlbumTracksData::Variant::Artists, shown);
    int reloads = 0;
    tracks.setReloadHandler([&] { ++reloads; });
    tracks.startObservingLibrary();

    ASSERT_TRUE(tracks.deleteSong(0, 0));
    EXPECT_EQ(tracks.numberOfRows(0), 1);
    EXPECT_EQ(request->albums[0].size(), 2u) << "the creator's arrays are not changed";
    ASSERT_TRUE(tracks.deleteSong(0, 0));
    EXPECT_EQ(tracks.numberOfSections(), 2) << "the emptied album keeps its section until the library changes";
    EXPECT_FALSE(tracks.headerTexts(0).hasAlbum);
    EXPECT_EQ(gone().size(), 2u);

    std::filesystem::remove(sandbox.documents() / "Two/c.wav"); // gone behind the library's back
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
    }).join();
    ASSERT_TRUE(pumpUntil([&] { return reloads == 1; }));
    EXPECT_EQ(tracks.numberOfSections(), 0) << "both albums lost all their songs";
}

TEST_F(VRLHiResListChangesTest, ALibraryChangeOnAnotherThreadReloadsOnTheMainThreadInTheListsOrder)
{
    VRLHiResSongsData songs(library.get(), false, nullptr);
    VRLHiResAlbumsData albums(library.get(), false, nullptr);
    VRLHiResArtistsData artists(library.get(), false);
    VRLHiResGenresData genres(library.get(), false);
    std::vector<std::string> calls;
    auto hook = [&](const std::string& what) {
        return [&calls, what] {
            EXPECT_TRUE(dispatch::isMainThread());
            calls.push_back(what);
        };
    };
    songs.setPopToRootHandler(hook("songs pop"));
    songs.setReloadHandler(hook("songs reload"));
    albums.setPopToRootHandler(hook("albums pop"));
    albums.setReloadHandler(hook("albums reload"));
    artists.setPopToRootHandler(hook("artists pop"));
    artists.setReloadHandler(hook("artists reload"));
    genres.setReloadHandler(hook("genres reload"));
    EXPECT_FALSE(genres.isObservingLibrary()) << "observes from its view load";
    genres.startObservingLibrary();

    std::filesystem::remove(sandbox.documents() / "Two/c.wav");
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
    }).join();
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 6; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"songs reload", "albums pop", "albums reload", "artists pop",
                                               "artists reload", "genres reload"}));
    EXPECT_EQ(songs.numOfSongs(), 3) << "loaded again before the table reloads";
    EXPECT_TRUE(genres.isLoaded());
}

TEST_F(VRLHiResListChangesTest, AChangeQueuedForAListThatIsGoneDoesNothing)
{
    int reloads = 0;
    {
        VRLHiResSongsData songs(library.get(), false, nullptr);
        songs.setReloadHandler([&] { ++reloads; });
        platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
    }
    VRLHiResSongsData witness(library.get(), false, nullptr);
    bool witnessed = false;
    witness.setReloadHandler([&] { witnessed = true; });
    platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
    ASSERT_TRUE(pumpUntil([&] { return witnessed; }));
    EXPECT_EQ(reloads, 0);
}

TEST_F(VRLHiResListChangesTest, TheMorePageReturnsToItselfOnALibraryChange)
{
    VRLHiResMoreData more;
    int pops = 0;
    more.startObservingLibrary([&] {
        EXPECT_TRUE(dispatch::isMainThread());
        ++pops;
    });
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
    }).join();
    ASSERT_TRUE(pumpUntil([&] { return pops == 1; }));
}

} // namespace
