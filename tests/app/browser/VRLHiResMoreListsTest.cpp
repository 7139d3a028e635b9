// The hi-res More page and the lists it opens, over a generated library in a private Documents folder, shown in a
// navigation controller in a 375 x 667 window: each list's heads, row order and row texts (with and without the
// kana heads), what a tap pushes (once, however quickly tapped twice), the lists holding rows only while shown,
// deleting a compilation by the two-step swipe (only its file goes), and the More page's rows, single pushes,
// mode swipe and return to itself on a library change, unless the album screen on top (opened from any of its
// lists) still has a song: that screen stays, its header following the user's delete and the songs that went.
#include "app/browser/VRLAlbumTableViewCell.h"
#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLHiResAlbumTracksViewController.h"
#include "app/browser/VRLHiResAlbumsViewController.h"
#include "app/browser/VRLHiResArtistsAlbumsViewController.h"
#include "app/browser/VRLHiResCompilationsViewController.h"
#include "app/browser/VRLHiResComposersViewController.h"
#include "app/browser/VRLHiResFormatsAlbumsViewController.h"
#include "app/browser/VRLHiResFormatsViewController.h"
#include "app/browser/VRLHiResGenresViewController.h"
#include "app/browser/VRLHiResMoreViewController.h"
#include "app/browser/VRLHiResSampleRatesViewController.h"
#include "app/services/VRLSettingDataManager.h"
#include "app/services/VRLUsageLogger.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"

#include "tests/app/browser/HiResBrowserFixture.h"
#include "tests/app/browser/SwipeTouches.h"
#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace
{

using platform::ui::AnimationClock;

enum class Screen { Genres, Compilations, SampleRates, Composers };

std::shared_ptr<VRLLibraryListViewController> makeScreen(Screen screen, SongLibrary& library, bool kana)
{
    switch (screen) {
    case Screen::Genres:
        return std::make_shared<VRLHiResGenresViewController>(library, kana);
    case Screen::Compilations:
        return std::make_shared<VRLHiResCompilationsViewController>(library, kana);
    case Screen::SampleRates:
        return std::make_shared<VRLHiResSampleRatesViewController>(library);
    case Screen::Composers:
        return std::make_shared<VRLHiResComposersViewController>(library, kana);
    }
    return nullptr;
}

class MoreLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        locale.set("en_US.UTF-8");
        platform::UserDefaults::resetStandardForTesting();
        VRLSettingDataManager::resetSharedManagerForTesting();
        browsertest::writeCatalogue(sandbox.documents());
        // A file beside Documents with the name of a listed one: no deletion may reach it.
        browsertest::writeWav(sandbox.dataHome() / "virelo" / "12.dsf", {{"INAM", "Outside"}});
        library.scan();
        before = browsertest::filesBelow(sandbox.root());
        AnimationClock::shared().setManual(true, 100.0);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        window.reset();
        nav.reset();
        dispatch::runMainQueueUntil([] { return false; }, 0.05);
        AnimationClock::shared().setManual(false);
        VRLSettingDataManager::resetSharedManagerForTesting();
        locale.restore();
    }
    void show(const std::shared_ptr<UIViewController>& root)
    {
        nav = UINavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        window->layoutIfNeeded();
    }
    static void settle() { AnimationClock::shared().advance(2); }
    static bool pumpUntil(const std::function<bool()>& done) { return dispatch::runMainQueueUntil(done, 10.0); }

    /// The head of every section the table shows ("-" for a section without one).
    static std::vector<std::string> heads(VRLLibraryListViewController& screen)
    {
        std::vector<std::string> found;
        UITableView* table = screen.tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s)
            if (table->numberOfRowsInSection(s) > 0)
                found.push_back(screen.titleForHeaderInSection(table, s).value_or("-"));
        return found;
    }
    /// The main and second line of every row, in table order, as the cells show them.
    static std::vector<std::pair<std::string, std::string>> rows(VRLLibraryListViewController& screen)
    {
        std::vector<std::pair<std::string, std::string>> found;
        UITableView* table = screen.tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s)
            for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r) {
                const auto cell = screen.cellForRowAtIndexPath(table, {s, r});
                if (auto* artist = dynamic_cast<VRLArtistTableViewCell*>(cell.get()))
                    found.emplace_back(artist->artistLabel()->text(), artist->descriptionLabel()->text());
                else if (auto* album = dynamic_cast<VRLAlbumTableViewCell*>(cell.get()))
                    found.emplace_back(album->albumTitleLabel()->text(), album->descriptionLabel()->text());
                else
                    ADD_FAILURE() << "row " << s << "/" << r << " has no list cell";
            }
        return found;
    }
    /// The index path of the row whose main line reads text.
    static std::optional<NSIndexPath> rowOf(VRLLibraryListViewController& screen, const std::string& text)
    {
        UITableView* table = screen.tableView();
        for (NSInteger s = 0; s < table->numberOfSections(); ++s)
            for (NSInteger r = 0; r < table->numberOfRowsInSection(s); ++r) {
                const auto cell = screen.cellForRowAtIndexPath(table, {s, r});
                std::string main;
                if (auto* artist = dynamic_cast<VRLArtistTableViewCell*>(cell.get()))
                    main = artist->artistLabel()->text();
                else if (auto* album = dynamic_cast<VRLAlbumTableViewCell*>(cell.get()))
                    main = album->albumTitleLabel()->text();
                if (main == text)
                    return NSIndexPath(s, r);
            }
        return std::nullopt;
    }
    /// The files that went since SetUp (relative to the sandbox); a changed file fails the test.
    std::vector<std::string> gone() { return browsertest::filesGone(sandbox.root(), before); }

    testsupport::XdgSandbox sandbox;
    browsertest::Library library;
    std::map<std::string, uintmax_t> before;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> nav;
    double t = 10;
    browsertest::LocaleOverride locale;
};

