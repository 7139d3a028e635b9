// The root screen over the real host (capture route, paced) and a generated hi-res library: switching libraries
// with the page carried over and stored, the usage events, the player pushed for a chosen song (once while it
// lives), the stored song resumed paused (or nothing shown when it is gone), the now-playing slot, the tutorial
// once, the search presentation and its scope, picked documents copied into Documents, and media-library changes
// reaching the pages also when they were made while another screen covered the root.
#include "app/browser/VRLSongListViewController.h"

#include "app/browser/VRLHiResBrowserViewController.h"
#include "app/browser/VRLSearchResultViewController.h"
#include "app/browser/VRLiPodLibraryBrowserViewController.h"
#include "app/browser/VRLiPodLibrarySongsViewController.h"
#include "app/services/VRLUsageLogger.h"
#include "app/settings/VRLAudioSettingsViewController.h"
#include "app/shell/VRLSongPlayerViewController.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/DocumentChooser.h"
#include "platform/ui/DocumentTypes.h"
#include "platform/ui/FileChooserPanel.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"

#include "tests/app/browser/HiResBrowserFixture.h"
#include "tests/app/host/HostTestSupport.h"
#include "tests/support/ParamName.h"
#include "tests/support/SongFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/stat.h>

namespace
{

using namespace hosttest;
using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;
namespace fs = std::filesystem;

const std::vector<std::string> kListPaths = {"Root/a.wav", "Root/b.wav"};

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A file chooser that answers at once with the given files.
class PickingChooser : public platform::ui::DocumentChooser
{
public:
    explicit PickingChooser(std::vector<fs::path> files) : files(std::move(files)) {}
    void chooseFiles(const Request&, Completion done) override { done(files); }

private:
    std::vector<fs::path> files;
};

/// A file chooser that keeps the request it is given and answers as cancelled.
class RecordingChooser : public platform::ui::DocumentChooser
{
public:
    explicit RecordingChooser(std::optional<Request>& seen) : seen(seen) {}
    void chooseFiles(const Request& request, Completion done) override
    {
        seen = request;
        done({});
    }

private:
    std::optional<Request>& seen;
};

class SongListScreen : public HostSuite<SongListScreen>
{
public:
    static void writeDocuments(const fs::path& documents)
    {
        writeToneWav(documents / kListPaths[0], 16, 44100.0, 20.0, 440.0);
        writeToneWav(documents / kListPaths[1], 16, 44100.0, 20.0, 550.0);
    }

protected:
    void SetUp() override
    {
        HostSuite::SetUp();
        AnimationClock::shared().setManual(true, 100.0);
        host = &rig.up();
        platform::UserDefaults::standard().setBool(true, VRLSongListViewController::tutorialDisplayedKey);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void closeRoot()
    {
        if (window != nullptr)
            window->setRootViewController(nullptr);
        nav.reset();
        root.reset();
        window.reset();
        settle();
    }
    void TearDown() override
    {
        closeRoot();
        if (host != nullptr)
            host->setPlayerStatus(VRLPlayerStatus::Stop);
        rig.down();
        AnimationClock::shared().setManual(false);
        pump(0.02);
    }

    /// A new root screen in its navigation controller as the window's root (it appears).
    VRLSongListViewController& show()
    {
        nav = VRLSongListViewController::makeRootNavigationController();
        root = std::dynamic_pointer_cast<VRLSongListViewController>(nav->viewControllers().front());
        window->setRootViewController(nav);
        window->layoutIfNeeded();
        settle();
        return *root;
    }
    static void settle()
    {
        AnimationClock::shared().advance(2.0);
        pump(0.02);
        AnimationClock::shared().advance(2.0);
    }
    static void markEvents() { VRLUsageLogger::sharedInstance()->reportEvent("test mark"); }
    static std::string lastEvent() { return VRLUsageLogger::sharedInstance()->lastEventType(); }
    static void post(const char* name) { platform::NotificationCenter::defaultCenter().post(name); }
    /// What the root screen's navigation controller presents (the root presents through it).
    UIViewController* presented() const { return nav->presentedViewController(); }
    int playersInStack() const
    {
        int count = 0;
        for (const auto& screen : nav->viewControllers())
            count += dynamic_cast<VRLSongPlayerViewController*>(screen.get()) != nullptr;
        return count;
    }
    void tap(UIView& view)
    {
        const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
        const CGPoint at{CGRectGetMidX(frame), CGRectGetMidY(frame)};
        window->sendTouchBegan(at, t += 1);
        window->sendTouchEnded(at, t += 0.05);
        settle();
    }

    VRLHost* host = nullptr;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<VRLSongListViewController> root;
    double t = 10;
};

// Library switching.

struct CarryCase {
    const char* name;
    int64_t from;   ///< library shown first
    int64_t page;   ///< page selected in it
    int64_t to;     ///< library switched to
    int64_t expect; ///< page the other browser then shows
    const char* event;
};

class SongListCarryOver : public SongListScreen, public ::testing::WithParamInterface<CarryCase>
{
};

TEST_P(SongListCarryOver, PageFollowsTheSwitchAndTheEventNamesTheNewLibrary)
{
    const CarryCase c = GetParam();
    rig.settings->setSongListType(c.from);
    VRLSongListViewController& screen = show();
    ASSERT_EQ(screen.libraryType(), c.from);
    auto hiRes = screen.hiResBrowser();
    auto iPod = screen.iPodBrowser();
    ASSERT_NE(hiRes, nullptr);
    ASSERT_NE(iPod, nullptr);
    (c.from == 0 ? static_cast<VRLTabbedBrowserViewController&>(*iPod) : *hiRes).setPage(c.page);
    settle();
    markEvents();
    tap(c.to == 0 ? *screen.iPodButton() : *screen.hiresButton());
    EXPECT_EQ(screen.libraryType(), c.to);
    EXPECT_EQ((c.to == 0 ? static_cast<VRLTabbedBrowserViewController&>(*iPod) : *hiRes).page(), c.expect);
    EXPECT_EQ(lastEvent(), c.event);
    // Only the chosen library's browser is visible, below the header.
    EXPECT_EQ(iPod->view()->isHidden(), c.to != 0);
    EXPECT_EQ(hiRes->view()->isHidden(), c.to != 1);
    EXPECT_EQ(screen.iPodButton()->isSelected(), c.to == 0);
    EXPECT_EQ(screen.hiresButton()->isSelected(), c.to == 1);
    const CGRect frame = c.to == 0 ? iPod->view()->frame() : hiRes->view()->frame();
    EXPECT_DOUBLE_EQ(frame.origin.y, VRLSongListViewController::headerHeight);
    EXPECT_DOUBLE_EQ(frame.size.height, 667 - 44 - VRLSongListViewController::headerHeight);
}

INSTANTIATE_TEST_SUITE_P(Pages, SongListCarryOver,
                         ::testing::Values(CarryCase{"PlaylistsBecomeArtists", 0, 0, 1, 1, "SongList HiRes"},
                                           CarryCase{"AlbumsStayAlbumsToHiRes", 0, 3, 1, 3, "SongList HiRes"},
                                           CarryCase{"MoreStaysMoreToHiRes", 0, 4, 1, 4, "SongList HiRes"},
                                           CarryCase{"SongsStaySongsToMediaLibrary", 1, 2, 0, 2, "SongList iPod"},
                                           CarryCase{"ArtistsStayArtistsToMediaLibrary", 1, 1, 0, 1, "SongList iPod"},
                                           CarryCase{"SameLibraryCarriesNothingAndReportsNothing", 1, 3, 1, 3,
                                                     "test mark"}),
                         testsupport::byName);

TEST_F(SongListScreen, TheLibraryChosenIsStoredAndTheNextScreenStartsWithIt)
{
    rig.settings->setSongListType(1);
    VRLSongListViewController& screen = show();
    tap(*screen.iPodButton());
    EXPECT_EQ(rig.settings->getSongListType(), 0);
    window->setRootViewController(nullptr);
    settle();
    VRLSongListViewController& next = show();
    EXPECT_EQ(next.libraryType(), 0);
    EXPECT_FALSE(next.iPodBrowser()->view()->isHidden());
    EXPECT_TRUE(next.hiResBrowser()->view()->isHidden());
}

TEST_F(SongListScreen, ModeSwitchNotificationSlidesToTheOtherLibrary)
{
    rig.settings->setSongListType(1);
    VRLSongListViewController& screen = show();
    auto iPod = screen.iPodBrowser();
    auto hiRes = screen.hiResBrowser();
    post("VRLBrowserModeWillSwitch");
    // Half way through the slide both browsers show, the media library coming in from the left.
    AnimationClock::shared().advance(0.1);
    EXPECT_FALSE(iPod->view()->isHidden());
    EXPECT_FALSE(hiRes->view()->isHidden());
    auto moving = iPod->view()->layer().presentationLayer();
    ASSERT_NE(moving, nullptr);
    EXPECT_LT(moving->frame().origin.x, 0);
    settle();
    EXPECT_EQ(screen.libraryType(), 0);
    EXPECT_TRUE(hiRes->view()->isHidden());
    EXPECT_DOUBLE_EQ(iPod->view()->frame().origin.x, 0);
    EXPECT_DOUBLE_EQ(hiRes->view()->frame().origin.x, 0);
}

TEST_F(SongListScreen, HeaderDrawsTheChosenButtonsLineInBlue)
{
    rig.settings->setSongListType(1);
    VRLSongListViewController& screen = show();
    const juce::Image image = ViewSnapshot::render(*screen.view(), 2);
    // The bottom edge of the header: grey under "iPod" (not chosen), blue under "Hi-Res".
    const juce::Colour grey = ViewSnapshot::pixelAt(image, 2, CGPointMake(90, 43.6));
    const juce::Colour blue = ViewSnapshot::pixelAt(image, 2, CGPointMake(280, 43.6));
    EXPECT_NEAR(grey.getRed(), 161, 30) << grey.toDisplayString(false);
    EXPECT_NEAR(grey.getRed(), grey.getBlue(), 8);
    EXPECT_GT(blue.getBlue(), blue.getRed() + 60) << blue.toDisplayString(false);
}

// Usage events of the bar buttons.

TEST_F(SongListScreen, SettingsButtonPresentsTheSettingsWhoseCloseButtonDismissesThem)
{
    VRLSongListViewController& screen = show();
    markEvents();
    screen.settingsButton()->performAction();
    settle();
    EXPECT_EQ(lastEvent(), "SongList Setting");
    auto* shown = dynamic_cast<UINavigationController*>(presented());
    ASSERT_NE(shown, nullptr);
    auto* settingsScreen = dynamic_cast<VRLAudioSettingsViewController*>(shown->topViewController());
    ASSERT_NE(settingsScreen, nullptr);
    EXPECT_TRUE(shown->isNavigationBarHidden());
    ASSERT_NE(settingsScreen->closeButton(), nullptr);
    settingsScreen->closeButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_EQ(presented(), nullptr);
}

// Media-library changes.

struct CoverCase {
    const char* name;
    bool settings; ///< the settings presented over the root, else a screen pushed on it (as the player is)
};

/// The root over a media library of its own (one song to begin with), which synchronises only when told.
class SongListMediaChange : public SongListScreen, public ::testing::WithParamInterface<CoverCase>
{
protected:
    void SetUp() override
    {
        SongListScreen::SetUp();
        writeToneWav(music.file("one.wav"), 16, 44100.0, 0.2, 440.0);
        library = std::make_shared<MPMediaLibrary>(music.path(), index.file("index.sqlite"));
        library->synchronize();
        MPMediaLibrary::setDefaultMediaLibrary(library);
    }
    void TearDown() override
    {
        SongListScreen::TearDown();
        MPMediaLibrary::setDefaultMediaLibrary(nullptr);
    }
    /// A new song in the Music folder, synchronised at once (the watch would do it 2 s later).
    void addSong(const std::string& name)
    {
        writeToneWav(music.file(name), 16, 44100.0, 0.2, 440.0);
        ASSERT_TRUE(library->synchronize().changed);
    }
    static std::string songsFooter(VRLSongListViewController& screen)
    {
        const auto page = screen.iPodBrowser()->pageNavigationController(2);
        auto* songs = page == nullptr || page->viewControllers().empty()
                          ? nullptr
                          : dynamic_cast<VRLiPodLibrarySongsViewController*>(page->viewControllers().front().get());
        return songs != nullptr ? songs->totalSongsLabel()->text() : "-";
    }

