// The media-library browser's pages over a Music folder tagged the usual way (title, artist, album, track, no
// album artist: two songs by one artist on one album, one song by another artist on another album), made of
// real files by flac, metaflac and ffmpeg: the Albums page lists both albums, the Artists page files each artist
// under the initial of their name with their own counts and opens their own album, whether the folder was
// indexed before the browser was made or only after it (a first launch), as the real browser's pages show them;
// and the heads such artists are filed under.
#include "tests/app/browser/MediaBrowserTestSupport.h"

#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLiPodLibraryAlbumsViewController.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"
#include "app/browser/VRLiPodLibraryArtistsData.h"
#include "app/browser/VRLiPodLibraryArtistsViewController.h"
#include "app/browser/VRLiPodLibraryPages.h"
#include "app/browser/VRLiPodLibraryPlaylistsViewController.h"
#include "app/browser/VRLiPodLibrarySongsViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/MusicFolder.h"
#include "tests/support/ParamName.h"

using namespace browsertest;
using namespace hosttest;
using platform::ui::AnimationClock;

namespace
{

enum class Indexed { BeforeTheBrowser, AfterTheBrowser };

struct IndexingCase {
    std::string name;
    Indexed when;
};

void PrintTo(const IndexingCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsualTagsSuite : public MediaSuite<UsualTagsSuite>
{
public:
    static std::filesystem::path musicFolder()
    {
        static testsupport::TempDir dir;
        static const bool made =
            testsupport::writeTaggedSongs(dir.file("Music"), dir.file("scratch"), testsupport::usuallyTaggedSongs());
        return made ? dir.file("Music") : std::filesystem::path();
    }

protected:
    void SetUp() override
    {
        MediaSuite::SetUp();
        AnimationClock::shared().setManual(true, 100.0);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        browser.reset();
        window.reset();
        pump(0.05); // queued format look-ups run before the library goes
        AnimationClock::shared().setManual(false);
        MediaSuite::TearDown();
    }
    static void settle() { AnimationClock::shared().advance(UINavigationController::transitionDuration + 0.05); }

    /// The browser in the window, on a page (the page's screen is pushed at its first showing).
    UIViewController* showPage(NSInteger page)
    {
        browser->setPage(page);
        window->layoutIfNeeded();
        settle();
        const auto nav = browser->pageNavigationController(page);
        return nav == nullptr || nav->viewControllers().empty() ? nullptr : nav->viewControllers().front().get();
    }
    static std::vector<std::string> heads(VRLLibraryListViewController& screen)
    {
        std::vector<std::string> out;
        UITableView* table = screen.tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s)
            out.push_back(screen.titleForHeaderInSection(table, s).value_or("-"));
        return out;
    }
    /// Every row's cell, section by section, as the screen fills it for its table.
    template <typename Cell> static std::vector<std::shared_ptr<Cell>> cells(VRLLibraryListViewController& screen)
    {
        std::vector<std::shared_ptr<Cell>> out;
        UITableView* table = screen.tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s)
            for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r)
                out.push_back(std::dynamic_pointer_cast<Cell>(screen.cellForRowAtIndexPath(table, NSIndexPath(s, r))));
        return out;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<VRLiPodLibraryBrowserViewController> browser;
};

class VRLiPodLibraryUsualTagsTest : public UsualTagsSuite, public ::testing::WithParamInterface<IndexingCase>
{
};

