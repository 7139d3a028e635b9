// The library list screens over in-memory libraries, shown in a navigation controller in a 375 x 667 window:
// the sections, index bar, headers and footer the table is given, artwork that reaches only the row it was
// fetched for, the swipe that switches libraries, pushes guarded against double taps, the album tracks headers,
// the reaction to library changes posted from another thread, and deleting through the table over real files (a
// song swiped open beside the index bar and deleted by a tap at its button's right end).
#include "app/browser/VRLAlbumSongTableViewCell.h"
#include "app/browser/VRLArtistTableViewCell.h"
#include "app/browser/VRLHiResAlbumsViewController.h"
#include "app/browser/VRLHiResArtistsAlbumsViewController.h"
#include "app/browser/VRLHiResArtistsViewController.h"
#include "app/browser/VRLHiResFormatsAlbumsViewController.h"
#include "app/browser/VRLHiResFormatsViewController.h"
#include "app/browser/VRLHiResSongsViewController.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include "tests/app/browser/HiResBrowserFixture.h"
#include "tests/app/browser/SwipeTouches.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using platform::ui::AnimationClock;

// Drives the library list screens over songs held in memory and, at the end, over WAV files that a
// scan has found. The fixtures put a screen in a navigation controller, move the animation clock
// by hand and pump the main queue, because artwork and library changes reach the screens through
// it. The tests ask a screen what its table would ask, send touches or post notifications, then
// compare rows, headers, controllers and rendered pixels. Songs are added before a screen is
// shown; a later change is followed by the songs-updated notification.
SongPropertyPtr makeScreenSong(const std::string& title, const std::string& album = "Album",
                               const std::string& albumArtist = "Artist", const std::string& format = "WAV")
{
    auto song = std::make_shared<SongProperty>();
    song->setTitle(title);
    song->setAlbumTitle(album);
    song->setAlbumArtist(albumArtist);
    song->setFormat(format);
    song->setPlaybackDuration(60);
    // The path comes from the title alone, so "Alpha" becomes "Memory/Alpha.wav" whatever the
    // format says. Two songs of one title would share a path.
    song->setFilePath("Memory/" + title + ".wav");
    return song;
}

// The list must not be empty: title, artist and format are taken from its first song. The other
// songs are not checked against it.
AlbumPropertyPtr makeScreenAlbum(const SongArray& songs)
{
    auto album = std::make_shared<AlbumProperty>();
    album->setSongs(songs);
    album->setAlbumTitle(songs.front()->albumTitle());
    album->setAlbumArtist(songs.front()->albumArtist());
    album->setFormat(songs.front()->format());
    return album;
}

/// An in-memory library whose songs have solid-colour pictures; a look-up can be held until released.
class ArtLibrary : public browsertest::MemoryLibrary
{
public:
    // Keyed by song identifier. Look-ups read this map without taking the mutex, so it has to be
    // filled before a screen can start one.
    std::map<uint64_t, juce::Colour> pictures;
    // Counts look-ups that have got past the hold, including those that find no picture.
    std::atomic<int> lookups{0};
    // Counts the calls now inside retrieveSongArtwork, held ones included; the destructor waits
    // for it to reach zero.
    std::atomic<int> inFlight{0};

    ~ArtLibrary() override
    {
        // A look-up that began before its screen went may still be running on a screen's queue.
        release();
        // The release has to come first, or a held look-up would keep this loop going for ever.
        // The wait keeps the map, the mutex and the condition alive until the last call is done
        // with them.
        while (inFlight.load() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    juce::Image retrieveSongArtwork(uint64_t identifier, ArtworkSize) override
    {
        ++inFlight;
        // Takes the count down on both ways out, with a picture or without. It is declared before
        // the lock's block, so the count falls after the mutex has been given back.
        struct Done {
            std::atomic<int>& count;
            ~Done() { --count; }
        } done{inFlight};
        {
            // Each look-up reports its entry, held or not, and then waits while the hold is on.
            // The wait gives the mutex up, which lets waitEntered see the flag and release clear
            // the hold. With no hold the predicate is true at once and the call goes straight on.
            std::unique_lock<std::mutex> lock(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return !holding; });
        }
        // Counted before the picture is returned, so a test that sees the number rise cannot yet
        // take the picture as delivered.
        ++lookups;
        const auto found = pictures.find(identifier);
        if (found == pictures.end())
            return {};
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        image.clear(image.getBounds(), found->second);
        return image;
    }
    // Call this before the look-up to be caught is started; one that has already passed the wait
    // is not stopped. Clearing the entry flag makes waitEntered answer for look-ups that come
    // after this call.
    void hold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        holding = true;
        entered = false;
    }
    /// Waits until a look-up is held.
    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The flag stays set, so a look-up that entered before this call counts too. If none
        // enters within ten seconds the result is false and the test fails instead of hanging.
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return entered; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        holding = false;
        // Look-ups and waitEntered share one condition, so all waiters are woken and each checks
        // its own predicate.
        changed.notify_all();
    }

