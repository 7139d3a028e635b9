// The two tabbed browsers in a 375 x 667 window: the stored page they open on (out-of-range values kept inside
// the tabs, the hi-res browser opening Artists for the media library's Playlists), a page filled, reported and stored
// on its first showing only, the disabled hi-res playlists tab, the title written into the root screen's item only
// while the browser shows, taps on the tab bar, and the media-library browser passing library changes on to its pages;
// rendered and probed at a few pixels.
#include "app/browser/VRLHiResAlbumsViewController.h"
#include "app/browser/VRLHiResArtistsViewController.h"
#include "app/browser/VRLHiResBrowserViewController.h"
#include "app/browser/VRLHiResMoreViewController.h"
#include "app/browser/VRLHiResSongsViewController.h"
#include "app/browser/VRLLibraryChangeReceiver.h"
#include "app/browser/VRLiPodLibraryBrowserViewController.h"
#include "app/browser/VRLiPodLibraryMoreViewController.h"
#include "app/services/VRLSettingController.h"
#include "app/services/VRLSettingDataManager.h"
#include "app/services/VRLUsageLogger.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include "tests/app/browser/HiResBrowserFixture.h"
#include "tests/support/ParamName.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

/// Within a few steps of a colour (the renderer's blending rounds).
bool near(juce::Colour a, juce::Colour b, int tolerance = 4)
{
    // Channels are 8-bit and widen to int before the subtraction, so a difference may be negative
    // until abs. Alpha takes no part: two colours that differ only in opacity count as near.
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

juce::Colour colourOf(const UIColor& colour)
{
    return colour.toJuce();
}

// Shared ground for the tests: fresh settings, an animation clock moved by hand and an empty
// window. A test writes the stored page into the settings before it builds a browser, because the
// browser has already opened on that value when show() returns.
class TabbedBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected titles are English text, so the language is fixed before any screen is
        // built.
        locale.set("en_US.UTF-8");
        // Defaults and the data manager are process-wide, so they are cleared before the settings
        // are created and loaded; otherwise a page stored by one test would decide where the next
        // one opens.
        platform::UserDefaults::resetStandardForTesting();
        VRLSettingDataManager::resetSharedManagerForTesting();
        settings = VRLSettingController::createInstance();
        settings->load();
        // With the clock in manual mode an animation moves only when settle() advances it, so no
        // result depends on how fast the machine runs.
        AnimationClock::shared().setManual(true, 100.0);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        // The window goes first, while the settings, the manual clock and rootItem that its
        // controllers work with still exist.
        window.reset();
        // The condition is never true, so the queue runs for the whole 0.05 timeout. Work left on
        // it by the test runs here, before the settings instance is deleted.
        dispatch::runMainQueueUntil([] { return false; }, 0.05);
        AnimationClock::shared().setManual(false);
        VRLSettingController::deleteInstance();
        VRLSettingDataManager::resetSharedManagerForTesting();
        locale.restore();
    }
    template <typename Browser> void show(const std::shared_ptr<Browser>& browser)
    {
        // The root item is handed over before the window lays the browser out, so that the title
        // of the first showing has somewhere to go.
        browser->setParentNavigationItem(&rootItem);
        window->setRootViewController(browser);
        window->layoutIfNeeded();
    }
    // Carries running animations, such as the push of a list, past their end in one step.
    static void settle() { AnimationClock::shared().advance(2); }
    /// Marks the log so that a later check can tell whether anything was reported since.
    static void markEvents() { VRLUsageLogger::sharedInstance()->reportEvent("SongList iPod"); }
    static std::string lastEvent() { return VRLUsageLogger::sharedInstance()->lastEventType(); }
    /// The root screen of a page's stack (null while the page is empty).
    static UIViewController* pageRoot(VRLTabbedBrowserViewController& browser, int64_t page)
    {
        // Takes the bottom of the stack, not the top, so a list pushed over the page does not
        // change the answer. The pointer is borrowed and holds only as long as the stack keeps the
        // screen.
        const auto nav = browser.pageNavigationController(page);
        return nav != nullptr && !nav->viewControllers().empty() ? nav->viewControllers().front().get() : nullptr;
    }
    // Taps the middle of a tab in window coordinates, taking the bar as five equal cells: in a
    // 375-wide bar, index 3 is touched at x = 375 * 3.5 / 5 = 262.5. Animations have finished when
    // it returns.
    void tapTab(VRLTabbedBrowserViewController& browser, int index)
    {
        UITabBar& bar = *browser.tabBarController()->tabBar();
        const CGRect frame = bar.convertRectToView(bar.bounds(), nullptr);
        const CGPoint at{frame.origin.x + frame.size.width * (index + 0.5) / 5, CGRectGetMidY(frame)};
        window->sendTouchBegan(at, t += 1);
        window->sendTouchEnded(at, t += 0.05);
        settle();
    }

    // Declared first, so it is set up before the other members and taken down after them.
    testsupport::XdgSandbox sandbox;
    // The library given to the hi-res browsers; a test that needs other contents changes it before
    // it builds the browser.
    browsertest::MemoryLibrary memory;
    // Not owned through this pointer: SetUp creates the instance and TearDown deletes it.
    VRLSettingController* settings = nullptr;
    std::shared_ptr<UIWindow> window;
    // Browsers receive its plain address, so it has to outlive them; TearDown drops the window
    // before the members are destroyed.
    UINavigationItem rootItem;
    // Time stamp of the last touch sent. Every touch adds to it, so times never run backwards: the
    // first tap begins at 11 and ends at 11.05.
    double t = 10;
    browsertest::LocaleOverride locale;
};

