/*
 * Runs the root screen: a header with two mode buttons over two child browsers, one for the media
 * library and one for the hi-res library, of which one is visible at rest. The mode number (0
 * iPod, 1 Hi-Res) ties together the buttons, the browsers, the stored setting and the search
 * scope, and changes of it go through changeSegmentedControlValue. Observers live from
 * viewWillAppear to viewDidDisappear, and a stored date reveals media-library changes missed in
 * between. The player goes onto the search's own navigation stack while a search is open. Deferred
 * blocks hold a weak flag that tells whether the screen still exists.
 */
#include "app/browser/VRLSongListViewController.h"

#include "app/browser/VRLHiResBrowserViewController.h"
#include "app/browser/VRLSearchResultViewController.h"
#include "app/browser/VRLiPodLibraryAlbumsViewController.h"
#include "app/browser/VRLiPodLibraryArtistsViewController.h"
#include "app/browser/VRLiPodLibraryBrowserViewController.h"
#include "app/browser/VRLiPodLibraryCompilationsViewController.h"
#include "app/browser/VRLiPodLibraryComposersViewController.h"
#include "app/browser/VRLiPodLibraryGenresViewController.h"
#include "app/browser/VRLiPodLibraryPlaylistsViewController.h"
#include "app/browser/VRLiPodLibrarySongsViewController.h"
#include "app/host/VRLHost.h"
#include "app/library/DocumentsFileCopier.h"
#include "app/library/HighResolutionSongLibrary.h"
#include "app/library/SongQuery.h"
#include "app/library/VRLApplicationPaths.h"
#include "app/library/VRLDocumentsFileMonitor.h"
#include "app/services/VRLSettingController.h"
#include "app/services/VRLUsageLogger.h"
#include "app/settings/VRLAudioSettingsViewController.h"
#include "app/shell/VRLBrowserTheme.h"
#include "app/shell/VRLSongPlayerViewController.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/mediaplayer/MPMediaItem.h"
#include "platform/mediaplayer/MPMediaLibrary.h"
#include "platform/mediaplayer/MPMediaPropertyPredicate.h"
#include "platform/mediaplayer/MPMediaQuery.h"
#include "platform/mediaplayer/MediaPlayerTypes.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/DocumentTypes.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITextField.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <system_error>