// ---- Heads, order and row texts ----

struct LayoutCase {
    std::string name;
    Screen screen;
    bool kana;
    NSInteger sections; ///< sections the table has (shown or not)
    std::vector<std::string> heads;
    std::vector<std::string> index;
    std::vector<std::pair<std::string, std::string>> rows;
};

class MoreListLayout : public MoreLists, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(MoreListLayout, HeadsRowsAndTextsFollowTheLibrary)
{
    const LayoutCase& c = GetParam();
    auto screen = makeScreen(c.screen, library.get(), c.kana);
    show(screen);
    UITableView* table = screen->tableView();
    EXPECT_EQ(table->numberOfSections(), c.sections);
    EXPECT_EQ(heads(*screen), c.heads);
    EXPECT_EQ(screen->sectionIndexTitlesForTableView(table), c.index);
    EXPECT_EQ(rows(*screen), c.rows);
    for (NSInteger s = 0; s < table->numberOfSections(); ++s)
        EXPECT_EQ(screen->heightForHeaderInSection(table, s),
                  c.screen != Screen::SampleRates && table->numberOfRowsInSection(s) > 0 ? 22.0 : 0.0)
            << "section " << s;
    EXPECT_EQ(table->rowHeight(), 64.0);
    EXPECT_TRUE(nav->isNavigationBarHidden()) << "the root of its stack hides the bar";
}

using Rows = std::vector<std::pair<std::string, std::string>>;
const Rows kGenres = {{"Ambient", "2 songs, 1 min"},
                      {"*Blues", "1 song"},
                      {"Brief", "1 song"},
                      {"Half", "1 song, 1 min"},
                      {"Jazz", "1 song"},
                      {"Rock", "1 song"},
                      {"rock", "1 song"}}; // names equal but for case keep one fixed order
const std::pair<std::string, std::string> kKanaGenre = {"ジャズ", "1 song"};

Rows withFirst(std::pair<std::string, std::string> first, const Rows& rest)
{
    Rows all = {std::move(first)};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}
