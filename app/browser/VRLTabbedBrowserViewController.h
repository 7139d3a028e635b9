#pragma once
// The tabbed browser both libraries are shown in: five pages under a tab bar, each page a navigation controller
// of its own that stays empty until the page is first shown; then its list screen becomes the stack's root, the
// page's usage event is reported and the page is stored as the one to open on next time. The page chosen is
// written as the title of the root screen's navigation item while the browser's view is visible. What the two
// browsers differ in (their tabs, which tab is disabled, the screens of the pages) is the tab list they are made
// with.
#include "platform/ui/UIBarItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VRLTabbedBrowserViewController : public UIViewController, public UITabBarControllerDelegate
{
public:
    using NSInteger = int64_t;

    /// One tab of the browser.
    struct Tab {
        /// The localized-string key of the tab's title ("Playlists" ...).
        std::string titleKey;
        /// The tab images are this stem with "On" (selected) or "Off".
        std::string imageStem;
        /// Reported on the page's first showing; "" for none.
        std::string usageEvent;
        bool enabled = true;
        /// Makes the page's list screen when the browser builds its pages; none for a page that is never filled.
        std::function<std::shared_ptr<UIViewController>()> makeScreen;
    };

    ~VRLTabbedBrowserViewController() override;

    /// The root screen's navigation item (not owned; it outlives the browser).
    UINavigationItem* parentNavigationItem() const { return parentItem; }
    void setParentNavigationItem(UINavigationItem* item) { parentItem = item; }

    /// The tab bar controller of the pages (null until the view has loaded).
    std::shared_ptr<UITabBarController> tabBarController() const { return tabs; }
    /// The page screens, one slot per tab (null for a tab without a screen, and before the view has loaded).
    const std::vector<std::shared_ptr<UIViewController>>& subVcs() const { return screens; }
    /// The navigation controller of a page (null out of range or before the view has loaded).
    std::shared_ptr<UINavigationController> pageNavigationController(NSInteger page) const;
    NSInteger numberOfTabs() const { return static_cast<NSInteger>(tabDescriptions.size()); }

    /// The selected page.
    NSInteger page() const;
    /// Selects an enabled page and shows it (filling it on its first showing); a disabled page changes nothing;
    /// the page already selected only has its title written again.
    void setPage(NSInteger page);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    /// Builds the pages: navigation controllers, tab items, the tab bar controller on the stored page, the screens.
    void setupOutlets();
    /// Writes the page's title into the root screen's navigation item, unless the browser's view is hidden.
    void setNavTitle(NSInteger page);

    /// The page shown (a tap on a tab, setPage and each appearance of the browser): titles it and, on its first
    /// showing, fills it, reports its event and stores it.
    void tabBarControllerDidSelectViewController(UITabBarController* tabBarController,
                                                 UIViewController* viewController) override;

    std::string retrieveTabTitle(NSInteger page) const;
    /// The tab's image, drawn in its own colours (never tinted); null out of range.
    std::shared_ptr<UIImage> retrieveTabButtonImage(NSInteger page, bool selected) const;
    bool isTabEnabled(NSInteger page) const;
    /// The stored page, kept inside the tabs (a value from an older or damaged setting cannot select a missing
    /// page).
    NSInteger storedPage() const;
    /// The page the browser opens on: the stored page, or the first enabled page after it when its tab is
    /// disabled (the setting is shared by both browsers, and the media library stores its Playlists page, 0,
    /// which the hi-res browser does not offer: it opens on Artists, as the root screen's switch does).
    NSInteger startPage() const;

    /// A navigation controller without screens, its bar in the browser's colours.
    std::shared_ptr<UINavigationController> createEmptyNavigationController() const;

    static UIColor backgroundColor();
    static UIColor navigationBarColor();
    static UIColor navigationBarTextColor();
    static std::shared_ptr<UIFont> navigationBarTitleFont();
    static UIColor tabBarButtonLabelColor();
    static UIColor tabBarButtonLabelHighlightedColor();
    static std::shared_ptr<UIFont> tabBarButtonFont();
    /// The tab bar's tint: the selected tab's colour.
    static UIColor tabBarTintColor();

protected:
    explicit VRLTabbedBrowserViewController(std::vector<Tab> tabs);

    const std::vector<Tab>& tabList() const { return tabDescriptions; }

private:
    std::vector<Tab> tabDescriptions;
    UINavigationItem* parentItem = nullptr;
    std::shared_ptr<UITabBarController> tabs;
    std::vector<std::shared_ptr<UINavigationController>> navigationControllers;
    std::vector<std::shared_ptr<UIViewController>> screens;
};