    testsupport::TempDir music, index;
    std::shared_ptr<MPMediaLibrary> library;
};

TEST_P(SongListMediaChange, AChangeMadeWhileTheRootIsCoveredReachesThePagesWhenItShowsAgain)
{
    rig.settings->setSongListType(0);
    rig.settings->setSongListSortType(2);
    VRLSongListViewController& screen = show();
    ASSERT_EQ(songsFooter(screen), "1 Song");

    // While the root shows, the change notification brings a change to the pages.
    addSong("two.wav");
    EXPECT_TRUE(pumpUntil([&] { return songsFooter(screen) == "2 Songs"; }));

    // Covered, the root observes nothing (and the library posts nothing): the change made meanwhile reaches the
    // pages when the root shows again.
    if (GetParam().settings) {
        screen.settingsButton()->performAction();
        settle();
        ASSERT_NE(presented(), nullptr);
    } else {
        nav->pushViewController(std::make_shared<UIViewController>(), false);
        settle();
        ASSERT_EQ(nav->viewControllers().size(), 2u);
    }
    addSong("three.wav");
    pump(0.1);
    if (GetParam().settings) {
        auto* shown = dynamic_cast<UINavigationController*>(presented());
        ASSERT_NE(shown, nullptr);
        auto* settingsScreen = dynamic_cast<VRLAudioSettingsViewController*>(shown->topViewController());
        ASSERT_NE(settingsScreen, nullptr);
        settingsScreen->closeButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    } else {
        nav->popViewControllerAnimated(false);
    }
    settle();
    EXPECT_EQ(songsFooter(screen), "3 Songs");
}

INSTANTIATE_TEST_SUITE_P(Covers, SongListMediaChange,
                         ::testing::Values(CoverCase{"ScreenPushed", false}, CoverCase{"SettingsPresented", true}),
                         testsupport::byName);

// The player screen.

TEST_F(SongListScreen, SelectionWithoutASongPushesNothing)
{
    show();
    markEvents();
    post("VRLHiResSongSelected");
    post("VRLiPodLibrarySongSelected");
    settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(root->playerVc(), nullptr);
    EXPECT_EQ(lastEvent(), "test mark");
}

TEST_F(SongListScreen, SelectionPushesOnePlayerThatStartsAndAnotherWhileItLivesPushesNothing)
{
    show();
    ASSERT_TRUE(host->playSong(songEntry(kListPaths[0]), true));
    markEvents();
    post("VRLHiResSongSelected");
    settle();
    ASSERT_EQ(playersInStack(), 1);
    auto player = root->playerVc();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->autoStartPlaying());
    EXPECT_EQ(lastEvent(), "SongList NowPlaying");
    EXPECT_TRUE(pumpUntil([&] { return host->getPlayerStatus() == VRLPlayerStatus::Play; }));
    // The root is covered, so its observers are off; a live player is guarded against as well.
    post("VRLiPodLibrarySongSelected");
    root->nowPlayingButtonPushed(true);
    settle();
    EXPECT_EQ(playersInStack(), 1);
    // Once the player is popped and gone, the bar button pushes a new one that does not start by itself.
    nav->popViewControllerAnimated(false);
    player.reset();
    settle();
    EXPECT_EQ(root->playerVc(), nullptr);
    root->nowPlayingButton()->performAction();
    settle();
    ASSERT_EQ(playersInStack(), 1);
    EXPECT_FALSE(root->playerVc()->autoStartPlaying());
}

TEST_F(SongListScreen, NowPlayingSlotIsEmptyUntilTheHostHasASong)
{
    VRLSongListViewController& screen = show();
    auto items = screen.navigationItem().rightBarButtonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0], screen.nowPlayingButton());
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_EQ(items[0]->title(), "");
    EXPECT_EQ(items[1], screen.searchButton());
    ASSERT_TRUE(host->playSong(songEntry(kListPaths[1]), true));
    ASSERT_TRUE(
        pumpUntil([&] { return screen.navigationItem().rightBarButtonItems().front() == screen.nowPlayingButton(); }));
    items = screen.navigationItem().rightBarButtonItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1], screen.searchButton());
    const auto& left = screen.navigationItem().leftBarButtonItems();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], screen.importButton());
    EXPECT_EQ(left[1], screen.settingsButton());
}