Rows withLast(const Rows& rest, std::pair<std::string, std::string> last)
{
    Rows all = rest;
    all.push_back(std::move(last));
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MoreListLayout,
    ::testing::Values(
        // Genres: upper-cased names without punctuation give the head; case variants stay two rows.
        LayoutCase{"GenresEnglish",
                   Screen::Genres,
                   false,
                   6,
                   {"A", "B", "H", "J", "R", "#"},
                   {"A", "B", "H", "J", "R", "#"},
                   withLast(kGenres, kKanaGenre)},
        LayoutCase{"GenresJapanese",
                   Screen::Genres,
                   true,
                   6,
                   {"さ", "A", "B", "H", "J", "R"},
                   {"さ", "A", "B", "H", "J", "R"},
                   withFirst(kKanaGenre, kGenres)},
        // Compilations: titles without article, equal titles by album artist without article.
        LayoutCase{"CompilationsEnglish",
                   Screen::Compilations,
                   false,
                   2,
                   {"H", "#"},
                   {"H", "#"},
                   {{"Hits", "1 song"}, {"The Hits", "1 song"}, {"はなうた", "1 song"}}},
        LayoutCase{"CompilationsJapanese",
                   Screen::Compilations,
                   true,
                   2,
                   {"は", "H"},
                   {"は", "H"},
                   {{"はなうた", "1 song"}, {"Hits", "1 song"}, {"The Hits", "1 song"}}},
        // Sample rates: highest first, one block of 27 sections without heads or index.
        LayoutCase{
            "SampleRates",
            Screen::SampleRates,
            false,
            27,
            {"-"},
            {},
            {{"2.8 MHz", "13 songs"}, {"96.0 kHz", "1 song"}, {"44.1 kHz", "1 song"}, {"8.0 kHz", "4 songs, 2 min"}}},
        // Composers: the sort text files, the name sorts; names differing in case are two rows.
        LayoutCase{"ComposersEnglish",
                   Screen::Composers,
                   false,
                   2,
                   {"B", "#"},
                   {"B", "#"},
                   {{"bach, j.", "1 song"}, {"Bach, Johann Sebastian", "1 song"}, {"やまだ", "1 song"}}},
        LayoutCase{"ComposersJapanese",
                   Screen::Composers,
                   true,
                   2,
                   {"や", "B"},
                   {"や", "B"},
                   {{"やまだ", "1 song"}, {"bach, j.", "1 song"}, {"Bach, Johann Sebastian", "1 song"}}}),
    testsupport::byName);

// ---- Taps ----

struct TapCase {
    std::string name;
    Screen screen;
    std::string row; ///< the main line of the tapped row
    std::string title;
    /// Checks the pushed screen.
    std::function<void(UIViewController&)> check;
};

class MoreListTap : public MoreLists, public ::testing::WithParamInterface<TapCase>
{
};

TEST_P(MoreListTap, ATapPushesTheRowsScreenOnceEvenWhenTappedTwice)
{
    const TapCase& c = GetParam();
    auto screen = makeScreen(c.screen, library.get(), false);
    show(screen);
    const std::optional<NSIndexPath> path = rowOf(*screen, c.row);
    ASSERT_TRUE(path.has_value()) << c.row;
    screen->didSelectRowAtIndexPath(screen->tableView(), *path);
    screen->didSelectRowAtIndexPath(screen->tableView(), *path);
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    UIViewController* pushed = nav->topViewController();
    EXPECT_EQ(pushed->title(), c.title);
    c.check(*pushed);
    EXPECT_FALSE(nav->isNavigationBarHidden());

    nav->popViewControllerAnimated(false);
    settle();
    dispatch::runMainQueueUntil([] { return false; }, 0.01);
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    const std::optional<NSIndexPath> again = rowOf(*screen, c.row);
    ASSERT_TRUE(again.has_value()) << "the list is rebuilt when it shows again";
    screen->didSelectRowAtIndexPath(screen->tableView(), *again);
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 2u) << "taps work again once the pushed screen is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MoreListTap,
    ::testing::Values(TapCase{"GenreOpensItsAlbums", Screen::Genres, "Rock", "Rock",
                              [](UIViewController& pushed) {
                                  auto* albums = dynamic_cast<VRLHiResAlbumsViewController*>(&pushed);
                                  ASSERT_NE(albums, nullptr);
                                  EXPECT_EQ(albums->data().genreFiltered(), std::optional<std::string>("Rock"));
                                  ASSERT_EQ(albums->data().numberOfSections(), 1);
                                  EXPECT_EQ(albums->data().retrieveAlbumByNSIndexPath(0, 0)->albumTitle(),
                                            "zebra songs");
                              }},
                      TapCase{"CompilationOpensItsTracks", Screen::Compilations, "The Hits", "The Hits",
                              [](UIViewController& pushed) {
                                  auto* tracks = dynamic_cast<VRLHiResArtistsAlbumsViewController*>(&pushed);
                                  ASSERT_NE(tracks, nullptr);
                                  EXPECT_EQ(tracks->data().numberOfSections(), 1);
                                  EXPECT_EQ(tracks->data().numberOfRows(0), 1);
                              }},
                      TapCase{"SampleRateOpensItsAlbumsTitledWithTheRate", Screen::SampleRates, "8.0 kHz", "8.0 kHz",
                              [](UIViewController& pushed) {
                                  auto* tracks = dynamic_cast<VRLHiResFormatsAlbumsViewController*>(&pushed);
                                  ASSERT_NE(tracks, nullptr);
                                  int64_t songs = 0;
                                  for (int64_t s = 0; s < tracks->data().numberOfSections(); ++s)
                                      songs += tracks->data().numberOfRows(s);
                                  EXPECT_EQ(songs, 4);
                              }},
                      TapCase{"ComposerOpensTheirSongsAsAlbums", Screen::Composers, "Bach, Johann Sebastian",
                              "Bach, Johann Sebastian",
                              [](UIViewController& pushed) {
                                  auto* tracks = dynamic_cast<VRLHiResArtistsAlbumsViewController*>(&pushed);
                                  ASSERT_NE(tracks, nullptr);
                                  ASSERT_EQ(tracks->data().numberOfSections(), 1);
                                  EXPECT_EQ(tracks->data().numberOfRows(0), 1) << "only the exact spelling";
                              }}),
    testsupport::byName);

