/*
 * Runs a tab bar whose pages are filled lazily from a list of tab descriptions. Loading the view
 * builds one empty navigation controller and one screen per tab, with the slot index, the item's
 * tag and the page number all being the same value. Taps, page changes by code and each appearance
 * of the browser then meet in one delegate method, which writes the title and pushes the screen if
 * the page is still empty. Because that method also stores the page, the next browser made can
 * start from it.
 */
#include "app/browser/VRLTabbedBrowserViewController.h"

#include "app/services/VRLSettingController.h"
#include "app/services/VRLUsageLogger.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/UIImage.h"

#include <algorithm>

VRLTabbedBrowserViewController::VRLTabbedBrowserViewController(std::vector<Tab> tabList)
    : tabDescriptions(std::move(tabList))
{
}

VRLTabbedBrowserViewController::~VRLTabbedBrowserViewController()
{
    // The tab bar controller is shared with callers of tabBarController() and may outlive this
    // object, so its plain delegate pointer is cleared here, and delayed calls that would reach a
    // destroyed object are cancelled.
    cancelPreviousPerformRequests();
    if (tabs != nullptr)
        tabs->setDelegate(nullptr);
}

UIColor VRLTabbedBrowserViewController::backgroundColor()
{
    return VRLBrowserTheme::backgroundColor();
}

UIColor VRLTabbedBrowserViewController::navigationBarColor()
{
    return VRLBrowserTheme::navigationBarColor();
}

UIColor VRLTabbedBrowserViewController::navigationBarTextColor()
{
    return VRLBrowserTheme::navigationBarTitleColor();
}

std::shared_ptr<UIFont> VRLTabbedBrowserViewController::navigationBarTitleFont()
{
    return UIFont::boldSystemFontOfSize(14);
}

UIColor VRLTabbedBrowserViewController::tabBarButtonLabelColor()
{
    return VRLBrowserTheme::labelColor(0.5);
}

UIColor VRLTabbedBrowserViewController::tabBarButtonLabelHighlightedColor()
{
    return VRLBrowserTheme::labelColor(1.0);
}

std::shared_ptr<UIFont> VRLTabbedBrowserViewController::tabBarButtonFont()
{
    return UIFont::fontWithName("HelveticaNeue-Light", 12);
}

UIColor VRLTabbedBrowserViewController::tabBarTintColor()
{
    return UIColor::colorWithRed(114.0 / 255.0, 209.0 / 255.0, 253.0 / 255.0, 1.0);
}

std::string VRLTabbedBrowserViewController::retrieveTabTitle(NSInteger page) const
{
    // Out-of-range pages give an empty title, which also covers the -1 that the delegate method
    // passes on for a controller without a tab item.
    if (page < 0 || page >= numberOfTabs())
        return {};
    return platform::Bundle::mainBundle().localizedString(tabDescriptions[static_cast<size_t>(page)].titleKey, "");
}

std::shared_ptr<UIImage> VRLTabbedBrowserViewController::retrieveTabButtonImage(NSInteger page, bool selected) const
{
    if (page < 0 || page >= numberOfTabs())
        return nullptr;
    const std::shared_ptr<UIImage> image =
        UIImage::imageNamed(tabDescriptions[static_cast<size_t>(page)].imageStem + (selected ? "On" : "Off"));
    // Without this mode a tab bar uses an image only as a template and paints it in its tint
    // colour.
    return image != nullptr ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal) : nullptr;
}

bool VRLTabbedBrowserViewController::isTabEnabled(NSInteger page) const
{
    return page >= 0 && page < numberOfTabs() && tabDescriptions[static_cast<size_t>(page)].enabled;
}

VRLTabbedBrowserViewController::NSInteger VRLTabbedBrowserViewController::storedPage() const
{
    const VRLSettingController* settings = VRLSettingController::getInstance();
    const NSInteger stored = settings != nullptr ? settings->getSongListSortType() : 0;
    // The inner max keeps the upper bound at 0 when there are no tabs, as std::clamp needs bounds
    // in order. With five tabs a stored 9 becomes 4 and a stored -3 becomes 0.
    return std::clamp<NSInteger>(stored, 0, std::max<NSInteger>(numberOfTabs() - 1, 0));
}

VRLTabbedBrowserViewController::NSInteger VRLTabbedBrowserViewController::startPage() const
{
    const NSInteger start = storedPage();
    // Looks forward only and does not wrap. With page 0 stored and disabled, page 1 is returned if
    // it is enabled; if no page from the stored one onwards is enabled, the stored one is returned
    // even though it is disabled.
    for (NSInteger p = start; p < numberOfTabs(); ++p)
        if (isTabEnabled(p))
            return p;
    return start;
}

std::shared_ptr<UINavigationController> VRLTabbedBrowserViewController::pageNavigationController(NSInteger page) const
{
    // Checked against the controllers built so far, not the number of tabs, because the vector is
    // empty until setupOutlets has run.
    if (page < 0 || page >= static_cast<NSInteger>(navigationControllers.size()))
        return nullptr;
    return navigationControllers[static_cast<size_t>(page)];
}

std::shared_ptr<UINavigationController> VRLTabbedBrowserViewController::createEmptyNavigationController() const
{
    auto nav = std::make_shared<UINavigationController>();
    UINavigationBar* bar = nav->navigationBar();
    bar->setBarTintColor(navigationBarColor());
    bar->setTintColor(navigationBarTextColor());
    bar->setTitleTextAttributes(TextAttributes{navigationBarTitleFont(), navigationBarTextColor()});
    bar->setTranslucent(false);
    return nav;
}

void VRLTabbedBrowserViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupOutlets();
}

void VRLTabbedBrowserViewController::setupOutlets()
{
    const std::shared_ptr<UIView> root = view();
    root->setBackgroundColor(backgroundColor());

    // Emptied first so that the indexes still match the tabs if the method is run again.
    navigationControllers.clear();
    for (NSInteger i = 0; i < numberOfTabs(); ++i)
        navigationControllers.push_back(createEmptyNavigationController());

    const TextAttributes normal{tabBarButtonFont(), tabBarButtonLabelColor()};
    const TextAttributes selected{tabBarButtonFont(), tabBarButtonLabelHighlightedColor()};
    std::vector<std::shared_ptr<UIViewController>> pages;
    for (NSInteger i = 0; i < numberOfTabs(); ++i) {
        auto item = std::make_shared<UITabBarItem>(retrieveTabTitle(i), retrieveTabButtonImage(i, false),
                                                   retrieveTabButtonImage(i, true));
        item->setTitleTextAttributes(normal, UIBarItemStateNormal);
        item->setTitleTextAttributes(selected, UIBarItemStateSelected);
        // The tag carries the page number to the delegate method, which receives only a view
        // controller and has no index.
        item->setTag(static_cast<int>(i));
        item->setEnabled(isTabEnabled(i));
        navigationControllers[static_cast<size_t>(i)]->setTabBarItem(item);
        pages.push_back(navigationControllers[static_cast<size_t>(i)]);
    }

    tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers(pages);
    tabs->tabBar()->setBarTintColor(VRLBrowserTheme::tabBarColor());
    tabs->tabBar()->setTintColor(tabBarTintColor());
    tabs->tabBar()->setTranslucent(false);
    tabs->setDelegate(this);
    tabs->view()->setFrame(root->bounds());
    tabs->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(tabs->view());
    // Selecting by code tells no delegate: the page is filled when the browser first appears.
    tabs->setSelectedIndex(static_cast<size_t>(startPage()));

    // One slot per tab, filled or not, so that a tag can index this vector directly. The screens
    // are made here but stay off the navigation stacks until their page is shown.
    screens.assign(tabDescriptions.size(), nullptr);
    for (NSInteger i = 0; i < numberOfTabs(); ++i) {
        const Tab& tab = tabDescriptions[static_cast<size_t>(i)];
        if (!tab.makeScreen)
            continue;
        std::shared_ptr<UIViewController> screen = tab.makeScreen();
        if (screen != nullptr)
            screen->setTitle(retrieveTabTitle(i));
        // A factory may return null; the slot then stays null and the page is treated like one
        // without a factory.
        screens[static_cast<size_t>(i)] = std::move(screen);
    }
}

void VRLTabbedBrowserViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Handles the current page as if it had just been tapped. On the first appearance this fills
    // the start page; later ones only write the title again, since the stack is no longer empty.
    if (tabs != nullptr)
        tabBarControllerDidSelectViewController(tabs.get(), tabs->selectedViewController().get());
}

VRLTabbedBrowserViewController::NSInteger VRLTabbedBrowserViewController::page() const
{
    return tabs != nullptr ? static_cast<NSInteger>(tabs->selectedIndex()) : 0;
}

void VRLTabbedBrowserViewController::setPage(NSInteger newPage)
{
    if (!isTabEnabled(newPage))
        return;
    // Comes before the test for the current page, so choosing that page again still restores its
    // title.
    setNavTitle(newPage);
    if (tabs == nullptr || newPage == page())
        return;
    tabs->setSelectedIndex(static_cast<size_t>(newPage));
    // Called by hand because a selection made by code does not reach the delegate; without it the
    // new page would stay empty.
    tabBarControllerDidSelectViewController(tabs.get(), tabs->selectedViewController().get());
}

void VRLTabbedBrowserViewController::setNavTitle(NSInteger titled)
{
    // Asking for the view loads it, as the hidden test does: only the browser on screen writes the title.
    if (view()->isHidden() || parentItem == nullptr)
        return;
    parentItem->setTitle(retrieveTabTitle(titled));
}

void VRLTabbedBrowserViewController::tabBarControllerDidSelectViewController(UITabBarController*,
                                                                             UIViewController* viewController)
{
    if (viewController == nullptr)
        return;
    const std::shared_ptr<UITabBarItem> item = viewController->tabBarItem();
    // The -1 stands for no tab: it gives an empty title and fails the range test below, so it
    // never indexes the screens.
    const NSInteger tag = item != nullptr ? item->tag() : -1;
    setNavTitle(tag);
    auto* nav = dynamic_cast<UINavigationController*>(viewController);
    // A visible controller means that the page was filled before, so coming back to it changes the
    // title but neither reports the event nor stores the page again.
    if (nav == nullptr || nav->visibleViewController() != nullptr || tag < 0 || tag >= numberOfTabs())
        return;
    // The page's first showing in this run.
    const std::shared_ptr<UIViewController>& screen = screens[static_cast<size_t>(tag)];
    if (screen == nullptr)
        return; // a page that is never filled (the hi-res playlists) is neither reported nor stored
    const auto& stack = nav->viewControllers();
    // A screen that is already on the stack is not pushed a second time.
    if (std::find(stack.begin(), stack.end(), screen) == stack.end())
        nav->pushViewController(screen, false);
    const std::string& event = tabDescriptions[static_cast<size_t>(tag)].usageEvent;
    if (!event.empty())
        VRLUsageLogger::sharedInstance()->reportEvent(event);
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        settings->setSongListSortType(tag);
}