// Resume of the stored song.

TEST_F(SongListScreen, ResumeLoadsTheStoredSongPausedAtItsPositionUnderThePlayer)
{
    rig.settings->setResumePlayback(true);
    rig.settings->setCurrentSongInfo(songEntry(kListPaths[1]));
    rig.settings->setSongOrder(songEntries(kListPaths));
    rig.settings->setCurrentTimeBarPosition(0.5f);
    markEvents();
    show();
    ASSERT_TRUE(host->hasCurrentSong());
    EXPECT_EQ(host->getCurrentSongIdentifier().filePath, kListPaths[1]);
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto player = root->playerVc();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(nav->topViewController(), player.get());
    EXPECT_FALSE(player->autoStartPlaying());
    EXPECT_NE(lastEvent(), "SongList NowPlaying"); // no usage event for the resume
    // The list and the position come back on the main queue after the push.
    ASSERT_TRUE(pumpUntil([&] { return host->getSongList().size() == kListPaths.size(); }));
    EXPECT_TRUE(pumpUntil([&] { return host->getPlayPosition() > 0.4; })) << host->getPlayPosition();
    EXPECT_NE(host->getPlayerStatus(), VRLPlayerStatus::Play);
}

// After a relaunch the stored song comes back under its player; going back shows the browser's page, and the
// title names that page (not the product's name).
TEST_F(SongListScreen, BackFromTheResumedPlayerTheTitleNamesTheShownPage)
{
    rig.settings->setResumePlayback(true);
    rig.settings->setSongListType(1);
    rig.settings->setSongListSortType(3);
    rig.settings->setCurrentSongInfo(songEntry(kListPaths[1]));
    show();
    ASSERT_EQ(nav->viewControllers().size(), 2u) << "the resumed player";
    nav->popViewControllerAnimated(false);
    settle();
    ASSERT_EQ(nav->topViewController(), root.get());
    ASSERT_NE(root->hiResBrowser(), nullptr);
    EXPECT_EQ(root->hiResBrowser()->page(), 3);
    EXPECT_EQ(root->navigationItem().title(), root->hiResBrowser()->retrieveTabTitle(3)) << "the Albums page";
}

