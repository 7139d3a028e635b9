// The search results screen in a navigation controller in a 375 x 667 window, with the real host on a paced
// capture route, over a generated Music folder and a generated hi-res Documents folder: its four fixed sections
// and their headers, the providers of each library type (rebuilt only when the type changes), a query searched
// again whenever it is set, the dim button over the rows while the text is edited (one tap ends the typing and
// opens the row), taps that play through the host or open album screens, and a headless render with all four
// sections probed at a few pixels.
#include "app/browser/VRLSearchResultViewController.h"
#include "app/browser/VLRSearchResultHiResLibraryAlbum.h"
#include "app/browser/VLRSearchResultHiResLibraryArtist.h"
#include "app/browser/VLRSearchResultHiResLibraryCompilation.h"
#include "app/browser/VLRSearchResultHiResLibrarySong.h"
#include "app/browser/VLRSearchResultiPodLibraryAlbum.h"
#include "app/browser/VLRSearchResultiPodLibraryArtist.h"
#include "app/browser/VLRSearchResultiPodLibraryCompilation.h"
#include "app/browser/VLRSearchResultiPodLibrarySong.h"
#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLHiResArtistsAlbumsViewController.h"
#include "app/browser/VRLHiResListData.h"
#include "app/browser/VRLSongTableViewCell.h"
#include "app/browser/VRLiPodLibraryArtistsAlbumsViewController.h"
#include "app/browser/VRLiPodLibraryImporter.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include "tests/app/browser/HiResBrowserFixture.h"
#include "tests/app/browser/MediaBrowserTestSupport.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace browsertest;
using namespace hosttest;
using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