namespace
{

// These names are matched by their text, so a change here must be made wherever the notification
// is posted, or the handlers in addObserver stop being called.
constexpr const char* kBrowserModeWillSwitch = "VRLBrowserModeWillSwitch";
constexpr const char* kHiResSongSelected = "VRLHiResSongSelected";
constexpr const char* kiPodLibrarySongSelected = "VRLiPodLibrarySongSelected";
constexpr const char* kHiResSongsUpdated = "VRLHiResSongsUpdated";

// The application's own document types and the FLAC types other applications declare.
constexpr const char* kDsdiffType = "org.virelo.player.dsdiff-audio";
constexpr const char* kDsfType = "org.virelo.player.dsf-audio";
constexpr const char* kWsdType = "org.virelo.player.wsd-audio";
constexpr const char* kFlacType = "org.virelo.player.flac-audio";
const std::vector<std::string> kForeignFlacTypes = {
    "org.xiph.flac", "org.xiph.flac-audio", "org.xiph.flac.audio", "com.sample.flac", "com.audio.flac", "audio.flac",
};

// Takes components from 0 to 255 and scales them to the 0 to 1 range; the division is by 255.0, so
// 78 becomes about 0.306 rather than the 0 an integer division would give.
UIColor rgb(int r, int g, int b, double alpha = 1.0)
{
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}

UIColor highlightBlue(double alpha = 1.0)
{
    return rgb(78, 184, 236, alpha);
}

std::string localized(const std::string& key)
{
    return platform::Bundle::mainBundle().localizedString(key, "");
}

// Without a logger the event is dropped silently.
void report(const char* event)
{
    if (VRLUsageLogger* logger = VRLUsageLogger::sharedInstance())
        logger->reportEvent(event);
}

// Draws into a transparent bitmap at the screen's scale. The image must be fetched before the
// context is ended, since ending it pops the bitmap; begin and end stay paired even when no
// context is current and the drawing is skipped.
std::shared_ptr<UIImage> drawImage(CGSize size, const std::function<void(CGContext&)>& draw)
{
    UIGraphicsBeginImageContextWithOptions(size, false, UIScreen::mainScreen().scale());
    if (CGContext* c = UIGraphicsGetCurrentContext())
        draw(*c);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

/// Removes the document picker's copy of an imported document on the global queue, once the library has taken or
/// refused it; `counter` counts the block until it ends. The picker removes only its own copies in its inbox: a file
/// given by any other path stays.
void removePickerCopyLater(const std::filesystem::path& url, const std::shared_ptr<std::atomic<int>>& counter)
{
    // Raised before the block is queued, so the counter cannot read zero while the block is still
    // waiting. The block holds its own reference to the counter and does not depend on the screen
    // living that long.
    ++*counter;
    dispatch::globalQueue().async([url, counter] {
        UIDocumentPickerViewController::removeImportCopy(url);
        --*counter;
    });
}

} // namespace

// Creation.

VRLSongListViewController::VRLSongListViewController()
    : VRLSongListViewController(HighResolutionSongLibrary::sharedInstance())
{
}

// Without a settings controller the mode keeps the initial value of its member. The view is not
// touched here; it is built in viewDidLoad.
VRLSongListViewController::VRLSongListViewController(SongLibrary& library) : hiResLibrary(library)
{
    setTitle("Virelo");
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        type = settings->getSongListType();
    notifier = std::make_unique<VRLDocumentFileNotifier>();
    setupAppearance();
}

// The flag is cleared before the teardown, so a block still queued that tests it leaves the
// destroyed screen alone. removeObserver may already have run in viewDidDisappear; a second call
// does no harm because it ends the library notifications only if they are still on.
VRLSongListViewController::~VRLSongListViewController()
{
    *alive = false;
    cancelPreviousPerformRequests();
    removeObserver();
    if (searchDimButton != nullptr)
        searchDimButton->removeFromSuperview();
}

// The player's screens are handed to the list before it goes into the navigation controller,
// because the first appearance may already push a player when a stored song is resumed.
std::shared_ptr<UINavigationController> VRLSongListViewController::makeRootNavigationController(
    const VRLSongPlayerViewController::PresentedScreens& playerScreens)
{
    auto list = init();
    list->setPlayerScreens(playerScreens);
    return std::make_shared<UINavigationController>(list);
}

void VRLSongListViewController::setupAppearance()
{
    // The appearance proxy is shared by the whole process, so one setting serves every instance of
    // this screen.
    static std::once_flag once;
    std::call_once(once, [] {
        auto image =
            createBackButtonImage(CGSizeMake(36, 36))->resizableImageWithCapInsets(UIEdgeInsetsMake(1, 1, 1, 1));
        UIBarButtonItem::appearance().setBackButtonBackgroundImage(image, UIControlStateNormal);
        UIBarButtonItem::appearance().setBackButtonBackgroundImage(image, UIControlStateHighlighted);
    });
}

std::shared_ptr<UIImage> VRLSongListViewController::createBackButtonImage(CGSize size)
{
    return drawImage(size, [size](CGContext& c) {
        // For the 36 by 36 image the insets are trunc(13.824) = 13 and trunc(8.208) = 8, giving a
        // box from (13, 8) to (23, 28). The stroke then runs (23, 8), (13, 18), (23, 28): an arrow
        // pointing left.
        const CGRect r = CGRectInset(CGRectMake(0, 0, size.width, size.height), std::trunc(size.width * 0.384),
                                     std::trunc(size.height * 0.228));
        c.setLineWidth(3.0);
        c.setStrokeColor(UIColor::colorWithWhite(161.0 / 255.0, 1));
        c.moveToPoint(CGRectGetMaxX(r), CGRectGetMinY(r));
        c.addLineToPoint(CGRectGetMinX(r), CGRectGetMidY(r));
        c.addLineToPoint(CGRectGetMaxX(r), CGRectGetMaxY(r));
        c.strokePath();
    });
}

std::shared_ptr<UIImage> VRLSongListViewController::createModeButtonImage(CGSize size, bool highlight)
{
    return drawImage(size, [size, highlight](CGContext& c) {
        const CGRect r = CGRectMake(0, 0, size.width, size.height);
        // The line follows the very bottom edge, so half its width falls outside the image: at
        // height 44 a stroke of width 2 covers 43 to 45, and one point of it is seen.
        auto line = [&] {
            c.moveToPoint(CGRectGetMinX(r), CGRectGetMaxY(r));
            c.addLineToPoint(CGRectGetMaxX(r), CGRectGetMaxY(r));
            c.strokePath();
        };
        c.setLineWidth(2.0);
        if (highlight) {
            c.setStrokeColor(highlightBlue());
            // The saved state confines the shadow to the first stroke; without the restore the
            // second one would glow as well.
            c.saveGState();
            c.setShadowWithColor(CGSizeMake(0, 0), 10.0, highlightBlue(0.95));
            line();
            c.restoreGState();
            // The line once more without the glow, so it stays crisp however the glow is composited.
            line();
        } else {
            c.setStrokeColor(UIColor::colorWithWhite(161.0 / 255.0, 1));
            line();
        }
    });
}

// Views.

CGRect VRLSongListViewController::calcBrowserFrame()
{
    // The top moves down by headerHeight and the height shrinks by the same amount, so the bottom
    // edge stays on that of the view.
    const CGRect b = view()->bounds();
    return CGRectMake(CGRectGetMinX(b), CGRectGetMinY(b) + headerHeight, b.size.width, b.size.height - headerHeight);
}

void VRLSongListViewController::viewDidLoad()
{
    VRLRemoteControlReceiveViewController::viewDidLoad();
    setupOutlets();
}

// The order matters: the header buttons must exist before they are marked, and both browsers
// before updateBrowserViewAnimated, which returns without doing anything while one is missing.
void VRLSongListViewController::setupOutlets()
{
    view()->setBackgroundColor(VRLBrowserTheme::backgroundColor());
    setEdgesForExtendedLayout(UIRectEdgeNone);
    setupNavigationController();
    setupNavigationBarItems();
    setupHeader();
    setupHiResBrowser();
    // Read before the media-library pages are made: a change after it reaches them at the latest when this
    // screen next starts observing.
    iPodLibrarySeen = MPMediaLibrary::defaultMediaLibrary()->lastModifiedDate();
    setupiPodLibraryBrowser();
    iPodHeaderButton->setSelected(type == 0);
    hiResHeaderButton->setSelected(type == 1);
    // Both browsers are added hidden, and this call uncovers the one of the stored mode. A mode
    // other than 0 or 1 would leave both hidden and neither button selected.
    updateBrowserViewAnimated(false);
}

void VRLSongListViewController::setupNavigationController()
{
    UINavigationController* nav = navigationController();
    if (nav == nullptr)
        return;
    VRLBrowserTheme::styleNavigationBar(*nav->navigationBar());
}

void VRLSongListViewController::setupNavigationBarItems()
{
    // The items' handlers hold a plain pointer to this screen. The weak flag is what tells them
    // whether it still exists, and it does not prolong the screen's life as a shared pointer
    // would.
    std::weak_ptr<bool> guard = alive;
    // Wraps a member function without arguments into a bar item handler with the check in front.
    // The now-playing item needs its own lambda because its method takes an argument.
    auto act = [this, guard](void (VRLSongListViewController::*method)()) {
        return [this, guard, method](UIBarButtonItem&) {
            if (auto g = guard.lock(); g && *g)
                (this->*method)();
        };
    };
    settingsItem = UIBarButtonItem::withImage(UIImage::imageNamed("NavSettings"), UIBarButtonItemStylePlain,
                                              act(&VRLSongListViewController::settingsButtonPushed));
    importItem =
        UIBarButtonItem::withSystemItem(UIBarButtonSystemItemAdd, act(&VRLSongListViewController::importButtonPushed));
    searchItem = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemSearch,
                                                 act(&VRLSongListViewController::searchButtonPushed));
    nowPlayingItem = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemPlay, [this, guard](UIBarButtonItem&) {
        if (auto g = guard.lock(); g && *g)
            nowPlayingButtonPushed(false);
    });
    // The back item of this screen is what screens pushed on top of it show; the empty title
    // leaves just the arrow image from setupAppearance.
    navigationItem().setBackBarButtonItem(UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, {}));
    // The first item of the array sits at the outer edge. updateNowPlayingButton later replaces
    // this array and has to keep the same order.
    navigationItem().setRightBarButtonItems({nowPlayingItem, searchItem});
    navigationItem().setLeftBarButtonItems({importItem, settingsItem});
}