TEST_F(SongListScreen, ResumeOfASongThatIsGoneShowsNothingAndTriesAgainAtTheNextAppearance)
{
    rig.settings->setResumePlayback(true);
    VRLSongIdentifier gone = songEntry(kListPaths[0]);
    gone.songID = 987654321; // no such record
    rig.settings->setCurrentSongInfo(gone);
    show();
    EXPECT_FALSE(host->hasCurrentSong());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(root->playerVc(), nullptr);
    // The stored song is back: the next appearance resumes it.
    rig.settings->setCurrentSongInfo(songEntry(kListPaths[0]));
    root->viewWillAppear(false);
    settle();
    EXPECT_TRUE(host->hasCurrentSong());
    EXPECT_NE(root->playerVc(), nullptr);
}

TEST_F(SongListScreen, ResumeWaitsForTheLibraryThatIsStillLoadingAtLaunch)
{
    rig.settings->setResumePlayback(true);
    rig.settings->setCurrentSongInfo(songEntry(kListPaths[1]));
    // At launch the shared library has not loaded its catalogue yet: it lists nothing.
    VRLDocumentsFileMonitor monitor;
    HighResolutionSongLibrary loading(monitor);
    HighResolutionSongLibrary::setSharedInstanceForTesting(&loading);
    show();
    EXPECT_FALSE(host->hasCurrentSong());
    EXPECT_EQ(root->playerVc(), nullptr);
    EXPECT_TRUE(root->isResumePending());
    // The library has loaded and says so: the stored song comes back under its player screen.
    HighResolutionSongLibrary::setSharedInstanceForTesting(&library->get());
    post(HighResolutionSongLibrary::songsUpdatedNotification);
    ASSERT_TRUE(pumpUntil([&] { return root->playerVc() != nullptr; }));
    settle();
    EXPECT_EQ(host->getCurrentSongIdentifier().filePath, kListPaths[1]);
    EXPECT_FALSE(root->playerVc()->autoStartPlaying());
    EXPECT_FALSE(root->isResumePending());
    EXPECT_NE(host->getPlayerStatus(), VRLPlayerStatus::Play);
    // The browser read the loading library: the screen goes before it.
    closeRoot();
}