namespace
{

constexpr NSInteger kArtists = 0, kAlbums = 1, kSongs = 2, kCompilations = 3;

class VRLSearchResultViewControllerTest : public MediaSuite<VRLSearchResultViewControllerTest>
{
public:
    // The hi-res library: for the query "blue" one artist, two albums, four songs and one compilation.
    static void writeDocuments(const std::filesystem::path& documents)
    {
        writeWav(documents / "Hi/monk.wav", {{"INAM", "Blue Monk"}, {"IPRD", "Blue Hour"}, {"IART", "Monk"}}, 8000,
                 30.0);
        writeWav(documents / "Hi/night.wav", {{"INAM", "Night"}, {"IPRD", "Blue Hour"}, {"IART", "Monk"}}, 8000, 0.3);
        writeWav(documents / "Hi/red.wav", {{"INAM", "Red"}, {"IPRD", "Red Hour"}, {"IART", "Monk"}}, 8000, 0.3);
        writeDsf(documents / "Hi/mix1.dsf", {{"TIT2", "Blue Mix"},
                                             {"TALB", "Blue Hits"},
                                             {"TPE1", "Singer"},
                                             {"TPE2", "Blue Label"},
                                             {"TRCK", "1"},
                                             {"TCMP", "1"}});
        writeDsf(documents / "Hi/mix2.dsf", {{"TIT2", "%@ and %n"},
                                             {"TALB", "Blue Hits"},
                                             {"TPE1", "Other"},
                                             {"TPE2", "Blue Label"},
                                             {"TRCK", "2"},
                                             {"TCMP", "1"}});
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
        window.reset();
        nav.reset();
        searchController.reset();
        pump(0.05);
        AnimationClock::shared().setManual(false);
        MediaSuite::TearDown();
    }
    /// The screen as the root screen builds it: the screen, its navigation controller and a search controller
    /// on that navigation controller; shown in the window.
    std::shared_ptr<VRLSearchResultViewController> open(int64_t libraryType)
    {
        auto screen = std::make_shared<VRLSearchResultViewController>(); // the suite's hi-res library is shared
        screen->setLibraryType(libraryType);
        nav = UINavigationController::initWithRootViewController(screen);
        searchController = UISearchController::create(nav);
        screen->setSearchController(searchController);
        window->setRootViewController(nav);
        window->layoutIfNeeded();
        return screen;
    }
    static void settle() { AnimationClock::shared().advance(UINavigationController::transitionDuration + 0.05); }
    static NSInteger rows(VRLSearchResultViewController& screen, NSInteger section)
    {
        return screen.numberOfRowsInSection(screen.tableView(), section);
    }
    std::vector<NSInteger> counts(VRLSearchResultViewController& screen)
    {
        return {rows(screen, kArtists), rows(screen, kAlbums), rows(screen, kSongs), rows(screen, kCompilations)};
    }
    void tapAt(CGPoint point)
    {
        window->sendTouchBegan(point, now);
        window->sendTouchEnded(point, now + 0.05);
        now += 1;
    }
    void tapRow(VRLSearchResultViewController& screen, const NSIndexPath& path)
    {
        UITableView& table = *screen.tableView();
        table.scrollToRowAtIndexPath(path, UITableViewScrollPositionTop, false);
        window->layoutIfNeeded();
        const CGRect r = table.convertRectToView(table.rectForRowAtIndexPath(path), nullptr);
        tapAt({CGRectGetMidX(r), CGRectGetMidY(r)});
    }
    template <typename Provider> static Provider* provider(VRLSearchResultViewController& screen, const char* title)
    {
        return dynamic_cast<Provider*>(screen.searchHandler(title));
    }
    static std::string headerLabelText(VRLSearchResultViewController& screen, NSInteger section)
    {
        std::shared_ptr<UIView> header = screen.viewForHeaderInSection(screen.tableView(), section);
        if (header == nullptr)
            return "<none>";
        for (const auto& sub : header->subviews())
            if (auto* label = dynamic_cast<UILabel*>(sub.get()))
                return label->text();
        return "<no label>";
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<UISearchController> searchController;
    double now = 10;
};

TEST_F(VRLSearchResultViewControllerTest, BeforeAnyQueryFourEmptySectionsWithoutHeaders)
{
    auto screen = open(VRLLibraryTypeiPod);
    EXPECT_EQ(screen->sectionTitles(), (std::vector<std::string>{"Artists", "Albums", "Songs", "Compilations"}));
    EXPECT_EQ(screen->libraryType(), VRLLibraryTypeiPod);
    EXPECT_FALSE(screen->query().has_value());
    EXPECT_EQ(screen->numberOfSectionsInTableView(screen->tableView()), 4);
    EXPECT_EQ(counts(*screen), (std::vector<NSInteger>{0, 0, 0, 0}));
    for (NSInteger s = 0; s < 4; ++s) {
        EXPECT_EQ(screen->heightForHeaderInSection(screen->tableView(), s), 0);
        EXPECT_EQ(screen->viewForHeaderInSection(screen->tableView(), s), nullptr);
    }
    EXPECT_FALSE(screen->dummyView()->isHidden()) << "the dim button starts visible";
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_FALSE(searchController->searchBar()->isHidden());

    screen->setQuery("");
    EXPECT_EQ(counts(*screen), (std::vector<NSInteger>{0, 0, 0, 0})) << "an empty query";
}

struct TypeCase {
    std::string name;
    int64_t type;
    std::vector<std::string> providers; // the class of each section's provider, "" for none
};

void PrintTo(const TypeCase& c, std::ostream* os)
{
    *os << c.name;
}

class VRLSearchResultProvidersTest : public VRLSearchResultViewControllerTest,
                                     public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(VRLSearchResultProvidersTest, EachLibraryTypeHasItsProvidersAndPushingOnesGetTheNavigationController)
{
    auto screen = open(GetParam().type);
    std::vector<std::string> classes;
    for (const std::string& title : screen->sectionTitles()) {
        VLRSearchResult* handler = screen->searchHandler(title);
        classes.push_back(handler == nullptr ? "" : typeid(*handler).name());
        if (auto* pushing = dynamic_cast<VRLSearchResultPushing*>(handler)) {
            EXPECT_EQ(pushing->navigationController(), nav) << title;
        }
    }
    EXPECT_EQ(classes, GetParam().providers);
    screen->setQuery("blue");
    if (GetParam().providers.front().empty()) {
        EXPECT_FALSE(screen->hasSearchHandlers());
        EXPECT_EQ(counts(*screen), (std::vector<NSInteger>{0, 0, 0, 0}));
        screen->didSelectRowAtIndexPath(screen->tableView(), {kSongs, 0}); // nothing to select, nothing breaks
    }
}

INSTANTIATE_TEST_SUITE_P(Types, VRLSearchResultProvidersTest,
                         ::testing::Values(TypeCase{"MediaLibrary",
                                                    VRLLibraryTypeiPod,
                                                    {typeid(VLRSearchResultiPodLibraryArtist).name(),
                                                     typeid(VLRSearchResultiPodLibraryAlbum).name(),
                                                     typeid(VLRSearchResultiPodLibrarySong).name(),
                                                     typeid(VLRSearchResultiPodLibraryCompilation).name()}},
                                           TypeCase{"HiResLibrary",
                                                    VRLLibraryTypeHiRes,
                                                    {typeid(VLRSearchResultHiResLibraryArtist).name(),
                                                     typeid(VLRSearchResultHiResLibraryAlbum).name(),
                                                     typeid(VLRSearchResultHiResLibrarySong).name(),
                                                     typeid(VLRSearchResultHiResLibraryCompilation).name()}},
                                           TypeCase{"UnknownType", 7, {"", "", "", ""}}),
                         testsupport::byName);

TEST_F(VRLSearchResultViewControllerTest, OnlyAChangedLibraryTypeRebuildsTheProvidersAndSearchesTheStoredQueryAgain)
{
    auto screen = open(VRLLibraryTypeiPod);
    screen->setQuery("blue");
    EXPECT_EQ(counts(*screen), (std::vector<NSInteger>{0, 1, 2, 0})) << "Blue Notes; kind of blue and 9 to 5";
    VLRSearchResult* before = screen->searchHandler("Songs");
    screen->setLibraryType(VRLLibraryTypeiPod);
    EXPECT_EQ(screen->searchHandler("Songs"), before) << "the same type keeps its providers";

    screen->setLibraryType(VRLLibraryTypeHiRes);
    EXPECT_NE(provider<VLRSearchResultHiResLibrarySong>(*screen, "Songs"), nullptr);
    EXPECT_EQ(screen->query(), std::optional<std::string>("blue"));
    EXPECT_EQ(counts(*screen), (std::vector<NSInteger>{1, 2, 4, 1})) << "searched again at once";

    screen->setLibraryType(VRLLibraryTypeiPod);
    EXPECT_EQ(counts(*screen), (std::vector<NSInteger>{0, 1, 2, 0}));
}

TEST_F(VRLSearchResultViewControllerTest, TheSameTextSearchesAgainAndRefreshSeesALibraryChange)
{
    auto screen = open(VRLLibraryTypeiPod);
    screen->setQuery("blue");
    ASSERT_EQ(rows(*screen, kSongs), 2);
    describe([](MediaItemRecord& r) { r.cloudItem = r.title == std::optional<std::string>("kind of blue"); });
    screen->setQuery("blue");
    EXPECT_EQ(rows(*screen, kSongs), 1) << "cloud items are never found";
    describe([](MediaItemRecord&) {});
    VLRSearchResult* before = screen->searchHandler("Songs");
    screen->refresh();
    EXPECT_EQ(rows(*screen, kSongs), 2);
    EXPECT_NE(screen->searchHandler("Songs"), before) << "refresh makes new providers";
}

TEST_F(VRLSearchResultViewControllerTest, HeadersReadTheLocalizedTitleAndCountAndSongRowsAreLower)
{
    auto screen = open(VRLLibraryTypeiPod);
    screen->setQuery("s");
    const std::vector<NSInteger> found = counts(*screen);
    for (NSInteger n : found)
        ASSERT_GT(n, 0) << "every section holds results";
    const std::vector<std::string> names = {"Artists", "Albums", "Songs", "Compilations"};
    for (NSInteger s = 0; s < 4; ++s) {
        EXPECT_EQ(headerLabelText(*screen, s), names[s] + " (" + std::to_string(found[s]) + ")");
        EXPECT_EQ(screen->heightForHeaderInSection(screen->tableView(), s), 24);
        EXPECT_EQ(screen->heightForRowAtIndexPath(screen->tableView(), {s, 0}), s == kSongs ? 56 : 64);
    }
    EXPECT_EQ(VRLSearchResultViewController::headerText("Songs %@", 3), "Songs %@ (3)");
    EXPECT_EQ(VRLSearchResultViewController::headerText("%n%@", 0), "%n%@ (0)");
}

TEST_F(VRLSearchResultViewControllerTest, MediaRowsReadTheirItemsAndDescriptions)
{
    auto screen = open(VRLLibraryTypeiPod);
    screen->setQuery("miles");
    ASSERT_EQ(rows(*screen, kArtists), 1);
    auto artist = std::dynamic_pointer_cast<VRLArtistTableViewCell>(
        screen->cellForRowAtIndexPath(screen->tableView(), {kArtists, 0}));
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->artistLabel()->text(), "Miles Ahead");
    EXPECT_EQ(artist->descriptionLabel()->text(), "1 album, 2 songs");