void VRLSongListViewController::setupHeader()
{
    const CGRect b = view()->bounds();
    header = std::make_shared<UIView>(CGRectMake(CGRectGetMinX(b), CGRectGetMinY(b), b.size.width, headerHeight));
    header->setBackgroundColor(rgb(32, 34, 37));
    header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin);
    view()->addSubview(header);

    std::weak_ptr<bool> guard = alive;
    // The tag is the mode number itself: segmentedControlDidChange passes it on unchanged, so the
    // tags 0 and 1 must stay in step with the values of the mode.
    auto makeButton = [&](const char* title, int tag, unsigned autoresizing) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setBackgroundColor(UIColor::clearColor());
        button->setTitle(std::string(title), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::fontWithName("HelveticaNeue", 15));
        button->setTitleColor(VRLBrowserTheme::navigationBarTitleColor(), UIControlStateNormal);
        // A selected button that is being pressed is in a combined state of its own. Without an
        // entry for it the button would fall back to its normal look, grey line included, for as
        // long as the finger is down.
        const unsigned selectedHighlighted = UIControlStateSelected | UIControlStateHighlighted;
        for (unsigned state :
             {unsigned(UIControlStateHighlighted), unsigned(UIControlStateSelected), selectedHighlighted})
            button->setTitleColor(highlightBlue(), state);
        button->setBackgroundImage(createModeButtonImage(CGSizeMake(32, 44), false), UIControlStateNormal);
        for (unsigned state :
             {unsigned(UIControlStateHighlighted), unsigned(UIControlStateSelected), selectedHighlighted})
            button->setBackgroundImage(createModeButtonImage(CGSizeMake(32, 44), true), state);
        button->setTag(tag);
        button->setAutoresizingMask(autoresizing);
        // The handler is owned by the button, so it captures a plain pointer; a shared one would
        // make the button keep itself alive.
        UIButton* raw = button.get();
        button->addTarget(
            [this, guard, raw](UIControl*, UIEvent*) {
                if (auto g = guard.lock(); g && *g)
                    segmentedControlDidChange(raw);
            },
            UIControlEventTouchDown);
        header->addSubview(button);
        return button;
    };
    iPodHeaderButton = makeButton("iPod", 0,
                                  UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight |
                                      UIViewAutoresizingFlexibleRightMargin);
    hiResHeaderButton = makeButton("Hi-Res", 1,
                                   UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight |
                                       UIViewAutoresizingFlexibleLeftMargin);
    layoutHeaderButtons();
}

// Each button takes half the header less a point on either side. At a width of 320 the left one
// spans 1 to 159 and the right one 161 to 319, leaving a gap of two points in the middle.
void VRLSongListViewController::layoutHeaderButtons()
{
    const CGRect h = header->bounds();
    const CGFloat half = h.size.width / 2;
    iPodHeaderButton->setFrame(CGRectMake(h.origin.x + 1, h.origin.y, half - 2, h.size.height));
    hiResHeaderButton->setFrame(CGRectMake(h.origin.x + half + 1, h.origin.y, half - 2, h.size.height));
}

// The parent's navigation item is set before the browser's view is first asked for, so it is there
// when the view loads. The containment calls keep their required order: add the child, insert its
// view, then tell the child it has moved.
void VRLSongListViewController::setupHiResBrowser()
{
    auto browser = std::make_shared<VRLHiResBrowserViewController>(hiResLibrary);
    browser->setParentNavigationItem(&navigationItem());
    addChildViewController(browser);
    browser->view()->setHidden(true);
    browser->view()->setFrame(calcBrowserFrame());
    browser->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(browser->view());
    browser->didMoveToParentViewController(this);
    // Held weakly here; the child list of this screen keeps the browser alive, and users of this
    // member lock it and check for null.
    hiRes = browser;
}