private:
    // Guards the two flags below. The counters are atomic and need no lock.
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, entered = false;
};

/// The colour at the centre of an image view's picture (transparent without one).
juce::Colour centreOf(const UIImageView& view)
{
    // Transparent black differs from the solid colours used for pictures, so a test can compare
    // colours without first asking whether there is an image.
    if (view.image() == nullptr)
        return juce::Colours::transparentBlack;
    const juce::Image image = view.image()->juceImage();
    return image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2);
}

// Common ground of the tests on in-memory libraries. A test fills the library, builds its screen
// on it and calls show; anything animated then stands still until settle moves the clock.
class LibraryListScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is shared by the whole process. Under manual control it starts at 100 seconds
        // and moves when a test advances it, so transitions do not depend on real time; TearDown
        // has to hand it back.
        AnimationClock::shared().setManual(true, 100.0);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        // The test body's own pointers to its screens are gone by now, so dropping the window and
        // the controller gives up what the fixture still holds of them.
        window.reset();
        nav.reset();
        // Queued blocks of the screens run (and find nothing) before the library goes.
        dispatch::runMainQueueUntil([] { return false; }, 0.05);
        AnimationClock::shared().setManual(false);
    }
    // Lays the window out at once, so the table has its rows when this returns. A second call
    // within a test replaces the stack of the first.
    void show(const std::shared_ptr<UIViewController>& root)
    {
        nav = UINavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        window->layoutIfNeeded();
    }
    // Goes a little past the length of a transition, so that a push or pop has ended before the
    // stack or a covered screen is examined.
    static void settle() { AnimationClock::shared().advance(UINavigationController::transitionDuration + 0.05); }
    static std::vector<std::string> headers(VRLLibraryListViewController& screen)
    {
        std::vector<std::string> heads;
        UITableView* table = screen.tableView();
        // A section without a title is entered as "-", so it shows up in a comparison instead of
        // silently making the list shorter.
        for (NSInteger s = 0; s < table->numberOfSections(); ++s)
            heads.push_back(screen.titleForHeaderInSection(table, s).value_or("-"));
        return heads;
    }
    static std::vector<std::string> rowTitles(VRLHiResSongsViewController& screen)
    {
        std::vector<std::string> titles;
        // The row counts come from the table and the titles from the screen's data, so the result
        // is right only when the two agree.
        for (NSInteger s = 0; s < screen.tableView()->numberOfSections(); ++s)
            for (NSInteger r = 0; r < screen.tableView()->numberOfRowsInSection(s); ++r)
                titles.push_back(screen.data().retrieveSong(s, r)->title());
        return titles;
    }

    // Declared before the window and the controller and so destroyed after them: the screens are
    // built on a reference to this library.
    ArtLibrary memory;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> nav;
};

// ---- Sections, index and footer as the table gets them ----

struct ScreenListCase {
    std::string name;
    bool kana;
    std::vector<std::string> titles;
    // The heads in order. The test expects the same list from the index bar and from the section
    // headers, so no section may lack an entry in the bar.
    std::vector<std::string> index;
    // The titles row by row, run together across the sections.
    std::vector<std::string> order;
    std::string footer;
};

class SongsListSections : public LibraryListScreens, public ::testing::WithParamInterface<ScreenListCase>
{
};

TEST_P(SongsListSections, IndexHeadersAndFooterFollowTheTitles)
{
    const ScreenListCase& c = GetParam();
    for (const std::string& title : c.titles)
        memory.songs.push_back(makeScreenSong(title));
    auto screen = std::make_shared<VRLHiResSongsViewController>(memory, c.kana);
    show(screen);
    UITableView* table = screen->tableView();
    EXPECT_EQ(screen->sectionIndexTitlesForTableView(table), c.index);
    EXPECT_EQ(headers(*screen), c.index);
    EXPECT_EQ(rowTitles(*screen), c.order);
    ASSERT_NE(screen->totalSongsLabel(), nullptr);
    EXPECT_EQ(screen->totalSongsLabel()->text(), c.footer);
    // Compares pointers: the label whose text was just checked must be the very view the table has
    // as its footer.
    EXPECT_EQ(table->tableFooterView().get(), screen->totalSongsLabel());
    // A list without sections must have no index bar at all, which is what the "Empty" case
    // exercises.
    EXPECT_EQ(table->sectionIndexView() != nullptr, !c.index.empty());
}