    screen->setQuery("hits");
    ASSERT_EQ(rows(*screen, kCompilations), 1);
    ASSERT_EQ(rows(*screen, kAlbums), 1) << "a compilation is an album too";
    auto comp = std::dynamic_pointer_cast<VRLAlbumTableViewCell>(
        screen->cellForRowAtIndexPath(screen->tableView(), {kCompilations, 0}));
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->albumTitleLabel()->text(), "Hits Vol");
    EXPECT_EQ(comp->albumArtistLabel()->text(), "Various Artists");
    EXPECT_EQ(comp->descriptionLabel()->text(), "2 songs");
    EXPECT_FALSE(comp->nowPlaying());

    screen->setQuery("sticky");
    auto album = std::dynamic_pointer_cast<VRLAlbumTableViewCell>(
        screen->cellForRowAtIndexPath(screen->tableView(), {kAlbums, 0}));
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->descriptionLabel()->text(), "2 songs, 1 min") << "30 s and 59.4 s";
    auto song = std::dynamic_pointer_cast<VRLSongTableViewCell>(
        screen->cellForRowAtIndexPath(screen->tableView(), {kSongs, 0}));
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(song->reuseIdentifier(), "Search:iPodLibrary:VRLSongTableViewCell");
    EXPECT_EQ(song->formatLabel()->text(), "FLAC");
    EXPECT_TRUE(song->playable());
}