void VRLSongListViewController::setupiPodLibraryBrowser()
{
    // The pages are passed as factories: no page screen is made here, and each call of one yields
    // a new screen.
    VRLiPodLibraryBrowserViewController::PageScreens screens;
    screens.playlists = [] { return std::make_shared<VRLiPodLibraryPlaylistsViewController>(); };
    screens.artists = [] { return std::make_shared<VRLiPodLibraryArtistsViewController>(); };
    screens.songs = [] { return std::make_shared<VRLiPodLibrarySongsViewController>(); };
    screens.albums = [] { return std::make_shared<VRLiPodLibraryAlbumsViewController>(); };
    screens.genres = [] { return std::make_shared<VRLiPodLibraryGenresViewController>(); };
    screens.compilations = [] { return std::make_shared<VRLiPodLibraryCompilationsViewController>(); };
    screens.composers = [] { return std::make_shared<VRLiPodLibraryComposersViewController>(); };
    auto browser = std::make_shared<VRLiPodLibraryBrowserViewController>(std::move(screens));
    browser->setParentNavigationItem(&navigationItem());
    addChildViewController(browser);
    browser->view()->setHidden(true);
    browser->view()->setFrame(calcBrowserFrame());
    browser->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(browser->view());
    browser->didMoveToParentViewController(this);
    iPod = browser;
}

// Places the two browsers for the current mode, as if the iPod one lay to the left of the hi-res
// one. The branch without animation sets the resting state; the animated one slides both views and
// then calls this method again to reach that state.
void VRLSongListViewController::updateBrowserViewAnimated(bool animated)
{
    auto hiResVc = hiRes.lock();
    auto iPodVc = iPod.lock();
    if (hiResVc == nullptr || iPodVc == nullptr || (type != 0 && type != 1))
        return;
    UIView& hiResView = *hiResVc->view();
    UIView& iPodView = *iPodVc->view();
    const CGRect frame = calcBrowserFrame();
    const CGFloat width = frame.size.width;
    if (!animated) {
        UIView& shown = type == 0 ? iPodView : hiResView;
        UIView& other = type == 0 ? hiResView : iPodView;
        shown.setAlpha(1);
        shown.setHidden(false);
        shown.setFrame(frame);
        other.setAlpha(1);
        other.setHidden(true);
        // The hidden browser gets the full frame too, which undoes the sideways offset a slide
        // left on it.
        other.setFrame(frame);
        return;
    }
    hiResView.setAlpha(1);
    hiResView.setHidden(false);
    iPodView.setAlpha(1);
    iPodView.setHidden(false);
    const bool toiPod = type == 0;
    // With a width of 320, going to iPod moves the iPod view from x = -320 to 0 and the hi-res
    // view from 0 to 320. Going to Hi-Res moves them from 0 to -320 and from 320 to 0.
    iPodView.setFrame(toiPod ? CGRectOffset(frame, -width, 0) : frame);
    hiResView.setFrame(toiPod ? frame : CGRectOffset(frame, width, 0));
    std::weak_ptr<bool> guard = alive;
    // The animation block owns the two views through these pointers, so it needs neither this
    // screen nor the browsers.
    auto iPodShared = iPodVc->view();
    auto hiResShared = hiResVc->view();
    UIView::animateWithDuration(
        0.7, 0, 0.7, 0, UIViewAnimationOptionCurveLinear,
        [=] {
            iPodShared->setFrame(toiPod ? frame : CGRectOffset(frame, -width, 0));
            hiResShared->setFrame(toiPod ? CGRectOffset(frame, width, 0) : frame);
        },
        [this, guard](bool finished) {
            // A slide that was cut short does not settle the views here, as another layout may
            // have taken over by then.
            if (auto g = guard.lock(); g && *g && finished)
                updateBrowserViewAnimated(false);
        });
}

void VRLSongListViewController::segmentedControlDidChange(UIButton* sender)
{
    if (sender != nullptr)
        changeSegmentedControlValue(sender->tag(), false);
}

// The single path for a change of mode, whether it comes from a header button, the search scope or
// a notification. The mode is stored first because the layout below reads it. The same value again
// refreshes the setting, buttons and layout, but carries no page over and reports nothing.
void VRLSongListViewController::changeSegmentedControlValue(NSInteger value, bool animated)
{
    const NSInteger old = type;
    type = value;
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        settings->setSongListType(value);
    if (iPodHeaderButton != nullptr)
        iPodHeaderButton->setSelected(value == 0);
    if (hiResHeaderButton != nullptr)
        hiResHeaderButton->setSelected(value == 1);
    // An open search follows the mode, so its sections are served from the library now chosen.
    if (searchResults != nullptr)
        searchResults->setLibraryType(value);
    updateBrowserViewAnimated(animated);
    if (old == value)
        return;
    auto hiResVc = hiRes.lock();
    auto iPodVc = iPod.lock();
    if (old == 0) {
        if (hiResVc != nullptr && iPodVc != nullptr) {
            // The browser coming into view takes over the page of the one leaving. Towards Hi-Res
            // page 0 is raised to 1 while page 3 stays 3; in the other direction the number is
            // passed as it is.
            NSInteger page = iPodVc->page();
            if (page == 0)
                page = 1;
            hiResVc->setPage(page);
        }
        report("SongList HiRes");
    } else if (old == 1) {
        if (hiResVc != nullptr && iPodVc != nullptr)
            iPodVc->setPage(hiResVc->page());
        report("SongList iPod");
    }
}