// Both language cases use these eight titles, given out of order. Without kana heads アイ and かきく
// end the "#" section; with them the two move to the front, under あ and か, so a katakana title is
// filed under a hiragana head.
const std::vector<std::string> kMixed = {"beta", "The Alpha", "(Live) Set", "123 Go", "かきく", "!!!", "Zulu", "アイ"};

INSTANTIATE_TEST_SUITE_P(
    Languages, SongsListSections,
    ::testing::Values(
        // Punctuation only and digits go under "#", and so does kana without the kana heads;
        // sections sort by title without its article.
        ScreenListCase{"English",
                       false,
                       kMixed,
                       {"A", "B", "L", "Z", "#"},
                       {"The Alpha", "beta", "(Live) Set", "Zulu", "!!!", "123 Go", "アイ", "かきく"},
                       "8 Songs"},
        ScreenListCase{"Japanese",
                       true,
                       kMixed,
                       {"あ", "か", "A", "B", "L", "Z", "#"},
                       {"アイ", "かきく", "The Alpha", "beta", "(Live) Set", "Zulu", "!!!", "123 Go"},
                       "8 Songs"},
        ScreenListCase{"OneSong", false, {"Solo"}, {"S"}, {"Solo"}, "1 Song"},
        ScreenListCase{"Empty", true, {}, {}, {}, "No Songs"}),
    testsupport::byName);

// Two songs make sections 0 and 1, so 7, 5 and 2 lie outside the data and -1 lies before it. Row 9
// is asked for in a section that does exist, to test the row bound apart from the section bound.
TEST_F(LibraryListScreens, HeadersAre22PointsWithTheHeadOnTheHeaderColour)
{
    memory.songs = {makeScreenSong("Alpha"), makeScreenSong("Bravo")};
    auto screen = std::make_shared<VRLHiResSongsViewController>(memory, false);
    show(screen);
    UITableView* table = screen->tableView();
    EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(1).size.height, 22);
    EXPECT_DOUBLE_EQ(screen->heightForHeaderInSection(table, 7), 0);
    EXPECT_EQ(screen->viewForHeaderInSection(table, 7), nullptr);
    // Sections and rows outside the data: no rows, no title, and a tap does nothing.
    EXPECT_EQ(screen->numberOfRowsInSection(table, -1), 0);
    // Section 2 is the first one past the end, the value an off-by-one bound would let through.
    EXPECT_EQ(screen->numberOfRowsInSection(table, 2), 0);
    EXPECT_FALSE(screen->titleForHeaderInSection(table, 2).has_value());
    EXPECT_EQ(screen->editingStyleForRowAtIndexPath(table, {5, 0}), UITableViewCellEditingStyleNone);
    screen->didSelectRowAtIndexPath(table, {5, 0});
    screen->didSelectRowAtIndexPath(table, {0, 9});
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    const std::shared_ptr<UIView> header = screen->viewForHeaderInSection(table, 1);
    ASSERT_NE(header, nullptr);
    EXPECT_DOUBLE_EQ(header->frame().size.height, 22);
    EXPECT_EQ(header->backgroundColor(), VRLBrowserTheme::tableViewHeaderBackgroundColor());
    // The order of the subviews matters here: the head's label comes first and the bottom line
    // last. The line starts at 21, one point above the lower edge of the 22-point header.
    const auto* label = dynamic_cast<UILabel*>(header->subviews().front().get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "B");
    EXPECT_DOUBLE_EQ(label->frame().origin.x, 8);
    EXPECT_DOUBLE_EQ(header->subviews().back()->frame().origin.y, 21); // the bottom line
}

// ---- Artwork ----

TEST_F(LibraryListScreens, ArtworkReachesTheCellThatStillShowsItsRow)
{
    memory.songs = {makeScreenSong("Alpha", "A1", "Ann")};
    // The picture is in place before the screen is shown, because laying out the row starts the
    // look-up.
    memory.pictures[memory.songs[0]->identifier()] = juce::Colours::red;
    auto screen = std::make_shared<VRLHiResArtistsViewController>(memory, false);
    show(screen);
    auto cell = std::dynamic_pointer_cast<VRLArtistTableViewCell>(screen->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    // The look-up runs off the main thread and its result comes back through the main queue, so
    // the queue is pumped until the red appears, for ten seconds at most.
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return centreOf(*cell->artwork()) == juce::Colours::red; }, 10));
}

/// The artists page with its row filling within reach, as the table calls it.
class ArtistsPage : public VRLHiResArtistsViewController
{
public:
    using VRLHiResArtistsViewController::makeCell;
    using VRLHiResArtistsViewController::setupCell;
    using VRLHiResArtistsViewController::VRLHiResArtistsViewController;
};