// ---- The stored page ----

struct StoredPageCase {
    std::string name;
    // Written to the setting before the browser is built; it may lie outside the tabs 0 to 4.
    int64_t stored;
    int64_t page;
    std::string title;
    std::string event; ///< "" when the first showing reports nothing
    // The setting once the browser shows. In these cases it equals the page opened, so an
    // out-of-range value does not survive the first showing.
    int64_t storedAfter;
};

class HiResStoredPage : public TabbedBrowser, public ::testing::WithParamInterface<StoredPageCase>
{
};

// The log is marked before the browser is built, so finding the mark afterwards means that the
// first showing reported nothing. For the stored value 5 the browser opens page 4, the mark is
// still the last event and the setting becomes 4.
TEST_P(HiResStoredPage, OpensOnTheStoredPageKeptInsideTheEnabledTabs)
{
    const StoredPageCase& c = GetParam();
    settings->setSongListSortType(c.stored);
    markEvents();
    auto browser = std::make_shared<VRLHiResBrowserViewController>(memory);
    show(browser);
    EXPECT_EQ(browser->page(), c.page);
    EXPECT_EQ(rootItem.title(), c.title);
    EXPECT_EQ(lastEvent(), c.event.empty() ? "SongList iPod" : c.event);
    EXPECT_EQ(settings->getSongListSortType(), c.storedAfter);
    UIViewController* root = pageRoot(*browser, c.page);
    ASSERT_NE(root, nullptr);
    // The stack must hold the very object listed in subVcs, not a second screen of the same kind.
    EXPECT_EQ(root, browser->subVcs()[static_cast<size_t>(c.page)].get());
    EXPECT_EQ(root->title(), c.title);
    for (int64_t other = 0; other < 5; ++other) {
        if (other != c.page) {
            EXPECT_EQ(pageRoot(*browser, other), nullptr) << "page " << other << " waits for its first showing";
        }
    }
}

// Values below the range end on 1 and not 0, since page 0 is disabled here. The huge value has 32
// zero low bits: cut down to 32 bits it would read as 0 and open Artists, so landing on 4 shows
// that the full width is compared.
INSTANTIATE_TEST_SUITE_P(
    Pages, HiResStoredPage,
    ::testing::Values(StoredPageCase{"NegativeOpensArtists", -3, 1, "Artists", "SongList Artists", 1},
                      // The media library's Playlists page, stored in the shared setting.
                      StoredPageCase{"PlaylistsOpensArtists", 0, 1, "Artists", "SongList Artists", 1},
                      StoredPageCase{"Artists", 1, 1, "Artists", "SongList Artists", 1},
                      StoredPageCase{"Songs", 2, 2, "Songs", "SongList Songs", 2},
                      StoredPageCase{"Albums", 3, 3, "Albums", "SongList Albums", 3},
                      StoredPageCase{"MoreStoresWithoutEvent", 4, 4, "More", "", 4},
                      StoredPageCase{"PastTheEnd", 5, 4, "More", "", 4},
                      StoredPageCase{"Huge", int64_t{1} << 40, 4, "More", "", 4}),
    testsupport::byName);