// Appearance.

void VRLSongListViewController::viewWillAppear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewWillAppear(animated);
    navigationItem().setTitle(title());
    if (UINavigationController* nav = navigationController()) {
        nav->setNavigationBarHidden(false, animated);
        nav->setToolbarHidden(true, animated);
    }
    // Runs at each appearance, not just at launch, and tries a resume while the host has no
    // current song. A successful one pushes the player at once. The button is updated last, so it
    // reflects a song that was resumed here.
    VRLHost* host = VRLHost::getInstance();
    VRLSettingController* settings = VRLSettingController::getInstance();
    if (host != nullptr && !host->hasCurrentSong() && settings != nullptr && settings->getResumePlayback())
        resumeStoredSong();
    addObserver();
    updateNowPlayingButton();
}

// The tutorial waits until the screen has appeared, since presenting another screen needs this
// one's view in the window.
void VRLSongListViewController::viewDidAppear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewDidAppear(animated);
    if (!platform::UserDefaults::standard().boolForKey(tutorialDisplayedKey))
        showTutorial();
}

// While the screen is covered it reacts to no notification. The next viewWillAppear registers the
// observers again and compares the library's date with the one last seen.
void VRLSongListViewController::viewDidDisappear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewDidDisappear(animated);
    removeObserver();
}

bool VRLSongListViewController::tutorialAvailable()
{
    return !UIApplication::isVoiceOverRunning();
}

void VRLSongListViewController::showTutorial()
{
    // Left before the key is written: with VoiceOver running the tutorial does not count as shown,
    // and a later appearance without VoiceOver still brings it up.
    if (!tutorialAvailable())
        return;
    auto tutorial = std::make_shared<VRLTutorialViewController>();
    tutorial->setDelegate(this);
    presentViewController(tutorial, true);
    platform::UserDefaults::standard().setBool(true, tutorialDisplayedKey);
}

void VRLSongListViewController::closeTutorialViewController(VRLTutorialViewController*)
{
    dismissViewControllerAnimated(true);
}

// Observers.

void VRLSongListViewController::addObserver()
{
    // Clears an earlier registration first. An appearance without a disappearance before it would
    // otherwise handle each notification twice and begin the library notifications once more than
    // they are ended.
    removeObserver();
    if (auto library = MPMediaLibrary::defaultMediaLibrary()) {
        library->beginGeneratingLibraryChangeNotifications();
        // Remembers that a begin is outstanding; removeObserver ends the notifications by this
        // flag, so calls stay paired.
        generatingLibraryNotifications = true;
    }
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<bool> guard = alive;
    // Handlers touch views; a notification posted on another thread is handled on the main queue.
    auto on = [&](const char* name, std::function<void()> handler) {
        observers.push_back(platform::observeOnMainThread(center, name, guard, std::move(handler)));
    };
    on(MPMediaLibraryDidChangeNotification, [this] { iPodLibraryChanged(); });
    on(VRLHost::curPlayTrackChangedNotification, [this] { updateNowPlayingButton(); });
    on(kHiResSongsUpdated, [this, guard] {
        // The work is put off to a later turn of the main queue, outside the posting itself. The
        // flag is tested again there because the screen can go away in between.
        dispatch::mainQueue().async([this, guard] {
            if (auto g = guard.lock(); !g || !*g)
                return;
            if (searchResults != nullptr)
                searchResults->refresh();
            retryPendingResume();
        });
    });
    on(kiPodLibrarySongSelected, [this] { nowPlayingButtonPushed(true); });
    on(kHiResSongSelected, [this] { nowPlayingButtonPushed(true); });
    // Toggles the mode: 0 becomes 1, and anything else becomes 0. This is the one caller that asks
    // for the slide.
    on(kBrowserModeWillSwitch, [this] { changeSegmentedControlValue(type == 0 ? 1 : 0, true); });
    // While this screen was covered (the player, the settings) the library posted nothing to it.
    if (MPMediaLibrary::defaultMediaLibrary()->lastModifiedDate() != iPodLibrarySeen)
        iPodLibraryChanged();
}

void VRLSongListViewController::iPodLibraryChanged()
{
    // Read before the pages read the library: a change that lands while they do is seen again later.
    iPodLibrarySeen = MPMediaLibrary::defaultMediaLibrary()->lastModifiedDate();
    // The pages are told first, then an open search drops its providers and searches the changed
    // library again.
    if (auto browser = iPod.lock())
        browser->mediaLibraryChanged();
    if (searchResults != nullptr)
        searchResults->refresh();
}

void VRLSongListViewController::removeObserver()
{
    // Can be called repeatedly: a second call finds no observers and a cleared flag, and leaves
    // the library alone.
    observers.clear();
    if (generatingLibraryNotifications) {
        generatingLibraryNotifications = false;
        if (auto library = MPMediaLibrary::defaultMediaLibrary())
            library->endGeneratingLibraryChangeNotifications();
    }
}

// The player screen.

UINavigationController* VRLSongListViewController::stackForPlayer()
{
    // An open search is presented over this screen, so a player pushed onto the root stack would
    // lie hidden beneath it.
    return searchNavigation != nullptr ? searchNavigation.get() : navigationController();
}

void VRLSongListViewController::pushPlayer(const std::shared_ptr<VRLSongPlayerViewController>& screen, bool animated)
{
    // Kept weakly, just to know whether a player still exists. The navigation stack owns the
    // screen, and once it is popped and released this pointer turns null.
    player = screen;
    screen->setPresentedScreens(playerScreens);
    if (UINavigationController* nav = stackForPlayer())
        nav->pushViewController(screen, animated);
}

