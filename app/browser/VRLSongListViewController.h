#pragma once
// The first screen of the application, at the bottom of the main navigation stack for the whole run. It shows one
// of the two libraries at a time (the media library or the hi-res library), each in its tabbed browser kept as a
// child screen for the screen's lifetime; two header buttons choose the library and the page shown carries over.
// It pushes the player screen when a list announces a chosen song, resumes the stored song at its appearance,
// offers the settings, import, search and now-playing bar buttons, shows the tutorial once, opens the search over
// the chosen library and imports picked documents into the Documents folder.
#include "app/library/VRLDocumentFileNotifier.h"
#include "app/settings/VRLTutorialViewController.h"
#include "app/shell/VRLRemoteControlReceiveViewController.h"
#include "app/shell/VRLSongPlayerViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIBarItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDocumentPickerViewController.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchController.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class VRLHiResBrowserViewController;
class VRLiPodLibraryBrowserViewController;
class VRLSearchResultViewController;
class SongLibrary;
struct VRLSongIdentifier;

class VRLSongListViewController : public VRLRemoteControlReceiveViewController,
                                  public UIDocumentPickerDelegate,
                                  public VRLTutorialViewControllerDelegate,
                                  public UISearchBarDelegate
{
public:
    using NSInteger = int64_t;

    static constexpr double headerHeight = 44.0;
    static constexpr const char* tutorialDisplayedKey = "Tutorial Already displayed";
    /// What became of a picked document (for tests; the user sees only the alert of an unsupported file).
    enum class ImportOutcome { ignored, unsupported, scheduled };

    /// The screen over the shared hi-res library.
    VRLSongListViewController();
    /// The screen whose hi-res browser and search read the given library (renders and tests).
    explicit VRLSongListViewController(SongLibrary& hiResLibrary);
    ~VRLSongListViewController() override;
    static std::shared_ptr<VRLSongListViewController> init() { return std::make_shared<VRLSongListViewController>(); }
    /// The window's root at launch: a navigation controller with a new song list as its root, whose players
    /// present the given screens.
    static std::shared_ptr<UINavigationController>
    makeRootNavigationController(const VRLSongPlayerViewController::PresentedScreens& playerScreens = {});
    /// The screens that the players this list opens present (the equaliser and the audio settings).
    void setPlayerScreens(VRLSongPlayerViewController::PresentedScreens screens) { playerScreens = std::move(screens); }

    // Bar items, header and children.
    const std::shared_ptr<UIBarButtonItem>& settingsButton() const { return settingsItem; }
    const std::shared_ptr<UIBarButtonItem>& importButton() const { return importItem; }
    const std::shared_ptr<UIBarButtonItem>& searchButton() const { return searchItem; }
    const std::shared_ptr<UIBarButtonItem>& nowPlayingButton() const { return nowPlayingItem; }
    NSInteger libraryType() const { return type; }
    UIButton* iPodButton() const { return iPodHeaderButton.get(); }
    UIButton* hiresButton() const { return hiResHeaderButton.get(); }
    UIView* headerView() const { return header.get(); }
    std::shared_ptr<VRLHiResBrowserViewController> hiResBrowser() const { return hiRes.lock(); }
    std::shared_ptr<VRLiPodLibraryBrowserViewController> iPodBrowser() const { return iPod.lock(); }
    std::shared_ptr<VRLSongPlayerViewController> playerVc() const { return player.lock(); }
    const std::shared_ptr<UISearchController>& searchController() const { return search; }
    const std::shared_ptr<VRLSearchResultViewController>& searchResultsController() const { return searchResults; }
    const std::shared_ptr<UINavigationController>& searchNav() const { return searchNavigation; }
    UIButton* dismissButtonForSearchController() const { return searchDimButton.get(); }
    VRLDocumentFileNotifier* documentFileNotifier() const { return notifier.get(); }

    /// The view's bounds less the header strip.
    CGRect calcBrowserFrame();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    /// Builds the views: background, bar colours, bar items, header, both browsers, then shows the library.
    void setupOutlets();
    void setupNavigationController();
    void setupNavigationBarItems();
    void setupHeader();
    void setupHiResBrowser();
    void setupiPodLibraryBrowser();
    /// The application-wide back-button background: the chevron drawn once, resizable.
    static void setupAppearance();
    /// A chevron pointing left in an image of the size.
    static std::shared_ptr<UIImage> createBackButtonImage(CGSize size);
    /// A header button's background: a line along the bottom edge, grey or blue with a glow.
    static std::shared_ptr<UIImage> createModeButtonImage(CGSize size, bool highlight);

    /// Shows the browser of the library type, sliding the two sideways when animated.
    void updateBrowserViewAnimated(bool animated);
    /// Switches the library: stores it, selects its header button, tells the search, shows its browser and
    /// carries the page over when the value changed.
    void changeSegmentedControlValue(NSInteger value, bool animated);
    void segmentedControlDidChange(UIButton* sender);

    /// Pushes the player screen for the host's current song (nothing without a song or while one is alive).
    void nowPlayingButtonPushed(bool autoStart);
    void nowPlayingButtonPushed() { nowPlayingButtonPushed(false); }
    /// The right bar items: the play button when the host has a song, else an empty disabled slot; then search.
    void updateNowPlayingButton();
    void settingsButtonPushed();
    void closeNav();
    void closeTutorialViewController(VRLTutorialViewController* tutorial) override;
    void showTutorial();
    static bool tutorialAvailable();

    /// Loads the stored song paused and pushes the player screen for it; false (and nothing shown) when the
    /// host cannot load it.
    bool resumeStoredSong();
    /// True while a resume waits for the hi-res library to list the stored song.
    bool isResumePending() const { return resumePending; }

    /// Starts observing (and the media library generating its change notification); a media-library change
    /// made while the screen did not observe (it was covered) reaches the pages now.
    void addObserver();
    void removeObserver();
    /// A media-library change: the media-library browser's pages, then the open search, read the library again.
    void iPodLibraryChanged();

    // Search presentation.
    void searchButtonPushed();
    void disposeSearchControllerAnimated(bool animated);
    void dismissSearchBar();
    void searchBarTextDidBeginEditing(UISearchBar*) override;
    void searchBarTextDidEndEditing(UISearchBar*) override;
    void searchBar(UISearchBar*, const std::string& searchText) override;
    void searchBar(UISearchBar*, long selectedScope) override;
    void searchBarSearchButtonClicked(UISearchBar*) override {}
    void searchBarCancelButtonClicked(UISearchBar*) override;

    // Document import.
    /// The document types the picker offers, in order.
    static std::vector<std::string> importDocumentTypes();
    /// Declares the application's own document types (once; idempotent).
    static void declareDocumentTypes();
    void importButtonPushed();
    void documentPicker(UIDocumentPickerViewController* controller, const std::filesystem::path& url) override;
    /// The picked file's handling: ignored (no path, nothing there, a folder), the alert, or the copy scheduled
    /// (a file that no reader opens then gets the alert instead, once its header has been read).
    ImportOutcome importDocument(const std::filesystem::path& url);
    void presentUnsupportedFileAlert(const std::filesystem::path& url);
    /// Copies scheduled on the global queue and not yet finished.
    int pendingImports() const { return imports->load(); }

private:
    void pushPlayer(const std::shared_ptr<VRLSongPlayerViewController>& screen, bool animated);
    UINavigationController* stackForPlayer();
    void layoutHeaderButtons();
    /// Resumes once the library lists the stored song, while the host still has none.
    void retryPendingResume();

    SongLibrary& hiResLibrary;
    std::shared_ptr<UIBarButtonItem> settingsItem;
    std::shared_ptr<UIBarButtonItem> importItem;
    std::shared_ptr<UIBarButtonItem> searchItem;
    std::shared_ptr<UIBarButtonItem> nowPlayingItem;
    NSInteger type = 0;
    std::shared_ptr<UIButton> iPodHeaderButton;
    std::shared_ptr<UIButton> hiResHeaderButton;
    std::shared_ptr<UIView> header;
    std::weak_ptr<VRLHiResBrowserViewController> hiRes;
    std::weak_ptr<VRLiPodLibraryBrowserViewController> iPod;
    std::weak_ptr<VRLSongPlayerViewController> player;
    VRLSongPlayerViewController::PresentedScreens playerScreens;
    std::shared_ptr<UISearchController> search;
    std::shared_ptr<VRLSearchResultViewController> searchResults;
    std::shared_ptr<UINavigationController> searchNavigation;
    std::shared_ptr<UIButton> searchDimButton;
    std::unique_ptr<VRLDocumentFileNotifier> notifier;
    std::vector<platform::ScopedObserver> observers;
    bool generatingLibraryNotifications = false;
    /// The media library's lastModifiedDate when its pages last read it.
    std::chrono::system_clock::time_point iPodLibrarySeen;
    bool resumePending = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::shared_ptr<std::atomic<int>> imports = std::make_shared<std::atomic<int>>(0);
};