TEST_F(SongListScreen, ResumeOffLeavesTheHostEmpty)
{
    rig.settings->setResumePlayback(false);
    rig.settings->setCurrentSongInfo(songEntry(kListPaths[0]));
    show();
    EXPECT_FALSE(host->hasCurrentSong());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// Tutorial.

TEST_F(SongListScreen, TutorialIsShownOnceAndTheFlagIsStored)
{
    platform::UserDefaults::standard().setBool(false, VRLSongListViewController::tutorialDisplayedKey);
    VRLSongListViewController& screen = show();
    auto* tutorial = dynamic_cast<VRLTutorialViewController*>(presented());
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->delegate(), &screen);
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(VRLSongListViewController::tutorialDisplayedKey));
    screen.closeTutorialViewController(tutorial);
    settle();
    EXPECT_EQ(presented(), nullptr);
    screen.viewDidAppear(false);
    settle();
    EXPECT_EQ(presented(), nullptr);
}

// Search presentation.

TEST_F(SongListScreen, SearchOpensOverTheChosenLibraryAndClosesToNothing)
{
    rig.settings->setSongListType(1);
    VRLSongListViewController& screen = show();
    markEvents();
    screen.searchButton()->performAction();
    settle();
    EXPECT_EQ(lastEvent(), "SongList Search");
    ASSERT_NE(screen.searchController(), nullptr);
    ASSERT_NE(screen.searchResultsController(), nullptr);
    ASSERT_NE(screen.searchNav(), nullptr);
    ASSERT_NE(screen.dismissButtonForSearchController(), nullptr);
    EXPECT_EQ(presented(), screen.searchController().get());
    EXPECT_EQ(screen.view()->subviews().back().get(), screen.dismissButtonForSearchController());
    EXPECT_DOUBLE_EQ(screen.dismissButtonForSearchController()->alpha(), 1.0);
    UISearchBar* bar = screen.searchController()->searchBar();
    EXPECT_EQ(bar->delegate(), &screen);
    EXPECT_EQ(bar->scopeButtonTitles(), (std::vector<std::string>{"iPod", "Hi-Res"}));
    EXPECT_EQ(bar->selectedScopeButtonIndex(), 1);
    EXPECT_FALSE(screen.searchController()->dimsBackgroundDuringPresentation());
    EXPECT_EQ(screen.searchResultsController()->libraryType(), 1);
    EXPECT_EQ(screen.searchNav()->topViewController(), screen.searchResultsController().get());
    // The text reaches the search screen at every change.
    screen.searchBar(bar, std::string("b"));
    ASSERT_TRUE(screen.searchResultsController()->query().has_value());
    EXPECT_EQ(*screen.searchResultsController()->query(), "b");
    // The dim button closes the search with the fade; everything goes back to nil.
    tap(*screen.dismissButtonForSearchController());
    EXPECT_EQ(screen.searchController(), nullptr);
    EXPECT_EQ(screen.searchResultsController(), nullptr);
    EXPECT_EQ(screen.searchNav(), nullptr);
    EXPECT_EQ(screen.dismissButtonForSearchController(), nullptr);
    EXPECT_EQ(presented(), nullptr);
}

TEST_F(SongListScreen, ScopeSwitchesTheLibraryBehindTheSearchAndIsSelectedAgainWhenReopened)
{
    rig.settings->setSongListType(1);
    VRLSongListViewController& screen = show();
    screen.searchButtonPushed();
    settle();
    ASSERT_NE(screen.searchController(), nullptr);
    UISearchBar* bar = screen.searchController()->searchBar();
    screen.searchBar(bar, std::string("a"));
    screen.searchBar(bar, 0L);
    EXPECT_EQ(screen.libraryType(), 0);
    EXPECT_EQ(rig.settings->getSongListType(), 0);
    EXPECT_EQ(screen.searchResultsController()->libraryType(), 0);
    EXPECT_FALSE(screen.iPodBrowser()->view()->isHidden());
    EXPECT_TRUE(screen.hiResBrowser()->view()->isHidden());
    screen.searchBar(bar, 5L); // not a scope: nothing
    EXPECT_EQ(screen.libraryType(), 0);
    // The search key changes nothing.
    screen.searchBarSearchButtonClicked(bar);
    EXPECT_NE(screen.searchController(), nullptr);
    // The search button closes an open search; reopening selects the changed library's scope.
    screen.searchButtonPushed();
    settle();
    EXPECT_EQ(screen.searchController(), nullptr);
    screen.searchButtonPushed();
    settle();
    ASSERT_NE(screen.searchController(), nullptr);
    EXPECT_EQ(screen.searchController()->searchBar()->selectedScopeButtonIndex(), 0);
    screen.searchBarCancelButtonClicked(screen.searchController()->searchBar());
    settle();
    EXPECT_EQ(screen.searchController(), nullptr);
}