TEST_F(LibraryListScreens, ArtworkArrivingAfterTheCellWasReusedIsDropped)
{
    // Ann's picture is found while the cell already shows Bob, who has none: Bob keeps the default image.
    memory.songs = {makeScreenSong("Alpha", "A1", "Ann"), makeScreenSong("Bravo", "B1", "Bob")};
    memory.pictures[memory.songs[0]->identifier()] = juce::Colours::red;
    auto screen = std::make_shared<ArtistsPage>(memory, false);
    // The cell is made directly and belongs to no table, so the test alone decides when it is
    // handed from one row to another.
    auto cell = std::dynamic_pointer_cast<VRLArtistTableViewCell>(screen->makeCell());
    ASSERT_NE(cell, nullptr);
    cell->setFrame(CGRectMake(0, 0, 375, 64));
    cell->layoutIfNeeded();

    // The hold must be on before the row is filled, or Ann's look-up could finish before the cell
    // is given to Bob.
    memory.hold();
    screen->setupCell(*cell, {0, 0});
    EXPECT_EQ(cell->artistLabel()->text(), "ANN");
    ASSERT_TRUE(memory.waitEntered()); // Ann's look-up is under way
    screen->setupCell(*cell, {1, 0});  // the cell is handed out again for Bob's row
    EXPECT_EQ(cell->artistLabel()->text(), "BOB");
    // Taken while look-ups are still held, so this is the default image and not the result of one.
    const std::shared_ptr<UIImage> placeholder = cell->artwork()->image();
    ASSERT_NE(placeholder, nullptr);
    memory.release();
    // Two look-ups past the hold means that both Ann's and Bob's have run. The count rises before
    // a look-up returns, so its result may still be on the way to the main queue; the extra tenth
    // of a second lets a late picture arrive if it is going to.
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return memory.lookups.load() >= 2; }, 10));
    dispatch::runMainQueueUntil([] { return false; }, 0.1);
    EXPECT_NE(centreOf(*cell->artwork()), juce::Colours::red);
    // The same image object as before: the cell was not given another picture, not even one of the
    // same look.
    EXPECT_EQ(cell->artwork()->image(), placeholder);

    // Filled for Ann again, the cell gets Ann's picture.
    screen->setupCell(*cell, {0, 0});
    // Shows that the red picture does reach this cell when the row matches, so the check above did
    // not pass merely because no picture could arrive.
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return centreOf(*cell->artwork()) == juce::Colours::red; }, 10));
}

// ---- Mode swipe ----

TEST_F(LibraryListScreens, ASwipeToTheRightPostsTheModeSwitchOnListsOnly)
{
    memory.songs = {makeScreenSong("Alpha"), makeScreenSong("Bravo")};
    int posts = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    platform::ScopedObserver observer(
        center, center.addObserver(VRLLibraryListViewController::modeWillSwitchNotification,
                                   [&](const std::string&, const void*, const auto&) { ++posts; }));
    // A touch that travels sideways in two steps, from 40 over 140 to 240 for the first call,
    // within 0.15 seconds. It drifts three points down, little enough to stay a horizontal swipe.
    auto swipe = [this](double x0, double x1) {
        window->sendTouchBegan({x0, 300}, 10);
        window->sendTouchMoved({(x0 + x1) / 2, 302}, 10.05);
        window->sendTouchMoved({x1, 303}, 10.1);
        window->sendTouchEnded({x1, 303}, 10.15);
    };
    show(std::make_shared<VRLHiResSongsViewController>(memory, false));
    swipe(40, 240);
    EXPECT_EQ(posts, 1);
    swipe(240, 40); // to the left: the media-library lists' direction
    EXPECT_EQ(posts, 1);

    // The new stack takes the place of the songs list, and the count stays at 1 from the first
    // swipe, so a post by either screen would show.
    show(VRLHiResArtistsAlbumsViewController::initWithAlbums({memory.songs}, memory));
    swipe(40, 240);
    EXPECT_EQ(posts, 1) << "the album tracks screens have no mode swipe";
}

// ---- Pushing ----