// Opens the player for the host's current song. The bar item passes false for autoStart, a song
// picked in a list passes true.
void VRLSongListViewController::nowPlayingButtonPushed(bool autoStart)
{
    VRLHost* host = VRLHost::getInstance();
    if (host == nullptr || !host->hasCurrentSong())
        return;
    // A living player means one is already open, so a double tap or another song notification does
    // not stack a second.
    if (player.lock() != nullptr)
        return;
    auto screen = VRLSongPlayerViewController::initWithSongListInfo(host->getCurrentSongIdentifier());
    screen->setAutoStartPlaying(autoStart);
    pushPlayer(screen, true);
    report("SongList NowPlaying");
}

void VRLSongListViewController::updateNowPlayingButton()
{
    VRLHost* host = VRLHost::getInstance();
    if (host != nullptr && host->hasCurrentSong() && nowPlayingItem != nullptr) {
        navigationItem().setRightBarButtonItems({nowPlayingItem, searchItem});
        return;
    }
    // A blank, disabled item fills the place of the play button, so the search item stays second
    // in the row.
    auto empty = UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, {});
    empty->setEnabled(false);
    navigationItem().setRightBarButtonItems({empty, searchItem});
}

// Rebuilds the song stored in the settings, hands it to the host without starting playback and
// opens the player on it, unanimated. Returns true only if the host accepted the song.
bool VRLSongListViewController::resumeStoredSong()
{
    VRLHost* host = VRLHost::getInstance();
    VRLSettingController* settings = VRLSettingController::getInstance();
    if (host == nullptr || settings == nullptr)
        return false;
    const VRLSongIdentifier stored = settings->getCurrentSongInfo();
    std::string path;
    if (stored.isiPodLibrary) {
        MPMediaQuery query = MPMediaQuery::songsQuery();
        query.addFilterPredicate(
            MPMediaPropertyPredicate::predicateWithValue(stored.songID, MPMediaItemPropertyPersistentID));
        // A song no longer in the media library, or one without an asset URL, leaves the path
        // empty; the host is still asked and may refuse it.
        const auto items = query.items();
        if (!items.empty())
            path = items.front()->assetURL().value_or(std::string());
    } else {
        auto found =
            HighResolutionSongLibrary::sharedInstance().queryOneSong(SongQuery::initWithIdentifier(stored.songID));
        if (found != nullptr)
            path = found->filePath().value_or(std::string());
        // At launch the library loads its catalogue on another thread and may not list the song yet: the resume
        // is tried again when the library reports its songs.
        resumePending = found == nullptr;
    }
    VRLSongIdentifier song;
    song.isEmpty = false;
    song.isiPodLibrary = stored.isiPodLibrary;
    song.songID = stored.songID;
    song.filePath = path;
    song.playlistInfo = stored.playlistInfo;
    if (!host->playSong(song, false))
        return false;
    // The host took the song, so nothing is left to retry, even if the library did not list it a
    // moment ago.
    resumePending = false;
    auto screen = VRLSongPlayerViewController::initWithSongListInfo(song);
    screen->setAutoStartPlaying(false);
    pushPlayer(screen, false);
    // The lists and the position are restored in a later turn of the main queue, after the push.
    // The captured host is a plain pointer, so it is compared with the current instance before it
    // is used.
    dispatch::mainQueue().async([host] {
        if (VRLHost::getInstance() != host)
            return;
        host->restoreSongLists();
        host->restorePlayPosition();
    });
    return true;
}

// Called when the hi-res library reports its songs, to finish a resume that found no entry for the
// stored song.
void VRLSongListViewController::retryPendingResume()
{
    if (!resumePending)
        return;
    VRLHost* host = VRLHost::getInstance();
    VRLSettingController* settings = VRLSettingController::getInstance();
    // The wait is over for good once another song is current or resuming has been switched off; a
    // late resume would then replace what the user chose.
    if (host == nullptr || settings == nullptr || host->hasCurrentSong() || !settings->getResumePlayback()) {
        resumePending = false;
        return;
    }
    // The library is asked first, so the host is not bothered while the song is still missing. In
    // that case the flag stays set and the next report tries again.
    if (HighResolutionSongLibrary::sharedInstance().queryOneSong(
            SongQuery::initWithIdentifier(settings->getCurrentSongInfo().songID)) != nullptr)
        resumeStoredSong();
}

// Settings.

void VRLSongListViewController::settingsButtonPushed()
{
    auto settingsScreen = std::make_shared<VRLAudioSettingsViewController>();
    auto nav = std::make_shared<UINavigationController>(settingsScreen);
    VRLBrowserTheme::styleNavigationBar(*nav->navigationBar());
    nav->setNavigationBarHidden(true, false);
    std::weak_ptr<bool> guard = alive;
    // Weak, so the completion block does not keep the settings screen alive by itself.
    std::weak_ptr<VRLAudioSettingsViewController> weakScreen = settingsScreen;
    // The close button is wired once the presentation is complete, as the screen's view, and the
    // button with it, is loaded by then. A missing button is skipped.
    presentViewController(nav, true, [this, guard, weakScreen] {
        auto screen = weakScreen.lock();
        if (screen == nullptr || screen->closeButton() == nullptr)
            return;
        screen->closeButton()->addTarget(
            this,
            [this, guard](UIControl*, UIEvent*) {
                if (auto g = guard.lock(); g && *g)
                    closeNav();
            },
            UIControlEventTouchUpInside);
    });
    report("SongList Setting");
}