TEST_F(SongListScreen, SearchBarTakesTheKeyboardAsTheSearchShowsAndTypingReachesTheResults)
{
    rig.settings->setSongListType(1);
    VRLSongListViewController& screen = show();
    screen.searchButton()->performAction();
    settle();
    ASSERT_NE(screen.searchController(), nullptr);
    UISearchBar* bar = screen.searchController()->searchBar();
    // The search screen, which receives remote-control events as first responder, appeared before the bar took
    // the keyboard: the bar keeps it.
    EXPECT_TRUE(bar->isEditing());
    EXPECT_EQ(UIResponder::currentFirstResponder(), bar->searchTextField());
    EXPECT_FALSE(screen.searchResultsController()->dummyView()->isHidden()) << "the results wait for the typing";
    // Typed text reaches the search screen without a tap on the field first.
    ASSERT_TRUE(bar->searchTextField()->insertText("a"));
    ASSERT_TRUE(screen.searchResultsController()->query().has_value());
    EXPECT_EQ(*screen.searchResultsController()->query(), "a");
    EXPECT_TRUE(bar->isEditing());
    screen.searchBarCancelButtonClicked(bar);
    settle();
}

TEST_F(SongListScreen, SongChosenDuringSearchPushesThePlayerInsideTheSearchOverTheWholeWindow)
{
    VRLSongListViewController& screen = show();
    screen.searchButtonPushed();
    settle();
    ASSERT_NE(screen.searchNav(), nullptr);
    UISearchBar* bar = screen.searchController()->searchBar();
    ASSERT_TRUE(bar->searchTextField()->insertText("a"));
    const std::shared_ptr<UIView> results = screen.searchResultsController()->view();
    const CGRect resultsFrame = results->convertRectToView(results->bounds(), nullptr);
    EXPECT_DOUBLE_EQ(resultsFrame.origin.y, CGRectGetMaxY(bar->convertRectToView(bar->bounds(), nullptr)))
        << "the results lie under the bar";
    ASSERT_TRUE(host->playSong(songEntry(kListPaths[0]), true));
    post("VRLHiResSongSelected");
    settle();
    EXPECT_EQ(screen.searchNav()->viewControllers().size(), 2u);
    auto* player = dynamic_cast<VRLSongPlayerViewController*>(screen.searchNav()->topViewController());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(playersInStack(), 0);
    // The player fills the window, as when it is pushed from a list: the root screen's navigation bar and the
    // search bar are under it or hidden, and its controls lie where the layout of the whole window puts them.
    window->layoutIfNeeded();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(player->view()->convertRectToView(player->view()->bounds(), nullptr), window->bounds());
    const CGPoint rootSearchButton{CGRectGetMaxX(window->bounds()) - 60, UINavigationBar::height / 2};
    UIView* hit = window->hitTest(rootSearchButton, nullptr);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->isDescendantOfView(player->view().get())) << "the root screen's bar buttons are covered";
    // Back to the results: the bar shows again and the results lie under it.
    screen.searchNav()->popViewControllerAnimated(false);
    settle();
    window->layoutIfNeeded();
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(results->convertRectToView(results->bounds(), nullptr), resultsFrame);
    screen.searchBarCancelButtonClicked(bar);
    settle();
}

TEST_F(SongListScreen, HiResLibraryOpensOnArtistsWhenTheMediaLibraryStoredItsPlaylistsPage)
{
    // The page setting is shared: the media library's browser stores 0 when its Playlists page is first shown.
    rig.settings->setSongListType(1);
    rig.settings->setSongListSortType(0);
    VRLSongListViewController& screen = show();
    EXPECT_EQ(screen.hiResBrowser()->page(), 1);
    EXPECT_EQ(screen.navigationItem().title(), "Artists");
    // The media library keeps its own Playlists page.
    EXPECT_EQ(screen.iPodBrowser()->page(), 0);
    ASSERT_NE(screen.hiResBrowser()->pageNavigationController(1), nullptr);
    EXPECT_EQ(screen.hiResBrowser()->pageNavigationController(1)->topViewController(),
              screen.hiResBrowser()->subVcs()[1].get());
}

// Document import.

TEST_F(SongListScreen, ImportButtonOffersTheTypesEndingWithAnyData)
{
    const auto types = VRLSongListViewController::importDocumentTypes();
    ASSERT_EQ(types.size(), 17u);
    EXPECT_EQ(types[1], "public.aiff-audio");
    EXPECT_EQ(types[4], "public.mpeg-4-audio");
    EXPECT_EQ(types[9], "public.flac-audio");
    EXPECT_EQ(types.back(), "public.data");
    for (size_t i = 5; i < 9; ++i)
        EXPECT_FALSE(platform::ui::DocumentTypes::extensionsForType(types[i]).empty()) << types[i];
}