// The root screen's part: the bar's editing shown and ended on the results screen.
struct EditingForwarder : UISearchBarDelegate {
    explicit EditingForwarder(VRLSearchResultViewController& s) : screen(s) {}
    void searchBarTextDidBeginEditing(UISearchBar*) override { screen.enterQueryEdit(); }
    void searchBarTextDidEndEditing(UISearchBar*) override { screen.exitQueryEdit(); }
    VRLSearchResultViewController& screen;
};

TEST_F(VRLSearchResultViewControllerTest, WhileEditingOneTapEndsTheTypingAndOpensTheRow)
{
    auto screen = open(VRLLibraryTypeiPod);
    screen->setQuery("blue");
    ASSERT_EQ(rows(*screen, kAlbums), 1);
    EditingForwarder forwarder(*screen);
    UISearchBar* searchBar = searchController->searchBar();
    searchBar->setDelegate(&forwarder);
    // The bar in the window below the rows, so that it can take the keyboard.
    std::shared_ptr<UIView> bar = searchBar->shared_from_this();
    bar->setFrame(CGRectMake(0, 600, 375, 44));
    window->addSubview(bar);
    ASSERT_TRUE(searchBar->becomeFirstResponder());
    EXPECT_FALSE(screen->dummyView()->isHidden()) << "the dim button lies over the rows while the text is edited";
    tapRow(*screen, {kAlbums, 0});
    settle();
    EXPECT_FALSE(searchBar->isFirstResponder()) << "the keyboard went";
    EXPECT_TRUE(screen->dummyView()->isHidden());
    auto* album = dynamic_cast<VRLiPodLibraryArtistsAlbumsViewController*>(nav->topViewController());
    ASSERT_NE(album, nullptr) << "the same tap opened the row";
    EXPECT_EQ(album->title(), "Blue Notes");
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow().has_value()) << "deselected after the tap";
    EXPECT_TRUE(searchBar->isHidden()) << "hidden while a result screen covers the results";
    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_FALSE(searchBar->isHidden());

    // Once editing has ended, a tap opens a row as well.
    tapRow(*screen, {kAlbums, 0});
    settle();
    EXPECT_NE(dynamic_cast<VRLiPodLibraryArtistsAlbumsViewController*>(nav->topViewController()), nullptr);
    searchBar->setDelegate(nullptr);
}