TEST_F(LibraryListScreens, TappingAnAlbumPushesItsTracksOnceEvenWhenTappedTwice)
{
    memory.songs = {makeScreenSong("One", "Blue", "Ann"), makeScreenSong("Two", "Blue", "Ann"),
                    makeScreenSong("Three", "Red", "Bob")};
    // Two albums under different heads: "Blue" is row 0 of section 0 (B) and "Red" row 0 of
    // section 1 (R).
    memory.albums = {makeScreenAlbum({memory.songs[0], memory.songs[1]}), makeScreenAlbum({memory.songs[2]})};
    auto screen = std::make_shared<VRLHiResAlbumsViewController>(memory, false);
    show(screen);
    UITableView* table = screen->tableView();
    // The clock is not advanced between the two taps, so the second comes before the first push
    // has settled. A stack of two instead of three shows that it was ignored.
    screen->didSelectRowAtIndexPath(table, {0, 0});
    screen->didSelectRowAtIndexPath(table, {0, 0});
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto* tracks = dynamic_cast<VRLHiResArtistsAlbumsViewController*>(nav->topViewController());
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->title(), "Blue");
    EXPECT_EQ(tracks->data().numberOfRows(0), 2);
    EXPECT_FALSE(nav->isNavigationBarHidden());

    nav->popViewControllerAnimated(false);
    settle();
    EXPECT_TRUE(nav->isNavigationBarHidden()) << "the root of its stack hides the bar";
    // The guard against a second push must end once the screen is back, otherwise the list would
    // take no more taps after its first.
    screen->didSelectRowAtIndexPath(table, {1, 0});
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController()->title(), "Red");
}

TEST_F(LibraryListScreens, ALibraryChangeFromAnotherThreadThatTakesTheShownAlbumReturnsTheAlbumsPageToItsRoot)
{
    memory.songs = {makeScreenSong("One", "Blue", "Ann"), makeScreenSong("Two", "Red", "Bob")};
    memory.albums = {makeScreenAlbum({memory.songs[0]}), makeScreenAlbum({memory.songs[1]})};
    auto screen = std::make_shared<VRLHiResAlbumsViewController>(memory, false);
    show(screen);
    screen->didSelectRowAtIndexPath(screen->tableView(), {0, 0});
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);

    // Blue, the album shown, is gone with its only song.
    memory.songs.erase(memory.songs.begin());
    memory.albums.erase(memory.albums.begin());
    // The library is changed before the notice goes out, because the screen reads it again when it
    // handles the notice. Joining the thread only shows that the post has returned; the screen
    // reacts when the main queue is pumped.
    std::thread poster([] {
        platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
    });
    poster.join();
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return nav->viewControllers().size() == 1; }, 10));
    // The root must have been reloaded as well as uncovered: Blue's section is gone and Red's is
    // now section 0.
    EXPECT_EQ(headers(*screen), (std::vector<std::string>{"R"}));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
}

TEST_F(LibraryListScreens, SongsPageReloadsItsRowsAndFooterOnALibraryChange)
{
    memory.songs = {makeScreenSong("Alpha")};
    auto screen = std::make_shared<VRLHiResSongsViewController>(memory, false);
    show(screen);
    EXPECT_EQ(screen->totalSongsLabel()->text(), "1 Song");
    memory.songs.push_back(makeScreenSong("Bravo"));
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
    }).join();
    // Bravo opens a second section, so the section count tells when the reload has been done. Rows
    // and footer are checked after that, the footer also for its change from singular to plural.
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return screen->tableView()->numberOfSections() == 2; }, 10));
    EXPECT_EQ(screen->totalSongsLabel()->text(), "2 Songs");
    EXPECT_EQ(rowTitles(*screen), (std::vector<std::string>{"Alpha", "Bravo"}));
}

// ---- Album tracks ----

std::vector<std::string> headerTexts(UIView& header)
{
    std::vector<std::string> texts;
    // Looks at the header's direct subviews in their order and takes the labels, passing over
    // pictures, shades and lines. The position of a text in the result is thus its place among the
    // labels, not among the subviews.
    for (const auto& view : header.subviews())
        if (const auto* label = dynamic_cast<UILabel*>(view.get()))
            texts.push_back(label->text());
    return texts;
}