enum class Source { file, song, folder, missing, fifo };

struct ImportCase {
    const char* name;
    const char* fileName;
    Source source;
    VRLSongListViewController::ImportOutcome outcome;
    const char* stored;   ///< the name in Documents afterwards; "" for nothing new
    bool alert;           ///< the unsupported-format alert names the file
    bool inInbox = false; ///< picked as the picker hands it: alone in a numbered folder of its inbox
};

/// The names in the document picker's inbox (none when it is not there).
std::set<std::string> inboxEntries()
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(UIDocumentPickerViewController::inboxFolder(), ec))
        names.insert(entry.path().filename().string());
    return names;
}

class SongListImport : public SongListScreen, public ::testing::WithParamInterface<ImportCase>
{
};

TEST_P(SongListImport, PickedDocumentIsCopiedUnderAFreeNameOrRefused)
{
    const ImportCase c = GetParam();
    VRLSongListViewController& screen = show();
    testsupport::TempDir outside;
    const fs::path documents = sandbox->documents();
    // A name clash: song.flac and song - 1.flac are there already.
    std::ofstream(documents / "song.flac") << "old";
    std::ofstream(documents / "song - 1.flac") << "older";
    const fs::path slot = UIDocumentPickerViewController::inboxFolder() / "17-0";
    if (c.inInbox)
        fs::create_directories(slot);
    const fs::path picked = (c.inInbox ? slot : outside.path()) / c.fileName;
    // A song the readers open, or a file of other bytes.
    const std::string content = c.source == Source::song
                                    ? testsupport::songFileText(picked.extension().string().substr(1), "picked")
                                    : std::string("picked bytes \x01\x02\x03");
    switch (c.source) {
    case Source::file:
    case Source::song:
        std::ofstream(picked, std::ios::binary) << content;
        break;
    case Source::folder:
        fs::create_directories(picked);
        break;
    case Source::fifo:
        ASSERT_EQ(mkfifo(picked.c_str(), 0600), 0);
        break;
    case Source::missing:
        break;
    }
    const auto before = browsertest::filesBelow(documents);
    EXPECT_EQ(screen.importDocument(picked), c.outcome);
    ASSERT_TRUE(pumpUntil([&] { return screen.pendingImports() == 0; }));
    settle();
    auto after = browsertest::filesBelow(documents);
    if (*c.stored != '\0') {
        ASSERT_EQ(after.count(c.stored), 1u) << c.stored;
        EXPECT_EQ(readText(documents / c.stored), content);
        after.erase(c.stored);
    }
    EXPECT_EQ(after, before); // nothing else changed: no temporary file left, nothing replaced
    EXPECT_EQ(readText(documents / "song.flac"), "old");
    if (c.inInbox) {
        // The picker's copy and its numbered folder are gone, whatever came of the import.
        EXPECT_FALSE(fs::exists(fs::symlink_status(slot)));
    } else if (c.source == Source::file || c.source == Source::song) {
        // The user's file stays where it was, unchanged.
        EXPECT_EQ(readText(picked), content);
    } else if (c.source != Source::missing) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(picked)));
    }
    auto* alert = dynamic_cast<UIAlertController*>(presented());
    if (c.alert) {
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message().rfind(std::string(c.fileName) + " \n", 0), 0u) << alert->message();
        EXPECT_EQ(alert->actions().size(), 1u);
    } else {
        EXPECT_EQ(alert, nullptr);
    }
    std::error_code ec;
    if (*c.stored != '\0')
        fs::remove(documents / c.stored, ec);
    fs::remove(documents / "song.flac", ec);
    fs::remove(documents / "song - 1.flac", ec);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, SongListImport,
    ::testing::Values(ImportCase{"FreeName", "tune.flac", Source::song,
                                 VRLSongListViewController::ImportOutcome::scheduled, "tune.flac", false},
                      ImportCase{"ClashTakesTheNextNumber", "song.flac", Source::song,
                                 VRLSongListViewController::ImportOutcome::scheduled, "song - 2.flac", false},
                      ImportCase{"UpperCaseExtension", "TRACK.DSF", Source::song,
                                 VRLSongListViewController::ImportOutcome::scheduled, "TRACK.DSF", false},
                      ImportCase{"TextFileGetsTheAlert", "notes.txt", Source::file,
                                 VRLSongListViewController::ImportOutcome::unsupported, "", true},
                      ImportCase{"FileNoReaderOpensGetsTheAlert", "broken.flac", Source::file,
                                 VRLSongListViewController::ImportOutcome::scheduled, "", true},
                      ImportCase{"FifoIsRefused", "pipe.flac", Source::fifo,
                                 VRLSongListViewController::ImportOutcome::scheduled, "", false},
                      ImportCase{"FolderIsIgnored", "album.flac", Source::folder,
                                 VRLSongListViewController::ImportOutcome::ignored, "", false},
                      ImportCase{"MissingFileIsIgnored", "gone.flac", Source::missing,
                                 VRLSongListViewController::ImportOutcome::ignored, "", false},
                      ImportCase{"InboxFifoCopyFails", "pipe.flac", Source::fifo,
                                 VRLSongListViewController::ImportOutcome::scheduled, "", false, true},
                      ImportCase{"InboxFolderIsIgnored", "album.flac", Source::folder,
                                 VRLSongListViewController::ImportOutcome::ignored, "", false, true},
                      ImportCase{"InboxCopyGoneIsIgnored", "gone.flac", Source::missing,
                                 VRLSongListViewController::ImportOutcome::ignored, "", false, true}),
    testsupport::byName);