TEST_F(VRLSearchResultViewControllerTest, MediaArtistAndCompilationTapsOpenTheirAlbumsTitledWithTheAlbumArtist)
{
    auto screen = open(VRLLibraryTypeiPod);
    screen->exitQueryEdit();
    screen->setQuery("rolling");
    tapRow(*screen, {kArtists, 0});
    settle();
    auto* artist = dynamic_cast<VRLiPodLibraryArtistsAlbumsViewController*>(nav->topViewController());
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->title(), "The Rolling Band");
    nav->popViewControllerAnimated(false);
    settle();

    screen->setQuery("hits");
    tapRow(*screen, {kCompilations, 0});
    settle();
    auto* comp = dynamic_cast<VRLiPodLibraryArtistsAlbumsViewController*>(nav->topViewController());
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->title(), "Various Artists");
}

TEST_F(VRLSearchResultViewControllerTest, AMediaSongTapPlaysItAloneThroughTheImporter)
{
    VRLHost& host = rig.up();
    auto screen = open(VRLLibraryTypeiPod);
    screen->exitQueryEdit();
    screen->setQuery("blue");
    auto* songs = provider<VLRSearchResultiPodLibrarySong>(*screen, "Songs");
    ASSERT_NE(songs, nullptr);
    ASSERT_EQ(songs->countResult(), 2);
    EXPECT_EQ(songs->result()[0].title(), "9 to 5") << "by title, numbers first";
    EXPECT_EQ(songs->result()[1].title(), "kind of blue");
    NotificationLog log({VRLiPodLibraryImporter::songSelectedNotification});
    tapRow(*screen, {kSongs, 1});
    const VRLSongIdentifier current = host.getCurrentSongIdentifier();
    EXPECT_TRUE(current.isiPodLibrary);
    EXPECT_EQ(current.songID, itemTitled("kind of blue")->persistentID());
    EXPECT_EQ(current.playlistInfo.songListType, VRLSongListTypeSongs);
    EXPECT_EQ(current.playlistInfo.playlistPlayOrder, 0u);
    EXPECT_EQ(current.playlistInfo.playlistID, 0u);
    EXPECT_EQ(host.getSongList().size(), 1u) << "a play list of that one song";
    EXPECT_TRUE(pumpUntil([&] { return log.count(VRLiPodLibraryImporter::songSelectedNotification) == 1; }));
}

TEST_F(VRLSearchResultViewControllerTest, AProtectedMediaSongIsDimmedAndItsTapPresentsTheAlert)
{
    describe([](MediaItemRecord& r) { r.protectedAsset = r.title == std::optional<std::string>("kind of blue"); });
    VRLHost& host = rig.up();
    auto screen = open(VRLLibraryTypeiPod);
    screen->exitQueryEdit();
    screen->setQuery("kind of");
    ASSERT_EQ(rows(*screen, kSongs), 1);
    auto cell = std::dynamic_pointer_cast<VRLSongTableViewCell>(
        screen->cellForRowAtIndexPath(screen->tableView(), {kSongs, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->playable());
    tapRow(*screen, {kSongs, 0});
    auto* alert = dynamic_cast<UIAlertController*>(nav->presentedViewController());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Cannot Play Song");
    EXPECT_FALSE(host.hasCurrentSong());
}

TEST_F(VRLSearchResultViewControllerTest, AHiResSongTapPlaysItWithEveryFoundSongAndIsNotRestartedFromTheSameKind)
{
    VRLHost& host = rig.up();
    auto screen = open(VRLLibraryTypeHiRes);
    screen->exitQueryEdit();
    screen->setQuery("blue");
    auto* songs = provider<VLRSearchResultHiResLibrarySong>(*screen, "Songs");
    ASSERT_NE(songs, nullptr);
    std::vector<std::string> titles;
    for (const SongPropertyPtr& song : songs->result())
        titles.push_back(song->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"%@ and %n", "Blue Mix", "Blue Monk", "Night"}));

    NotificationLog log({VRLHiResListDataBase::songSelectedNotification, VRLHost::curPlayTrackChangedNotification});
    tapRow(*screen, {kSongs, 2});
    EXPECT_EQ(host.getCurrentSongIdentifier().filePath, "Hi/monk.wav");
    EXPECT_EQ(host.getCurrentSongIdentifier().playlistInfo.songListType, VRLSongListTypeSongs);
    ASSERT_EQ(host.getSongList().size(), 4u);
    EXPECT_EQ(host.getSongList()[3].filePath, "Hi/night.wav") << "in display order";
    EXPECT_EQ(log.count(VRLHiResListDataBase::songSelectedNotification), 1);
    ASSERT_TRUE(pumpUntil([&] { return log.count(VRLHost::curPlayTrackChangedNotification) == 1; }));

    tapRow(*screen, {kSongs, 2});
    pump();
    EXPECT_EQ(log.count(VRLHost::curPlayTrackChangedNotification), 1) << "already playing from a songs list";
    EXPECT_EQ(log.count(VRLHiResListDataBase::songSelectedNotification), 2);
}