void VRLSongListViewController::closeNav()
{
    dismissViewControllerAnimated(true, [] {});
}

// Search presentation.

void VRLSongListViewController::searchButtonPushed()
{
    // The button works as a toggle: while a search exists, a tap closes it instead of building a
    // second one.
    if (search != nullptr) {
        disposeSearchControllerAnimated(true);
        return;
    }
    std::weak_ptr<bool> guard = alive;
    searchDimButton = UIButton::buttonWithType(UIButtonTypeCustom);
    searchDimButton->setFrame(view()->bounds());
    searchDimButton->setBackgroundColor(VRLBrowserTheme::backgroundColor());
    searchDimButton->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // Starts invisible and fades in under the search. A touch on it closes the search.
    searchDimButton->setAlpha(0);
    searchDimButton->addTarget(
        [this, guard](UIControl*, UIEvent*) {
            if (auto g = guard.lock(); g && *g)
                dismissSearchBar();
        },
        UIControlEventTouchDown);
    view()->addSubview(searchDimButton);

    searchResults = std::make_shared<VRLSearchResultViewController>(hiResLibrary);
    searchResults->setLibraryType(type);
    // The results sit in a navigation controller of their own, which is where stackForPlayer sends
    // the player during a search.
    searchNavigation = std::make_shared<UINavigationController>(searchResults);
    search = UISearchController::create(searchNavigation);

    UISearchBar* bar = search->searchBar();
    bar->setFrame(CGRectMake(0, 0, view()->bounds().size.width, 44));
    bar->setReturnKeyType(UIReturnKeySearch);
    bar->setPlaceholder(localized("Search"));
    bar->setDelegate(this);
    // The scope order matches the mode numbers, which is why the index can be derived from the
    // mode here and turned back into it in the scope callback.
    bar->setScopeButtonTitles({"iPod", "Hi-Res"});
    bar->setSelectedScopeButtonIndex(type == 0 ? 0 : 1);
    bar->setKeyboardAppearance(UIKeyboardAppearanceDark);
    bar->setBarStyle(UIBarStyleBlack);
    bar->setTranslucent(true);
    search->setHidesNavigationBarDuringPresentation(false);
    search->setDimsBackgroundDuringPresentation(false);

    searchResults->setSearchController(search);
    // The animation blocks share ownership of the button, so it outlives them even if the search
    // is closed before the fade ends. The completion sets the final opacity once more in case the
    // fade did not get that far.
    auto dim = searchDimButton;
    UIView::animateWithDuration(0.25, 0, 0, [dim] { dim->setAlpha(1); });
    presentViewController(search, true, [dim] { dim->setAlpha(1); });
    report("SongList Search");
}

// Closes the search and releases its four parts once the dismissal is done. Without a search it
// does nothing, so the cancel button, the dim button and the search item may all call it.
void VRLSongListViewController::disposeSearchControllerAnimated(bool animated)
{
    if (search == nullptr)
        return;
    auto dim = searchDimButton;
    if (animated && dim != nullptr)
        UIView::animateWithDuration(0.25, 0, 0, [dim] { dim->setAlpha(0); });
    std::weak_ptr<bool> guard = alive;
    // The search being closed is remembered and compared in finish. If two requests overlap, the
    // second finds the member already null and stops; a search opened in the meantime is a
    // different object and is left alone.
    auto closing = search;
    auto finish = [this, guard, closing] {
        if (auto g = guard.lock(); !g || !*g)
            return;
        if (search != closing)
            return;
        if (searchDimButton != nullptr)
            searchDimButton->removeFromSuperview();
        searchDimButton = nullptr;
        searchResults = nullptr;
        search = nullptr;
        searchNavigation = nullptr;
    };
    // A search that is not being presented has no dismissal to wait for, so its parts are released
    // at once.
    if (closing->presentingViewController() != nullptr)
        dismissViewControllerAnimated(animated, finish);
    else
        finish();
}

void VRLSongListViewController::dismissSearchBar()
{
    disposeSearchControllerAnimated(true);
}

// The editing callbacks switch the results' transparent button on and off; once the search is gone
// they have no one to tell.
void VRLSongListViewController::searchBarTextDidBeginEditing(UISearchBar*)
{
    if (searchResults != nullptr)
        searchResults->enterQueryEdit();
}

void VRLSongListViewController::searchBarTextDidEndEditing(UISearchBar*)
{
    if (searchResults != nullptr)
        searchResults->exitQueryEdit();
}

// Runs for each change of the text, not just on the Search key, so results follow the typing.
void VRLSongListViewController::searchBar(UISearchBar*, const std::string& searchText)
{
    if (searchResults != nullptr)
        searchResults->setQuery(searchText);
}

// The scope switches the whole screen, not just the search: the stored setting and the browsers
// underneath change too, without a slide as they are covered. An index other than 0 or 1 is
// ignored.
void VRLSongListViewController::searchBar(UISearchBar*, long selectedScope)
{
    if (selectedScope == 1)
        changeSegmentedControlValue(1, false);
    else if (selectedScope == 0)
        changeSegmentedControlValue(0, false);
}

void VRLSongListViewController::searchBarCancelButtonClicked(UISearchBar*)
{
    disposeSearchControllerAnimated(true);
}

// Document import.