// The dialog's first filter lists exactly the files the library reads (BWF and AAC among them: a second start of the
// player imports them too), each in any case, and nothing else; any other file stays choosable through "All files".
TEST_F(SongListScreen, ImportFilterListsEveryExtensionTheLibraryReads)
{
    VRLSongListViewController& screen = show();
    std::optional<platform::ui::DocumentChooser::Request> request;
    platform::ui::DocumentChooser::setFactory([&request] { return std::make_unique<RecordingChooser>(request); });
    screen.importButton()->performAction();
    const bool asked = pumpUntil([&] {
        AnimationClock::shared().advance(0.5);
        return request.has_value();
    });
    platform::ui::DocumentChooser::setFactory({});
    ASSERT_TRUE(asked) << "the chooser was never shown";

    const std::vector<std::string> read = VRLDocumentsFileMonitor::audioFileExtensions();
    ASSERT_TRUE(request->extensions.has_value());
    EXPECT_EQ(*request->extensions, read);
    EXPECT_TRUE(request->offersAllFiles);
    for (const std::string wanted : {"bwf", "aac"})
        EXPECT_NE(std::find(read.begin(), read.end(), wanted), read.end()) << wanted;

    // As the dialog shows and applies it.
    testsupport::TempDir folder;
    platform::ui::FileChooserPanel panel(*request, juce::File(folder.path().string()), [](auto) {});
    juce::StringArray patterns;
    for (const std::string& extension : read)
        patterns.add("*." + juce::String(extension));
    EXPECT_EQ(panel.filterChoice().getItemText(0), "Supported files (" + patterns.joinIntoString(", ") + ")");
    for (const std::string& extension : read) {
        const std::string name = "song." + juce::String(extension).toUpperCase().toStdString();
        EXPECT_TRUE(VRLDocumentsFileMonitor::supportsFile(name)) << name;
        EXPECT_TRUE(panel.filterAccepts(juce::File((folder.path() / name).string()))) << name;
    }
    for (const char* other : {"song.wave", "notes.txt", "song.flac.txt"})
        EXPECT_FALSE(panel.filterAccepts(juce::File((folder.path() / other).string()))) << other;
}

TEST_F(SongListScreen, ImportButtonPicksThroughThePickerAndOnlyTheTakenSongLandsWithTheInboxEmptied)
{
    VRLSongListViewController& screen = show();
    testsupport::TempDir outside;
    // A song the library takes, a file of another type and one that only bears an audio file's name.
    const fs::path picked = outside.path() / "picked.flac";
    const fs::path notes = outside.path() / "notes.txt";
    const fs::path broken = outside.path() / "broken.flac";
    const std::string song = testsupport::songFileText("flac", "picked");
    std::ofstream(picked, std::ios::binary) << song;
    std::ofstream(notes) << "some notes";
    std::ofstream(broken) << "not a FLAC stream at all";
    const auto documentsBefore = browsertest::filesBelow(sandbox->documents());
    const auto inboxBefore = inboxEntries();
    platform::ui::DocumentChooser::setFactory([&] {
        return std::make_unique<PickingChooser>(std::vector<fs::path>{notes, picked, broken});
    });
    markEvents();
    screen.importButton()->performAction();
    EXPECT_EQ(lastEvent(), "SongList Cloud");
    auto* picker = dynamic_cast<UIDocumentPickerViewController*>(presented());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->delegate(), &screen);
    EXPECT_EQ(picker->documentPickerMode(), UIDocumentPickerModeImport);
    EXPECT_EQ(picker->documentTypes(), VRLSongListViewController::importDocumentTypes());
    // The three reach the screen in one call: once the song is stored and nothing is pending, all are done.
    const fs::path stored = sandbox->documents() / "picked.flac";
    EXPECT_TRUE(pumpUntil([&] {
        AnimationClock::shared().advance(0.5);
        return fs::exists(stored) && screen.pendingImports() == 0;
    }));
    platform::ui::DocumentChooser::setFactory({});
    EXPECT_EQ(readText(stored), song);
    auto documentsAfter = browsertest::filesBelow(sandbox->documents());
    documentsAfter.erase("picked.flac");
    EXPECT_EQ(documentsAfter, documentsBefore); // the refused two are not there
    EXPECT_EQ(inboxEntries(), inboxBefore) << "the picker's copies and their numbered folders are removed";
    // The chosen files themselves are untouched.
    EXPECT_EQ(readText(picked), song);
    EXPECT_EQ(readText(notes), "some notes");
    EXPECT_EQ(readText(broken), "not a FLAC stream at all");
    std::error_code ec;
    fs::remove(stored, ec);
}

} // namespace