TEST_F(VRLSearchResultViewControllerTest, HiResAlbumArtistAndCompilationTapsOpenTheTracksScreen)
{
    auto screen = open(VRLLibraryTypeHiRes);
    screen->exitQueryEdit();
    screen->setQuery("blue");
    struct Case {
        NSInteger section;
        NSInteger row;
        std::string title;
        NSInteger albums;
    };
    // Albums: "Blue Hits" by Blue Label, then "Blue Hour" by Monk.
    for (const Case& c :
         {Case{kAlbums, 1, "Monk", 1}, Case{kArtists, 0, "Blue Label", 1}, Case{kCompilations, 0, "Blue Label", 1}}) {
        tapRow(*screen, {c.section, c.row});
        settle();
        auto* tracks = dynamic_cast<VRLHiResArtistsAlbumsViewController*>(nav->topViewController());
        ASSERT_NE(tracks, nullptr) << c.section;
        EXPECT_EQ(tracks->title(), c.title);
        EXPECT_EQ(tracks->data().numberOfSections(), c.albums);
        nav->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(VRLSearchResultViewControllerTest, RenderedResultsShowFourHeadedSectionsAndTheirRows)
{
    auto screen = open(VRLLibraryTypeHiRes);
    screen->exitQueryEdit();
    screen->setQuery("blue");
    window->layoutIfNeeded();
    pump(0.1);
    const double scale = 2;
    const juce::Image image = ViewSnapshot::render(*nav->view(), scale);
    UITableView& table = *screen->tableView();
    const juce::Colour header = [] {
        const UIColor c = VRLBrowserTheme::tableViewHeaderBackgroundColor();
        return juce::Colour::fromFloatRGBA(float(c.red()), float(c.green()), float(c.blue()), 1.0f);
    }();
    for (NSInteger s = 0; s < 4; ++s) {
        const CGRect h = table.convertRectToView(table.rectForHeaderInSection(s), nav->view().get());
        ASSERT_NEAR(h.size.height, 24, 0.01) << s;
        // The header background at its right end, where no text is; the title's light ink at its left.
        const juce::Colour plain = ViewSnapshot::pixelAt(image, scale, {CGRectGetMaxX(h) - 4, h.origin.y + 12});
        EXPECT_NEAR(plain.getRed(), header.getRed(), 8) << s;
        EXPECT_NEAR(plain.getBlue(), header.getBlue(), 8) << s;
        int brightest = 0;
        for (double x = 8; x < 60; x += 0.5)
            for (double y = h.origin.y + 4; y < h.origin.y + 20; y += 0.5)
                brightest = std::max(brightest, int(ViewSnapshot::pixelAt(image, scale, {x, y}).getGreen()));
        EXPECT_GT(brightest, 140) << "the title of section " << s << " is drawn in light grey";
    }
    const CGRect song = table.rectForRowAtIndexPath({kSongs, 0});
    const CGRect album = table.rectForRowAtIndexPath({kAlbums, 0});
    EXPECT_NEAR(song.size.height, 56, 0.01);
    EXPECT_NEAR(album.size.height, 64, 0.01);
}

} // namespace