TEST_F(LibraryListScreens, AlbumTracksHeadersShowTheAlbumAndTheFormatsVariantAddsTheArtist)
{
    SongArray blue = {makeScreenSong("One", "Blue", "Ann"), makeScreenSong("Two", "Blue", "Ann")};
    // Only this song has a year, and the header of Blue shows it; Red's has no year line.
    blue[0]->setYear(1999);
    blue[0]->setPlaybackDuration(1500);
    blue[1]->setPlaybackDuration(1320); // 47 minutes in all
    SongArray red = {makeScreenSong("Three", "Red", "Bob")};
    // At 29 seconds the header gives no minutes and reads just "1 song".
    red[0]->setPlaybackDuration(29);
    memory.songs = {blue[0], blue[1], red[0]};

    auto artists = VRLHiResArtistsAlbumsViewController::initWithAlbums({blue, red}, memory);
    show(artists);
    UITableView* table = artists->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    // The 96 points are the 80-point artwork with 8 points above and below it, as its frame
    // further down confirms.
    EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(1).size.height, 96);
    EXPECT_DOUBLE_EQ(table->rowHeight(), 36);
    EXPECT_TRUE(artists->sectionIndexTitlesForTableView(table).empty());
    auto header = artists->viewForHeaderInSection(table, 0);
    EXPECT_EQ(headerTexts(*header), (std::vector<std::string>{"Blue", "2 songs, 47 min", "1999"}));
    UIImageView* artwork = nullptr;
    // Keeps the first image view found, so the artwork must come before other image views in the
    // header.
    for (const auto& view : header->subviews())
        if (artwork == nullptr)
            artwork = dynamic_cast<UIImageView*>(view.get());
    ASSERT_NE(artwork, nullptr);
    EXPECT_TRUE(CGRectEqualToRect(artwork->frame(), CGRectMake(8, 8, 80, 80)));
    EXPECT_EQ(headerTexts(*artists->viewForHeaderInSection(table, 1)), (std::vector<std::string>{"Red", "1 song"}));

    auto formats = VRLHiResFormatsAlbumsViewController::initWithAlbums({blue, red}, memory);
    show(formats);
    auto fheader = formats->viewForHeaderInSection(formats->tableView(), 0);
    EXPECT_EQ(headerTexts(*fheader), (std::vector<std::string>{"Blue", "Ann", "2 songs, 47 min", "1999"}));
    // The title is subview 2 and the artist subview 3, which puts the count line at 4. A view
    // added before it would shift this index.
    const auto* countLine = dynamic_cast<UILabel*>(fheader->subviews()[4].get()); // after the shade and artwork
    ASSERT_NE(countLine, nullptr);
    EXPECT_DOUBLE_EQ(countLine->frame().origin.y, 8 + 42);

    // Rows: track number, title, duration and format.
    blue[1]->setTrackNumber(2);
    auto cell = formats->tableView()->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(cell, nullptr);
    // The track number was set after the rows had been filled, so the table must reload and lay
    // out before the cell is fetched again. The duration of 1320 seconds then reads "22:00".
    formats->tableView()->reloadData();
    window->layoutIfNeeded();
    auto* track = dynamic_cast<VRLAlbumSongTableViewCell*>(formats->tableView()->cellForRowAtIndexPath({0, 1}).get());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->trackNumberLabel()->text(), "2");
    EXPECT_EQ(track->songTitleLabel()->text(), "Two");
    EXPECT_EQ(track->durationLabel()->text(), "22:00");
    EXPECT_EQ(track->formatLabel()->text(), "WAV");
}

// Scrolled, the pinned album header hides the rows that pass under it: where the header shows no text of its own
// it is one colour, the colour it shows at rest.
TEST_F(LibraryListScreens, RowsScrollingUnderThePinnedAlbumHeaderDoNotShowThrough)
{
    SongArray blue;
    for (const char* title : {"One", "Two", "Three", "Four", "Five", "Six"}) {
        blue.push_back(makeScreenSong(title, "Blue", "Ann"));
        blue.back()->setPlaybackDuration(1500);
    }
    memory.songs = blue;
    auto artists = VRLHiResArtistsAlbumsViewController::initWithAlbums({blue}, memory);
    show(artists);
    UITableView* table = artists->tableView();
    const juce::Image still = platform::ui::ViewSnapshot::render(*artists->view(), 2);
    // A point right of the header's texts and inside its 96 points. Its colour is the reference
    // for the scrolled picture.
    const juce::Colour rest = platform::ui::ViewSnapshot::pixelAt(still, 2, {300, 60});
    // The header is pinned at the top while the first two rows (from 96 to 168 in the content) pass under it.
    table->setContentOffset({0, 60});
    window->layoutIfNeeded();
    ASSERT_NE(table->headerViewForSection(0), nullptr);
    // The frame is in content coordinates, so an origin equal to the offset of 60 means the header
    // sits at the top of the view.
    ASSERT_DOUBLE_EQ(table->headerViewForSection(0)->frame().origin.y, 60) << "pinned";
    const juce::Image scrolled = platform::ui::ViewSnapshot::render(*artists->view(), 2);
    int differing = 0;
    // At offset 60 the first row lies from 36 to 72 in the view and the second from 72 to 108.
    // This area therefore has rows beneath it while still being inside the header, which ends at
    // 96.
    for (double y = 36; y < 90; y += 1) // the header's lower part, right of its texts
        for (double x = 200; x < 370; x += 1)
            differing += platform::ui::ViewSnapshot::pixelAt(scrolled, 2, {x, y}) != rest;
    EXPECT_EQ(differing, 0) << "the rows' durations, formats and separators show through the header";
}