// ---- Sample rates: one total order of the albums ----

TEST(HiResSampleRatesOrder, TheAlbumsOfARateOpenInOneOrderWhateverTheLibrarysOrder)
{
    // "The X" and "X" are one title without the article but two texts: compared in pairs they could not be
    // ordered consistently; the pushed screen gets one total order for every order of the library.
    struct Entry {
        const char* title;
        const char* artist;
    };
    const std::vector<Entry> entries = {{"The X", "Zed"}, {"X", "Amy"}, {"X", ""}, {"", "Bo"}, {"Alpha", "Cy"}};
    std::vector<size_t> index = {0, 1, 2, 3, 4};
    std::vector<std::string> reference;
    int orders = 0;
    do {
        browsertest::MemoryLibrary memory;
        uint64_t id = 1;
        for (size_t i : index) {
            auto song = std::make_shared<SongProperty>();
            song->setIdentifier(id++);
            song->setTitle(std::string("Song ") + entries[i].title + "/" + entries[i].artist);
            song->setAlbumTitle(entries[i].title);
            song->setAlbumArtist(entries[i].artist);
            song->setSampleRate(48000);
            song->setFilePath("Memory/" + std::to_string(i) + ".wav");
            auto album = std::make_shared<AlbumProperty>();
            album->setSongs({song});
            album->setAlbumTitle(std::string(entries[i].title));
            album->setAlbumArtist(std::string(entries[i].artist));
            album->setSampleRate(48000);
            memory.songs.push_back(song);
            memory.albums.push_back(album);
        }
        auto screen = std::make_shared<VRLHiResSampleRatesViewController>(memory);
        auto nav = UINavigationController::initWithRootViewController(screen);
        nav->view()->setFrame(CGRectMake(0, 0, 375, 667));
        nav->beginAppearanceTransition(true, false);
        nav->endAppearanceTransition();
        screen->didSelectRowAtIndexPath(screen->tableView(), {26, 0});
        AnimationClock::shared().advance(2);
        auto* tracks = dynamic_cast<VRLHiResFormatsAlbumsViewController*>(nav->topViewController());
        ASSERT_NE(tracks, nullptr);
        EXPECT_EQ(tracks->title(), "48.0 kHz");
        std::vector<std::string> order;
        for (int64_t s = 0; s < tracks->data().numberOfSections(); ++s)
            order.push_back(tracks->data().retrieveSong(s, 0)->title());
        if (reference.empty())
            reference = order;
        ASSERT_EQ(order, reference) << "order " << orders;
        ++orders;
    } while (std::next_permutation(index.begin(), index.end()));
    EXPECT_EQ(orders, 120);
    EXPECT_EQ(reference,
              (std::vector<std::string>{"Song Alpha/Cy", "Song X/Amy", "Song The X/Zed", "Song X/", "Song /Bo"}))
        << "titled before untitled; one title by album artist, those without last";
}