void VRLSongListViewController::declareDocumentTypes()
{
    // The declarations go into a registry outside this screen, so they are made once per process.
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ui::DocumentTypes::declareType(kDsdiffType, {"dff"});
        platform::ui::DocumentTypes::declareType(kDsfType, {"dsf"});
        platform::ui::DocumentTypes::declareType(kWsdType, {"wsd"});
        platform::ui::DocumentTypes::declareType(kFlacType, {"flac", "fla"});
        // A foreign FLAC type that already has extensions keeps them; one without any is mapped to
        // "flac".
        for (const auto& flac : kForeignFlacTypes)
            if (platform::ui::DocumentTypes::extensionsForType(flac).empty())
                platform::ui::DocumentTypes::declareType(flac, {"flac"});
    });
}

std::vector<std::string> VRLSongListViewController::importDocumentTypes()
{
    // The types are declared before they are listed, so the picker is not given the application's
    // own types undeclared.
    declareDocumentTypes();
    std::vector<std::string> types = {platform::ui::DocumentTypes::waveAudio,
                                      "public.aiff-audio",
                                      "public.aifc-audio",
                                      "public.mp3",
                                      "public.mpeg-4-audio",
                                      kDsdiffType,
                                      kDsfType,
                                      kWsdType,
                                      kFlacType,
                                      "public.flac-audio"};
    types.insert(types.end(), kForeignFlacTypes.begin(), kForeignFlacTypes.end());
    // The catch-all comes last and lets the user choose any file; importDocument sorts out the
    // ones that cannot be read.
    types.emplace_back(platform::ui::DocumentTypes::data);
    return types;
}

void VRLSongListViewController::importButtonPushed()
{
    auto picker = UIDocumentPickerViewController::create(importDocumentTypes(), UIDocumentPickerModeImport);
    // The chooser lists exactly the files the library reads (the types above name some of them under other
    // extensions, and miss BWF and AAC); any other file stays choosable under "public.data".
    picker->setListedExtensions(VRLDocumentsFileMonitor::audioFileExtensions());
    picker->setDelegate(this);
    presentViewController(picker, true);
    report("SongList Cloud");
}

void VRLSongListViewController::documentPicker(UIDocumentPickerViewController*, const std::filesystem::path& url)
{
    importDocument(url);
}

// Sorts the picked document by quick checks and leaves the reading and copying to the global
// queue. The result "scheduled" therefore says that the work was queued, not that a copy was made.
VRLSongListViewController::ImportOutcome VRLSongListViewController::importDocument(const std::filesystem::path& url)
{
    // Whatever comes of it, the picker's copy goes once the file has been looked at (and copied).
    if (url.empty())
        return ImportOutcome::ignored;
    std::error_code ec;
    // The overload with an error code does not throw, so a path that cannot be examined ends up as
    // ignored, like a missing file or a directory, and no alert is shown.
    const auto status = std::filesystem::status(url, ec);
    if (ec || !std::filesystem::exists(status) || std::filesystem::is_directory(status)) {
        removePickerCopyLater(url, imports);
        return ImportOutcome::ignored;
    }
    if (!VRLDocumentsFileMonitor::supportsFile(url.string())) {
        // The alert uses just the file name from the path, so removing the copy right afterwards
        // does not affect it.
        presentUnsupportedFileAlert(url);
        removePickerCopyLater(url, imports);
        return ImportOutcome::unsupported;
    }
    // The file is copied, never moved, under a cleaned free name; DocumentsFileCopier refuses anything but a
    // regular file and leaves nothing behind when the copy fails. The Documents monitor sees the new file. A file
    // that only bears an audio file's name (no reader opens it) is not copied: the alert names it, as it names a
    // file of another type. The reader reads the file's header, away from the main thread.
    const std::string source = url.string();
    const std::string documents = VRLApplicationPaths::documentsDirectory();
    // Raised before queuing and lowered at the end of the block, after the picker's copy is gone.
    // The block owns a reference to the counter, so the import completes even if this screen is
    // destroyed meanwhile.
    ++*imports;
    std::weak_ptr<bool> guard = alive;
    dispatch::globalQueue().async([this, guard, url, source, documents, counter = imports] {
        struct stat info = {};
        // Only a regular file that no reader opens leads to the alert. A readable one goes to the
        // copier, and so does a path that has vanished or is no regular file, which the copier
        // turns down.
        if (::stat(source.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            !VRLDocumentsFileMonitor::readsFile(source)) {
            // Alerts belong to the main thread, so this part goes back there and is dropped if the
            // screen is gone.
            dispatch::mainQueue().async([this, guard, url] {
                if (guard.lock())
                    presentUnsupportedFileAlert(url);
            });
        } else {
            DocumentsFileCopier::copyFile(source, documents);
        }
        // Taken, refused or failed: the picker's copy is not needed any more.
        UIDocumentPickerViewController::removeImportCopy(url);
        // The alert is merely queued at this point, so a count of zero means the file work is
        // finished, not that the alert is on screen.
        --*counter;
    });
    return ImportOutcome::scheduled;
}

void VRLSongListViewController::presentUnsupportedFileAlert(const std::filesystem::path& url)
{
    // The message names the file without its folder, then starts a new line: "notes.txt" gives
    // "notes.txt", a blank, a line break and the localized text.
    auto alert = UIAlertController::alertControllerWithTitle(
        localized("Unsupported format Alert Title"),
        url.filename().string() + " \n" + localized("Unsupported format Alert Message"), UIAlertControllerStyleAlert);
    alert->addAction(
        UIAlertAction::actionWithTitle(localized("Unsupported format Alert Ok"), UIAlertActionStyleDefault, nullptr));
    presentViewController(alert, true);
}