TEST_F(LibraryListScreens, FormatsListHoldsItsRowsOnlyWhileShown)
{
    memory.songs = {makeScreenSong("One", "Blue", "Ann", "DSF"), makeScreenSong("Two", "Red", "Bob", "WAV")};
    memory.albums = {makeScreenAlbum({memory.songs[0]}), makeScreenAlbum({memory.songs[1]})};
    // The formats screen is pushed on top of another root, so that its data can be looked at
    // before it has appeared.
    auto root = std::make_shared<VRLHiResSongsViewController>(memory, false);
    show(root);
    auto formats = std::make_shared<VRLHiResFormatsViewController>(memory);
    formats->setTitle("Formats");
    EXPECT_EQ(formats->data().numberOfSections(), 0) << "nothing is loaded before the screen appears";
    nav->pushViewController(formats, false);
    settle();
    EXPECT_EQ(headers(*formats), (std::vector<std::string>{"D", "W"}));
    EXPECT_EQ(formats->navigationItem().title(), "Formats");
    // Section 1 is W, so the tracks pushed are those of the WAV format.
    formats->didSelectRowAtIndexPath(formats->tableView(), {1, 0});
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 3u);
    EXPECT_NE(dynamic_cast<VRLHiResFormatsAlbumsViewController*>(nav->topViewController()), nullptr);
    EXPECT_EQ(nav->topViewController()->title(), "WAV");
    EXPECT_EQ(formats->data().numberOfSections(), 0) << "dropped while covered";
    nav->popViewControllerAnimated(false);
    settle();
    // Coming back must load the two sections again, since covering the screen had emptied it.
    EXPECT_EQ(formats->data().numberOfSections(), 2);
}

} // namespace

namespace
{

// ---- Deleting through the table, over real files ----

class LibraryListDeletion : public ::testing::Test
{
protected:
    // The files must be written before the scan, which is how the library learns of them. Both
    // songs belong to one album, but their titles put them in sections A and B of the songs list.
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 100.0);
        const std::filesystem::path d = sandbox.documents();
        browsertest::writeWav(d / "One/a.wav", {{"INAM", "Alpha"}, {"IPRD", "One"}, {"IART", "Band"}});
        browsertest::writeWav(d / "One/b.wav", {{"INAM", "Bravo"}, {"IPRD", "One"}, {"IART", "Band"}});
        library.scan();
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        window.reset();
        dispatch::runMainQueueUntil([] { return false; }, 0.05);
        AnimationClock::shared().setManual(false);
    }
    void show(const std::shared_ptr<UIViewController>& root)
    {
        window->setRootViewController(UINavigationController::initWithRootViewController(root));
        window->layoutIfNeeded();
    }

    // Declared first, so the directory is there before the library and outlives both the library
    // and the window.
    testsupport::XdgSandbox sandbox;
    browsertest::Library library;
    std::shared_ptr<UIWindow> window;
};