// ---- Life of the lists ----

TEST_F(MoreLists, ListsHoldTheirRowsOnlyWhileShownAndFollowLibraryChanges)
{
    auto genres = std::make_shared<VRLHiResGenresViewController>(library.get(), false);
    show(genres);
    ASSERT_EQ(genres->tableView()->numberOfSections(), 6);
    const auto path = rowOf(*genres, "Jazz");
    ASSERT_TRUE(path.has_value());
    genres->didSelectRowAtIndexPath(genres->tableView(), *path);
    settle();
    EXPECT_EQ(genres->tableView()->numberOfSections(), 0) << "a covered list holds no rows";

    // A new genre arrives while the list is covered: it shows when the list does.
    browsertest::writeWav(sandbox.documents() / "Plain" / "new.wav", {{"INAM", "New"}, {"IGNR", "Zydeco"}});
    library.scan();
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
    }).join();
    // The change also returns the stack to its root (the genre's albums list pops itself while handling it).
    EXPECT_TRUE(pumpUntil([&] { return nav->viewControllers().size() == 1; }));
    settle();
    EXPECT_EQ(heads(*genres), (std::vector<std::string>{"A", "B", "H", "J", "R", "Z", "#"}));
}

// ---- Deleting a compilation ----

TEST_F(MoreLists, ACompilationIsDeletedByTheSwipeThenTheTapOnlyInsideDocuments)
{
    auto screen = std::make_shared<VRLHiResCompilationsViewController>(library.get(), false);
    show(screen);
    const std::optional<NSIndexPath> path = rowOf(*screen, "Hits");
    ASSERT_TRUE(path.has_value());
    UITableView* table = screen->tableView();
    const auto cell = table->cellForRowAtIndexPath(*path);
    ASSERT_NE(cell, nullptr);

    // First step: a drag to the left reveals the button and deletes nothing.
    browsertest::swipeRowOpen(*window, cell->convertRectToView(cell->bounds(), nullptr), t);
    settle();
    ASSERT_EQ(table->indexPathForRevealedDeleteButton(), *path);
    EXPECT_TRUE(gone().empty());
    UIButton* button = browsertest::revealedButton(*table->cellForRowAtIndexPath(*path));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), UITableView::deleteButtonTitle());

    // Second step: the tap on the button removes the album's file and its row.
    browsertest::tapCentre(*window, *button, t);
    settle();
    const std::string removed = (std::filesystem::path("data") / "virelo" / "Documents" / "Tags" / "12.dsf").string();
    EXPECT_EQ(gone(), (std::vector<std::string>{removed}));
    EXPECT_TRUE(std::filesystem::exists(sandbox.dataHome() / "virelo" / "12.dsf"));
    EXPECT_EQ(table->numberOfRowsInSection(path->section()), 1);

    // The library posts its change; the list is rebuilt from what is left.
    ASSERT_TRUE(pumpUntil([&] { return rows(*screen).size() == 2 && !rowOf(*screen, "Hits"); }));
    EXPECT_TRUE(rowOf(*screen, "The Hits").has_value());
}

// ---- The More page ----

struct MoreRowCase {
    std::string name;
    NSInteger row;
    std::string text;
    std::string event;
    std::function<bool(UIViewController*)> isScreen;
};

class MorePageRow : public MoreLists, public ::testing::WithParamInterface<MoreRowCase>
{
};

TEST_P(MorePageRow, EachRowShowsItsTextAndIconAndOpensItsListWithItsEvent)
{
    const MoreRowCase& c = GetParam();
    auto more = std::make_shared<VRLHiResMoreViewController>(library.get());
    more->setTitle("More");
    show(more);
    UITableView* table = more->tableView();
    ASSERT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(more->numberOfRowsInSection(table, 1), 0);
    const auto cell = more->cellForRowAtIndexPath(table, {0, c.row});
    EXPECT_EQ(cell->reuseIdentifier(), "HRL-MoreCell");
    EXPECT_EQ(cell->textLabel()->text(), c.text);
    EXPECT_NE(cell->imageView()->image(), nullptr);
    EXPECT_EQ(cell->accessoryType(), UITableViewCellAccessoryDisclosureIndicator);
    EXPECT_EQ(cell->textLabel()->textColor().toJuce(), juce::Colour(78, 184, 236));

    VRLUsageLogger::sharedInstance()->reportEvent("SongList iPod");
    more->didSelectRowAtIndexPath(table, {0, c.row});
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_TRUE(c.isScreen(nav->topViewController()));
    EXPECT_EQ(nav->topViewController()->title(), c.text);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), c.event);
}