TEST_P(VRLiPodLibraryUsualTagsTest, EachArtistHasTheirOwnAlbumOnTheAlbumsAndArtistsPages)
{
    std::shared_ptr<MPMediaLibrary> firstRun;
    if (GetParam().when == Indexed::AfterTheBrowser) {
        // A first launch: the index is new, the pages are made from it before the folder is read.
        std::filesystem::remove(folder->file("first-run.sqlite"));
        firstRun = std::make_shared<MPMediaLibrary>(musicFolder(), folder->file("first-run.sqlite"));
        MPMediaLibrary::setDefaultMediaLibrary(firstRun);
    }
    browser = VRLiPodLibraryPages::makeBrowser();
    window->setRootViewController(browser);
    window->layoutIfNeeded();
    settle();
    if (firstRun != nullptr) {
        // The pages hear of the indexed folder as the root screen tells them: the library's notification.
        bool told = false;
        auto alive = std::make_shared<bool>(true);
        const platform::ScopedObserver observer = platform::observeOnMainThread(
            platform::NotificationCenter::defaultCenter(), MPMediaLibraryDidChangeNotification, alive, [&] {
                browser->mediaLibraryChanged();
                told = true;
            });
        firstRun->beginGeneratingLibraryChangeNotifications();
        EXPECT_EQ(firstRun->synchronize().probed, 3u);
        EXPECT_TRUE(pumpUntil([&] { return told; }));
        firstRun->endGeneratingLibraryChangeNotifications();
    }

    // Albums: both albums, each under its artist.
    auto* albums = dynamic_cast<VRLiPodLibraryAlbumsViewController*>(showPage(3));
    ASSERT_NE(albums, nullptr);
    EXPECT_EQ(heads(*albums), (std::vector<std::string>{"L", "P"}));
    const auto albumCells = cells<VRLAlbumTableViewCell>(*albums);
    ASSERT_EQ(albumCells.size(), 2u);
    EXPECT_EQ(albumCells[0]->albumTitleLabel()->text(), "Low Tide");
    EXPECT_EQ(albumCells[0]->albumArtistLabel()->text(), "Nadia Brook");
    EXPECT_EQ(albumCells[0]->descriptionLabel()->text(), "2 songs");
    EXPECT_EQ(albumCells[1]->albumTitleLabel()->text(), "Paper Roads");
    EXPECT_EQ(albumCells[1]->albumArtistLabel()->text(), "Oskar Lind");
    EXPECT_EQ(albumCells[1]->descriptionLabel()->text(), "1 song");

    // Artists: both, under the initials of their names, with their own counts.
    auto* artists = dynamic_cast<VRLiPodLibraryArtistsViewController*>(showPage(1));
    ASSERT_NE(artists, nullptr);
    EXPECT_EQ(heads(*artists), (std::vector<std::string>{"N", "O"}));
    const auto artistCells = cells<VRLArtistTableViewCell>(*artists);
    ASSERT_EQ(artistCells.size(), 2u);
    EXPECT_EQ(artistCells[0]->artistLabel()->text(), "Nadia Brook");
    EXPECT_EQ(artistCells[0]->descriptionLabel()->text(), "1 album, 2 songs");
    EXPECT_EQ(artistCells[1]->artistLabel()->text(), "Oskar Lind");
    EXPECT_EQ(artistCells[1]->descriptionLabel()->text(), "1 album, 1 song");

    // Each artist's page holds that artist's album and nothing else.
    struct Opened {
        NSIndexPath row;
        std::string artist;
        std::string album;
        std::vector<std::string> tracks;
    };
    const std::shared_ptr<UINavigationController> artistsNav = browser->pageNavigationController(1);
    for (const Opened& expected : {Opened{NSIndexPath(0, 0), "Nadia Brook", "Low Tide", {"Harbour Bell", "Undertow"}},
                                   Opened{NSIndexPath(1, 0), "Oskar Lind", "Paper Roads", {"Dust Lanes"}}}) {
        artists->didSelectRowAtIndexPath(artists->tableView(), expected.row);
        settle();
        auto* tracks = dynamic_cast<VRLiPodLibraryArtistsAlbumsViewController*>(artistsNav->topViewController());
        ASSERT_NE(tracks, nullptr) << expected.artist;
        EXPECT_EQ(tracks->title(), expected.artist);
        ASSERT_EQ(tracks->tableView()->numberOfSections(), 1) << expected.artist;
        ASSERT_TRUE(tracks->data().headerAt(0).has_value());
        EXPECT_EQ(tracks->data().headerAt(0)->title, expected.album);
        std::vector<std::string> titles;
        for (NSInteger r = 0; r < tracks->tableView()->numberOfRowsInSection(0); ++r)
            titles.push_back(tracks->data().rowAt(0, r)->title);
        EXPECT_EQ(titles, expected.tracks) << expected.artist;
        artistsNav->popViewControllerAnimated(false);
        window->layoutIfNeeded();
    }

    auto* songs = dynamic_cast<VRLiPodLibrarySongsViewController*>(showPage(2));
    ASSERT_NE(songs, nullptr);
    EXPECT_EQ(songs->totalSongsLabel()->text(), "3 Songs");

    // The folder holds no playlist: the Playlists page is an empty list, with no footer and no message, as its
    // design has it (unlike the Songs page, it has no count footer to say so).
    auto* playlists = dynamic_cast<VRLiPodLibraryPlaylistsViewController*>(showPage(0));
    ASSERT_NE(playlists, nullptr);
    ASSERT_NE(playlists->tableView(), nullptr);
    EXPECT_EQ(playlists->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(playlists->tableView()->tableFooterView(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Indexing, VRLiPodLibraryUsualTagsTest,
                         ::testing::Values(IndexingCase{"IndexedBeforeTheBrowser", Indexed::BeforeTheBrowser},
                                           IndexingCase{"IndexedAfterTheBrowser", Indexed::AfterTheBrowser}),
                         testsupport::indexedByName);

// The artist of a song without an album artist decides its head: letters by their capital, an article left out;
// an accented initial, a digit and other characters under "#".
struct HeadCase {
    std::string name;
    std::string artist;
    std::string head;
};

void PrintTo(const HeadCase& c, std::ostream* os)
{
    *os << c.name;
}

class UsualTagsArtistHeads : public UsualTagsSuite, public ::testing::WithParamInterface<HeadCase>
{
};

TEST_P(UsualTagsArtistHeads, TheArtistOfASongWithoutAlbumArtistGivesItsHead)
{
    describe([artist = GetParam().artist](MediaItemRecord& r) {
        if (r.title == "Dust Lanes")
            r.artist = artist;
    });
    const VRLiPodLibraryArtistsData data(englishHeads());
    std::optional<std::string> head;
    for (int64_t s = 0; s < data.numberOfSections(); ++s)
        for (int64_t r = 0; r < data.numberOfRows(s); ++r)
            if (data.rowAt(s, r)->name == GetParam().artist)
                head = data.titleForHeader(s);
    EXPECT_EQ(head, GetParam().head);
}

INSTANTIATE_TEST_SUITE_P(
    Artists, UsualTagsArtistHeads,
    ::testing::Values(HeadCase{"PlainName", "Oskar Lind", "O"}, HeadCase{"LowerCase", "oskar lind", "O"},
                      HeadCase{"Article", "The Lanterns", "L"}, HeadCase{"LeadingPunctuation", "(Oskar) Lind", "O"},
                      HeadCase{"AccentedInitial", "Émile Roux", "#"}, HeadCase{"Digit", "3 Pines", "#"}),
    testsupport::indexedByName);

} // namespace