TEST_F(LibraryListDeletion, ASongDeletedFromTheSongsPageLeavesItsFileAndRowButKeepsTheCountUntilReload)
{
    auto screen = std::make_shared<VRLHiResSongsViewController>(library.get(), false);
    show(screen);
    UITableView* table = screen->tableView();
    ASSERT_EQ(screen->sectionIndexTitlesForTableView(table), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(screen->editingStyleForRowAtIndexPath(table, {0, 0}), UITableViewCellEditingStyleDelete);
    // Called as the table would after a tap on its delete button. The main queue is not pumped
    // afterwards, so the checks see the screen before it could handle a change notice from that
    // queue.
    screen->commitEditingStyle(table, UITableViewCellEditingStyleDelete, {0, 0});
    EXPECT_FALSE(std::filesystem::exists(sandbox.documents() / "One/a.wav"));
    EXPECT_TRUE(std::filesystem::exists(sandbox.documents() / "One/b.wav"));
    // The row goes but its section stays, empty, so the indexes of the sections after it do not
    // shift.
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_DOUBLE_EQ(screen->heightForHeaderInSection(table, 0), 0) << "the emptied section's header shrinks";
    EXPECT_EQ(screen->sectionIndexTitlesForTableView(table).size(), 2u) << "its head stays until the reload";
    EXPECT_EQ(screen->totalSongsLabel()->text(), "2 Songs");
}

// The songs page shows its index bar at the right edge. A song swiped open by touches shows its red button left of
// the bar (none of the bar's column beside the row is red), and a tap at the button's right end, beside the bar,
// deletes the song's file.
TEST_F(LibraryListDeletion, ASongSwipedOpenBesideTheIndexIsDeletedByATapAtTheRightEndOfItsButton)
{
    auto screen = std::make_shared<VRLHiResSongsViewController>(library.get(), false);
    show(screen);
    UITableView* table = screen->tableView();
    ASSERT_NE(table->sectionIndexView(), nullptr);
    const NSIndexPath bravo(1, 0);
    ASSERT_EQ(screen->data().retrieveSong(1, 0)->title(), "Bravo");
    // The row's rectangle in window coordinates, which the touches and the rendered picture use.
    // Without a cell it is empty, so the height check below stops the test.
    const CGRect row = [&] {
        auto cell = table->cellForRowAtIndexPath(bravo);
        return cell != nullptr ? cell->convertRectToView(cell->bounds(), nullptr) : CGRectZero;
    }();
    ASSERT_GT(row.size.height, 0);

    double t = 10;
    browsertest::swipeRowOpen(*window, row, t);
    // One second is enough for the row to finish opening; the button's place is measured after
    // that.
    AnimationClock::shared().advance(1);
    ASSERT_EQ(table->indexPathForRevealedDeleteButton(), bravo);
    UIButton* button = browsertest::revealedButton(*table->cellForRowAtIndexPath(bravo));
    ASSERT_NE(button, nullptr);
    const CGRect inWindow = button->convertRectToView(button->bounds(), nullptr);
    UIView* bar = table->sectionIndexView();
    const CGRect index = bar->convertRectToView(bar->bounds(), nullptr);
    // The button ends where the index bar begins, with neither gap nor overlap.
    EXPECT_NEAR(CGRectGetMaxX(inWindow), CGRectGetMinX(index), 0.01);

    const juce::Image image = platform::ui::ViewSnapshot::render(*window, 2);
    // Wide limits, so that shading or smoothing of the red does not matter while grey, white and
    // dark pixels are left out.
    auto isRed = [](juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() < 120; };
    EXPECT_TRUE(
        isRed(platform::ui::ViewSnapshot::pixelAt(image, 2, {CGRectGetMaxX(inWindow) - 0.5, row.origin.y + 2})));
    int redBesideTheRow = 0;
    // Half-point steps at scale 2 visit each pixel of the bar's column over the height of the row.
    for (double y = CGRectGetMinY(row); y < CGRectGetMaxY(row); y += 0.5)
        for (double x = CGRectGetMinX(index); x < CGRectGetMaxX(index); x += 0.5)
            redBesideTheRow += isRed(platform::ui::ViewSnapshot::pixelAt(image, 2, {x, y}));
    EXPECT_EQ(redBesideTheRow, 0);

    // One point inside the button's right edge, where a bar that reached too far left would take
    // the touch instead.
    const CGPoint rightEnd{CGRectGetMaxX(inWindow) - 1, CGRectGetMidY(inWindow)};
    window->sendTouchBegan(rightEnd, t += 1);
    window->sendTouchEnded(rightEnd, t += 0.05);
    // The file is gone as soon as the touch ends. The clock is advanced afterwards, before the
    // table's rows are counted.
    EXPECT_FALSE(std::filesystem::exists(sandbox.documents() / "One/b.wav"));
    EXPECT_TRUE(std::filesystem::exists(sandbox.documents() / "One/a.wav"));
    AnimationClock::shared().advance(1);
    EXPECT_EQ(table->numberOfRowsInSection(1), 0);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
}

TEST_F(LibraryListDeletion, DeletingTheLastTrackOfAnAlbumKeepsItsBareHeaderUntilTheLibraryChanges)
{
    SongArray one = {library.song("One/a.wav"), library.song("One/b.wav")};
    // The two songs share an album on disk but are passed as two albums of one track, so a single
    // deletion empties section 0.
    auto screen = VRLHiResArtistsAlbumsViewController::initWithAlbums({{one[0]}, {one[1]}}, library.get());
    show(screen);
    UITableView* table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    screen->commitEditingStyle(table, UITableViewCellEditingStyleDelete, {0, 0});
    EXPECT_FALSE(std::filesystem::exists(sandbox.documents() / "One/a.wav"));
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    // The emptied album keeps its full header height, unlike the songs list, where the header of
    // an emptied section shrinks to 0.
    EXPECT_DOUBLE_EQ(table->rectForHeaderInSection(0).size.height, 96);
    EXPECT_TRUE(headerTexts(*screen->viewForHeaderInSection(table, 0)).empty()) << "background and line only";

    // At the library's next change notice the empty album leaves the screen.
    std::thread([] {
        platform::NotificationCenter::defaultCenter().post(HighResolutionSongLibrary::songsUpdatedNotification);
    }).join();
    // The notice comes from another thread, so the section leaves when the main queue is pumped.
    // The other song's album, also titled "One", then moves up to section 0.
    EXPECT_TRUE(dispatch::runMainQueueUntil([&] { return table->numberOfSections() == 1; }, 10));
    EXPECT_EQ(headerTexts(*screen->viewForHeaderInSection(table, 0)).front(), "One");
}

} // namespace