template <typename T> std::function<bool(UIViewController*)> is()
{
    return [](UIViewController* screen) { return dynamic_cast<T*>(screen) != nullptr; };
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MorePageRow,
    ::testing::Values(
        MoreRowCase{"Genres", 0, "Genres", "SongList Genres", is<VRLHiResGenresViewController>()},
        MoreRowCase{"Compilations", 1, "Compilations", "SongList Compilations",
                    is<VRLHiResCompilationsViewController>()},
        MoreRowCase{"Composers", 2, "Composers", "SongList Composers", is<VRLHiResComposersViewController>()},
        MoreRowCase{"Formats", 3, "Formats", "SongList Formats", is<VRLHiResFormatsViewController>()},
        MoreRowCase{"SampleRates", 4, "Sample Rates", "SongList SampleRates", is<VRLHiResSampleRatesViewController>()}),
    testsupport::byName);

TEST_F(MoreLists, TheMorePageOpensOneListAtATimeAndAgainAfterGoingBack)
{
    auto more = std::make_shared<VRLHiResMoreViewController>(library.get());
    show(more);
    UITableView* table = more->tableView();
    more->didSelectRowAtIndexPath(table, {0, 3});
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList Formats");
    VRLUsageLogger::sharedInstance()->reportEvent("SongList iPod");
    more->didSelectRowAtIndexPath(table, {0, 3});
    more->didSelectRowAtIndexPath(table, {0, 0});
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(VRLUsageLogger::sharedInstance()->lastEventType(), "SongList iPod") << "ignored taps report nothing";

    more->didSelectRowAtIndexPath(table, {0, 5});
    more->didSelectRowAtIndexPath(table, {1, 0});
    nav->popViewControllerAnimated(false);
    settle();
    dispatch::runMainQueueUntil([] { return false; }, 0.01);
    EXPECT_EQ(more->childVc(), nullptr) << "the popped list is gone";
    more->didSelectRowAtIndexPath(table, {0, 4});
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_NE(dynamic_cast<VRLHiResSampleRatesViewController*>(nav->topViewController()), nullptr);
}

// ---- Library changes under the More page ----