TEST_F(TabbedBrowser, HiResPagesAreTheirListScreensTitledWithTheirTabs)
{
    auto browser = std::make_shared<VRLHiResBrowserViewController>(memory);
    show(browser);
    const auto& screens = browser->subVcs();
    ASSERT_EQ(screens.size(), 5u);
    // The disabled tab keeps its place in the list with a null entry, so the other indexes still
    // match their tabs; code that walks the list has to check for null.
    EXPECT_EQ(screens[0], nullptr);
    EXPECT_NE(dynamic_cast<VRLHiResArtistsViewController*>(screens[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<VRLHiResSongsViewController*>(screens[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<VRLHiResAlbumsViewController*>(screens[3].get()), nullptr);
    EXPECT_NE(dynamic_cast<VRLHiResMoreViewController*>(screens[4].get()), nullptr);
    const std::vector<std::string> titles = {"Playlists", "Artists", "Songs", "Albums", "More"};
    const auto& items = browser->tabBarController()->tabBar()->items();
    ASSERT_EQ(items.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i]->title(), titles[i]);
        EXPECT_EQ(items[i]->tag(), static_cast<int>(i));
        EXPECT_EQ(items[i]->isEnabled(), i != 0);
        ASSERT_NE(items[i]->image(), nullptr);
        // Keeps the icon's own colours; otherwise the tab bar would draw it as a template in its
        // tint colour.
        EXPECT_EQ(items[i]->image()->renderingMode(), UIImageRenderingModeAlwaysOriginal);
        if (screens[i] != nullptr) {
            EXPECT_EQ(screens[i]->title(), titles[i]);
        }
    }
}

// Starts on page 2, fills 3, goes back to 2, then fills 4. The setting therefore names the page
// most recently filled, which need not be the one in view: after the return to 2 it still holds 3.
TEST_F(TabbedBrowser, APageIsReportedAndStoredOnItsFirstShowingOnly)
{
    settings->setSongListSortType(2);
    auto browser = std::make_shared<VRLHiResBrowserViewController>(memory);
    show(browser);
    browser->setPage(3);
    EXPECT_EQ(browser->page(), 3);
    EXPECT_EQ(lastEvent(), "SongList Albums");
    EXPECT_EQ(settings->getSongListSortType(), 3);
    EXPECT_EQ(rootItem.title(), "Albums");

    // The last event is still the one from Albums, so the log is marked anew to make a silent
    // switch visible.
    markEvents();
    browser->setPage(2);
    EXPECT_EQ(rootItem.title(), "Songs");
    EXPECT_EQ(lastEvent(), "SongList iPod") << "a page shown before reports nothing";
    EXPECT_EQ(settings->getSongListSortType(), 3) << "and is not stored again";

    browser->setPage(4);
    // The missing event does not stop the More page from being stored.
    EXPECT_EQ(settings->getSongListSortType(), 4);
    EXPECT_EQ(lastEvent(), "SongList iPod") << "the More page reports nothing";
}

TEST_F(TabbedBrowser, PlaylistsCannotBeChosenAndTheSelectedPageOnlyRetitles)
{
    settings->setSongListSortType(1);
    auto browser = std::make_shared<VRLHiResBrowserViewController>(memory);
    show(browser);
    // A title that no page would write, so that any write shows up in the checks below.
    rootItem.setTitle("elsewhere");
    browser->setPage(0);
    EXPECT_EQ(browser->page(), 1);
    EXPECT_EQ(rootItem.title(), "elsewhere") << "a disabled page writes no title";
    // Out-of-range pages are ignored here and not moved to the nearest tab, unlike an out-of-range
    // stored value.
    browser->setPage(-1);
    browser->setPage(5);
    EXPECT_EQ(browser->page(), 1);
    EXPECT_EQ(rootItem.title(), "elsewhere");

    markEvents();
    // Choosing the page already selected writes the title again but reports nothing.
    browser->setPage(1);
    EXPECT_EQ(rootItem.title(), "Artists");
    EXPECT_EQ(lastEvent(), "SongList iPod");

    tapTab(*browser, 0);
    EXPECT_EQ(browser->page(), 1) << "a tap on the disabled tab selects nothing";
}

// A tap must have the same effects as setPage on a new page: title, event, stored value and a
// filled stack.
TEST_F(TabbedBrowser, TappingATabFillsItsPage)
{
    settings->setSongListSortType(2);
    auto browser = std::make_shared<VRLHiResBrowserViewController>(memory);
    show(browser);
    tapTab(*browser, 3);
    EXPECT_EQ(browser->page(), 3);
    EXPECT_EQ(rootItem.title(), "Albums");
    EXPECT_EQ(lastEvent(), "SongList Albums");
    EXPECT_EQ(settings->getSongListSortType(), 3);
    EXPECT_EQ(pageRoot(*browser, 3), browser->subVcs()[3].get());
    EXPECT_TRUE(browser->subVcs()[3]->isViewLoaded());
}

TEST_F(TabbedBrowser, AHiddenBrowserLeavesTheRootTitleAlone)
{
    settings->setSongListSortType(2);
    auto browser = std::make_shared<VRLHiResBrowserViewController>(memory);
    show(browser);
    // Only the view is hidden; the browser stays the window's root and still holds the root item.
    browser->view()->setHidden(true);
    rootItem.setTitle("Media");
    browser->setPage(3);
    EXPECT_EQ(browser->page(), 3) << "the page is still selected";
    EXPECT_EQ(rootItem.title(), "Media");
    browser->view()->setHidden(false);
    // Page 3 is already selected, so this takes the retitling path and writes the title held back
    // while the browser was hidden.
    browser->setPage(3);
    EXPECT_EQ(rootItem.title(), "Albums");
}

// ---- The media-library browser ----

/// A page screen of the media-library browser that records library changes in a shared list.
class RecordingPage : public UIViewController, public VRLLibraryChangeReceiver
{
public:
    // In the initialisers the names in parentheses are the parameters, not the members. The list
    // is kept by reference and must be alive whenever libraryDidChange runs.
    RecordingPage(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
    // Appends instead of setting a flag, so that both the order and the number of calls can be
    // checked.
    void libraryDidChange() override { log.push_back(name); }

private:
    std::vector<std::string>& log;
    std::string name;
};

TEST_F(TabbedBrowser, MediaBrowserFillsEveryPageIncludingPlaylistsAndPassesChangesOnInPageOrder)
{
    std::vector<std::string> changes;
    // Builds a screen factory for one name. The inner lambda copies the name, because the
    // parameter is gone when the browser calls it, and shares the one list by reference.
    auto page = [&changes](const std::string& name) {
        return [&changes, name] { return std::make_shared<RecordingPage>(changes, name); };
    };
    VRLiPodLibraryBrowserViewController::PageScreens screens;
    screens.playlists = page("playlists");
    screens.artists = page("artists");
    screens.songs = page("songs");
    screens.albums = page("albums");
    // A plain screen that takes no library changes. The factories for the other two More rows stay
    // empty, so this test opens only the Genres row.
    screens.genres = [] { return std::make_shared<UIViewController>(); };
    // Page 0 is enabled in this browser, so the stored 0 is kept and not turned into 1.
    settings->setSongListSortType(0);
    auto browser = std::make_shared<VRLiPodLibraryBrowserViewController>(screens);
    show(browser);
    EXPECT_EQ(browser->page(), 0);
    EXPECT_EQ(rootItem.title(), "Playlists");
    EXPECT_EQ(lastEvent(), "SongList PlayLists");
    EXPECT_EQ(settings->getSongListSortType(), 0);
    ASSERT_NE(pageRoot(*browser, 0), nullptr);
    for (const auto& item : browser->tabBarController()->tabBar()->items())
        EXPECT_TRUE(item->isEnabled());

    browser->setPage(4);
    auto* more = dynamic_cast<VRLiPodLibraryMoreViewController*>(pageRoot(*browser, 4));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->title(), "More");
    EXPECT_EQ(settings->getSongListSortType(), 4);
    more->didSelectRowAtIndexPath(more->tableView(), {0, 0});
    settle();
    const auto nav = browser->pageNavigationController(4);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController()->title(), "Genres");
    EXPECT_EQ(lastEvent(), "SongList Genres");

    // Artists, songs and albums have not been shown in this test, yet their screens must hear of
    // the change too. No settle() follows, so the More stack has to drop from two screens to one
    // without an animation.
    browser->mediaLibraryChanged();
    EXPECT_EQ(changes, (std::vector<std::string>{"playlists", "artists", "songs", "albums"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "the More page returns to its rows at once";
}

TEST_F(TabbedBrowser, MediaBrowserOpensOnAStoredPageKeptInsideTheTabs)
{
    settings->setSongListSortType(12);
    // None of the screen factories is set: opening on the More page must not need them.
    auto browser =
        std::make_shared<VRLiPodLibraryBrowserViewController>(VRLiPodLibraryBrowserViewController::PageScreens{});
    show(browser);
    EXPECT_EQ(browser->page(), 4);
    EXPECT_EQ(rootItem.title(), "More");
    EXPECT_NE(dynamic_cast<VRLiPodLibraryMoreViewController*>(pageRoot(*browser, 4)), nullptr);
}

// ---- The media-library More page ----

TEST_F(TabbedBrowser, MediaMorePageListsThreeRowsAndSwitchesLibrariesByALeftSwipe)
{
    int posts = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Declared after the counter it captures by reference, so the observer is removed before the
    // counter goes out of scope.
    platform::ScopedObserver observer(
        center, center.addObserver(VRLLibraryListViewController::modeWillSwitchNotification,
                                   [&](const std::string&, const void*, const auto&) { ++posts; }));
    // One untitled factory serves all three rows, so the titles checked after a push can only come
    // from the More page.
    auto list = [] { return std::make_shared<UIViewController>(); };
    auto more = std::make_shared<VRLiPodLibraryMoreViewController>(list, list, list);
    more->setTitle("More");
    auto nav = UINavigationController::initWithRootViewController(more);
    window->setRootViewController(nav);
    window->layoutIfNeeded();
    UITableView* table = more->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"Genres", "SongList Genres"}, {"Compilations", "SongList Compilations"}, {"Composers", "SongList Composers"}};
    for (NSInteger r = 0; r < 3; ++r) {
        const auto cell = more->cellForRowAtIndexPath(table, {0, r});
        EXPECT_EQ(cell->reuseIdentifier(), "iPML-MoreCell");
        EXPECT_EQ(cell->textLabel()->text(), rows[static_cast<size_t>(r)].first);
        EXPECT_NE(cell->imageView()->image(), nullptr);
    }
    // Row 3 is one past the last row and section 1 does not exist; both lookups must answer with
    // an empty result.
    EXPECT_EQ(more->retrieveTitle({0, 3}), "");
    EXPECT_EQ(more->retrieveIcon({1, 0}), nullptr);
    EXPECT_TRUE(nav->isNavigationBarHidden());

    // Drags a finger in steps from x0 to x1 while y drifts by only 3, so the movement reads as
    // horizontal.
    auto swipe = [this](double x0, double x1) {
        window->sendTouchBegan({x0, 300}, t += 1);
        window->sendTouchMoved({(x0 + x1) / 2, 302}, t += 0.05);
        window->sendTouchMoved({x1, 303}, t += 0.05);
        window->sendTouchEnded({x1, 303}, t += 0.05);
    };
    swipe(40, 240);
    EXPECT_EQ(posts, 0) << "the right swipe belongs to the hi-res pages";
    swipe(240, 40);
    EXPECT_EQ(posts, 1);

    for (NSInteger r = 0; r < 3; ++r) {
        more->didSelectRowAtIndexPath(table, {0, r});
        settle();
        ASSERT_EQ(nav->viewControllers().size(), 2u);
        EXPECT_EQ(nav->topViewController()->title(), rows[static_cast<size_t>(r)].first);
        EXPECT_EQ(lastEvent(), rows[static_cast<size_t>(r)].second);
        // Checked before settle() on purpose: the pushed list has to be gone without waiting for
        // an animation. The settle() after it lets the next round start at rest.
        more->libraryDidChange();
        EXPECT_EQ(nav->viewControllers().size(), 1u) << "a library change returns to the rows at once";
        settle();
    }
}

// ---- Rendered ----

struct TabShotCase {
    std::string name;
    int64_t stored;
    int64_t page; ///< the page shown
};

class BrowserShot : public TabbedBrowser, public ::testing::WithParamInterface<TabShotCase>
{
};

TEST_P(BrowserShot, EachTabRendersItsPageOverTheTabBar)
{
    // Emptied before the browser is built, so that no row covers the background at the points
    // probed below.
    memory.songs = {};
    settings->setSongListSortType(GetParam().stored);
    auto browser = std::make_shared<VRLHiResBrowserViewController>(memory);
    show(browser);
    window->layoutIfNeeded();
    ASSERT_EQ(browser->page(), GetParam().page);
    // Two pixels per point. The probes pass the same scale and give their positions in points.
    const juce::Image image = ViewSnapshot::render(*window, 2);
    UITabBar& bar = *browser->tabBarController()->tabBar();
    const CGRect barFrame = bar.convertRectToView(bar.bounds(), nullptr);
    EXPECT_NEAR(CGRectGetMaxY(barFrame), 667, 0.01);
    EXPECT_NEAR(barFrame.size.width, 375, 0.01);
    // The bar's own colour at its left edge, between tabs' icons and the page above it.
    EXPECT_TRUE(near(ViewSnapshot::pixelAt(image, 2, {1, CGRectGetMaxY(barFrame) - 2}),
                     colourOf(VRLBrowserTheme::tabBarColor())))
        << ViewSnapshot::pixelAt(image, 2, {1, CGRectGetMaxY(barFrame) - 2}).toString();
    // A filled page's background above the bar (an empty library leaves it bare; the navigation bar of a page's
    // first screen is hidden).
    const juce::Colour page = ViewSnapshot::pixelAt(image, 2, {187, CGRectGetMinY(barFrame) - 20});
    EXPECT_TRUE(near(page, colourOf(VRLBrowserTheme::backgroundColor()))) << page.toString();
    // Near the top edge, where a visible navigation bar would cover the page's background.
    const juce::Colour top = ViewSnapshot::pixelAt(image, 2, {187, 10});
    EXPECT_TRUE(near(top, colourOf(VRLBrowserTheme::backgroundColor()))) << top.toString();
    // The selected tab's icon is drawn in its own "On" colours: some pixel in its cell differs from the bar.
    const double cell = barFrame.size.width / 5;
    // Samples the cell once per point, 4 points in from its sides to keep clear of its neighbours:
    // page 1 in 75-wide cells covers x from 79 up to 145. The wide tolerance of 24 leaves out
    // faint blending, and more than 20 hits are asked for so that a few stray pixels cannot pass
    // as an icon.
    int inked = 0;
    for (double x = cell * GetParam().page + 4; x < cell * (GetParam().page + 1) - 4; x += 1)
        for (double y = barFrame.origin.y + 4; y < CGRectGetMaxY(barFrame) - 4; y += 1)
            inked += !near(ViewSnapshot::pixelAt(image, 2, {x, y}), colourOf(VRLBrowserTheme::tabBarColor()), 24);
    EXPECT_GT(inked, 20);
}

// The first case stores 0 but looks for the icon in cell 1, because the probe follows the page
// shown and not the stored value.
INSTANTIATE_TEST_SUITE_P(Tabs, BrowserShot,
                         ::testing::Values(TabShotCase{"PlaylistsStoredShowsArtists", 0, 1},
                                           TabShotCase{"Artists", 1, 1}, TabShotCase{"Songs", 2, 2},
                                           TabShotCase{"Albums", 3, 3}, TabShotCase{"More", 4, 4}),
                         testsupport::byName);

} // namespace