// What a row of the More page opens for the library-change test: the taps from its list to an album screen, and
// for an album of more than one song the song the user deletes and the header's count and length before and after.
struct ChangeCase {
    std::string name;
    NSInteger moreRow;
    std::vector<std::string> taps;
    std::vector<std::string> header;      ///< the album's header lines before any delete
    std::string deleted;                  ///< a song the user deletes while others stay (empty: none)
    std::vector<std::string> afterDelete; ///< the header lines once it is gone
    std::string gone;                     ///< a song whose file then goes behind the library's back (empty: none)
    std::vector<std::string> afterGone;   ///< the header lines once the library's notice of it came
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MorePageLibraryChange : public MoreLists, public ::testing::WithParamInterface<ChangeCase>
{
protected:
    /// The library's change notice, posted from another thread as the library posts it; then what it queued on
    /// the main queue has run (every screen handles it in a block queued there while it is posted).
    static void postChange()
    {
        std::thread([] {
            platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
        }).join();
        auto ran = std::make_shared<bool>(false);
        dispatch::mainQueue().async([ran] { *ran = true; });
        ASSERT_TRUE(pumpUntil([&] { return *ran; }));
        settle();
    }
    /// Taps the row of the list on top whose main line reads text.
    void tapRow(const std::string& text)
    {
        auto* list = dynamic_cast<VRLLibraryListViewController*>(nav->topViewController());
        ASSERT_NE(list, nullptr);
        const std::optional<NSIndexPath> path = rowOf(*list, text);
        ASSERT_TRUE(path.has_value()) << "no row reads " << text;
        list->didSelectRowAtIndexPath(list->tableView(), *path);
        settle();
    }
    /// The lines of the first header the album screen shows (laid out first).
    std::vector<std::string> header(VRLHiResAlbumTracksViewController& screen)
    {
        window->layoutIfNeeded();
        std::vector<std::string> lines;
        if (UIView* view = screen.tableView()->headerViewForSection(0))
            for (const auto& sub : view->subviews())
                if (const auto* label = dynamic_cast<UILabel*>(sub.get()))
                    lines.push_back(label->text());
        return lines;
    }
    /// The index path of the screen's song of the title.
    static std::optional<NSIndexPath> songRow(VRLHiResAlbumTracksViewController& screen, const std::string& title)
    {
        for (int64_t s = 0; s < screen.data().numberOfSections(); ++s)
            for (int64_t r = 0; r < screen.data().numberOfRows(s); ++r)
                if (screen.data().retrieveSong(s, r)->title() == title)
                    return NSIndexPath(s, r);
        return std::nullopt;
    }
    static int64_t songCount(VRLHiResAlbumTracksViewController& screen)
    {
        int64_t songs = 0;
        for (int64_t s = 0; s < screen.data().numberOfSections(); ++s)
            songs += screen.data().numberOfRows(s);
        return songs;
    }
    /// Removes the file of the screen's song at the path, as another program would: the library is not told.
    void removeBehindTheLibrarysBack(VRLHiResAlbumTracksViewController& screen, const NSIndexPath& path)
    {
        const SongProperty* song = screen.data().retrieveSong(path.section(), path.row());
        ASSERT_NE(song, nullptr);
        ASSERT_TRUE(std::filesystem::remove(sandbox.documents() / song->filePath().value_or("-")));
    }
};

TEST_P(MorePageLibraryChange, ReturnsToThePageUnlessTheAlbumOnTopStillHasASong)
{
    const ChangeCase& c = GetParam();
    auto more = std::make_shared<VRLHiResMoreViewController>(library.get());
    show(more);

    // From a list: the stack returns to the page.
    more->didSelectRowAtIndexPath(more->tableView(), {0, c.moreRow});
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    ASSERT_NO_FATAL_FAILURE(postChange());
    EXPECT_TRUE(pumpUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_EQ(nav->topViewController(), more.get());
    EXPECT_EQ(more->tableView()->numberOfRowsInSection(0), 5) << "the rows never change";
    ASSERT_TRUE(pumpUntil([&] { return more->childVc() == nullptr; }));

    // From an album opened from the list: it stays while it has a song.
    more->didSelectRowAtIndexPath(more->tableView(), {0, c.moreRow});
    settle();
    for (const std::string& text : c.taps)
        ASSERT_NO_FATAL_FAILURE(tapRow(text));
    auto* screen = dynamic_cast<VRLHiResAlbumTracksViewController*>(nav->topViewController());
    ASSERT_NE(screen, nullptr);
    const size_t depth = nav->viewControllers().size();
    ASSERT_EQ(depth, 2 + c.taps.size());
    EXPECT_EQ(header(*screen), c.header);
    const int64_t songs = songCount(*screen);
    ASSERT_NO_FATAL_FAILURE(postChange());
    ASSERT_EQ(nav->viewControllers().size(), depth) << "the album closed though its songs are all there";
    ASSERT_EQ(nav->topViewController(), screen);
    EXPECT_EQ(songCount(*screen), songs);

    if (!c.deleted.empty()) {
        // The user deletes a song: the header counts what is left at once, and the album stays at the notice.
        const std::optional<NSIndexPath> path = songRow(*screen, c.deleted);
        ASSERT_TRUE(path.has_value());
        UITableView* table = screen->tableView();
        window->layoutIfNeeded();
        const auto cell = table->cellForRowAtIndexPath(*path);
        ASSERT_NE(cell, nullptr);
        browsertest::swipeRowOpen(*window, cell->convertRectToView(cell->bounds(), nullptr), t);
        settle();
        UIButton* button = browsertest::revealedButton(*cell);
        ASSERT_NE(button, nullptr);
        browsertest::tapCentre(*window, *button, t);
        settle();
        EXPECT_EQ(songCount(*screen), songs - 1);
        EXPECT_EQ(header(*screen), c.afterDelete) << "the header at once";
        ASSERT_NO_FATAL_FAILURE(postChange());
        ASSERT_EQ(nav->viewControllers().size(), depth) << "the album closed under the user";
        ASSERT_EQ(nav->topViewController(), screen);
        EXPECT_EQ(header(*screen), c.afterDelete);
    }
    if (!c.gone.empty()) {
        // Another song goes behind the library's back: at the notice its row goes and the header follows.
        const std::optional<NSIndexPath> path = songRow(*screen, c.gone);
        ASSERT_TRUE(path.has_value());
        ASSERT_NO_FATAL_FAILURE(removeBehindTheLibrarysBack(*screen, *path));
        ASSERT_NO_FATAL_FAILURE(postChange());
        ASSERT_EQ(nav->viewControllers().size(), depth) << "the album closed with songs left";
        ASSERT_EQ(nav->topViewController(), screen);
        EXPECT_EQ(songCount(*screen), songs - (c.deleted.empty() ? 1 : 2));
        EXPECT_EQ(header(*screen), c.afterGone);
    }

    // Its last songs go behind the library's back: the notice takes the stack back to the page.
    for (int64_t s = 0; s < screen->data().numberOfSections(); ++s)
        for (int64_t r = 0; r < screen->data().numberOfRows(s); ++r)
            ASSERT_NO_FATAL_FAILURE(removeBehindTheLibrarysBack(*screen, {s, r}));
    ASSERT_NO_FATAL_FAILURE(postChange());
    EXPECT_TRUE(pumpUntil([&] { return nav->viewControllers().size() == 1; }));
    EXPECT_EQ(nav->topViewController(), more.get());
    EXPECT_EQ(more->tableView()->numberOfRowsInSection(0), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MorePageLibraryChange,
    ::testing::Values(
        // Genres and sample rates open albums by way of their lists; the others open one album screen each.
        ChangeCase{"Genres", 0, {"Ambient", "Plain"}, {"Plain", "2 songs, 1 min"}, "Echo", {"Plain", "1 song"}, "", {}},
        ChangeCase{"Compilations", 1, {"Hits"}, {"Hits", "1 song"}, "", {}, "", {}},
        ChangeCase{"Composers", 2, {"Bach, Johann Sebastian"}, {"Air", "1 song"}, "", {}, "", {}},
        // The 8 kHz songs, 99 s; the formats variant adds the album artist.
        ChangeCase{"Formats",
                   3,
                   {"WAV"},
                   {"Plain", "Unknown Artist", "4 songs, 2 min"},
                   "Half",
                   {"Plain", "Unknown Artist", "3 songs, 1 min"},
                   "Short",
                   {"Plain", "Unknown Artist", "2 songs, 1 min"}},
        ChangeCase{"SampleRates",
                   4,
                   {"8.0 kHz"},
                   {"Plain", "Unknown Artist", "4 songs, 2 min"},
                   "Drift",
                   {"Plain", "Unknown Artist", "3 songs, 1 min"},
                   "Echo",
                   {"Plain", "Unknown Artist", "2 songs, 1 min"}}),
    testsupport::byName);

TEST_F(MoreLists, ASwipeToTheRightOnTheMorePagePostsTheModeSwitch)
{
    int posts = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(
        center, center.addObserver(VRLLibraryListViewController::modeWillSwitchNotification,
                                   [&](const std::string&, const void*, const auto&) { ++posts; }));
    auto more = std::make_shared<VRLHiResMoreViewController>(library.get());
    show(more);
    auto swipe = [this](double x0, double x1) {
        window->sendTouchBegan({x0, 300}, t += 1);
        window->sendTouchMoved({(x0 + x1) / 2, 302}, t += 0.05);
        window->sendTouchMoved({x1, 303}, t += 0.05);
        window->sendTouchEnded({x1, 303}, t += 0.05);
    };
    swipe(40, 240);
    EXPECT_EQ(posts, 1);
    swipe(240, 40);
    EXPECT_EQ(posts, 1) << "the left swipe belongs to the media-library pages";
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "the page itself does not change";
}

} // namespace
