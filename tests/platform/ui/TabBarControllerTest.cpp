// Tab bar controllers: the pages given, selection by code (no delegate calls) and by taps (asked and told),
// disabled and refused tabs, only the selected page's view in the hierarchy, appearance in order across switches
// (children of pages included, never twice), a controller embedded by its view only, the hidden bar, and the bar
// rendered and probed at a few pixels (bar tint, tinted templates, original images, per-state title colours).
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ControllerLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;
using testsupport::ControllerLog;
using testsupport::LoggingController;

namespace
{

// Records the delegate's calls as "should:<title>" and "did:<title>"; refuses the titles in `refuse`.
class TabDelegate : public UITabBarControllerDelegate
{
public:
    bool tabBarControllerShouldSelectViewController(UITabBarController*, UIViewController* page) override
    {
        calls.push_back("should:" + page->title());
        return std::find(refuse.begin(), refuse.end(), page->title()) == refuse.end();
    }
    void tabBarControllerDidSelectViewController(UITabBarController* tabs, UIViewController* page) override
    {
        calls.push_back("did:" + page->title());
        selectedDuringCall = tabs->selectedViewController().get();
    }
    std::vector<std::string> calls;
    std::vector<std::string> refuse;
    UIViewController* selectedDuringCall = nullptr;
};

// A square image filled with one colour.
std::shared_ptr<UIImage> squareImage(const UIColor& colour, double side = 30)
{
    UIGraphicsBeginImageContextWithOptions({side, side}, false, 2);
    auto* context = UIGraphicsGetCurrentContext();
    context->setFillColor(colour);
    context->fillRect(CGRectMake(0, 0, side, side));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

class TabBarControllers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 50.0);
        window = UIWindow::create(CGRectMake(0, 0, 400, 600));
        for (const char* name : {"a", "b", "c", "d"}) {
            auto page = std::make_shared<LoggingController>(name, log);
            page->setTitle(name);
            pages.push_back(page);
        }
        tabs->setViewControllers({pages.begin(), pages.end()});
        tabs->setDelegate(&delegate);
    }
    void TearDown() override
    {
        window.reset();
        AnimationClock::shared().setManual(false);
    }
    // The centre of a tab in window coordinates.
    CGPoint tabCentre(size_t index) const
    {
        const CGRect r = tabs->tabBar()->convertRectToView(tabs->tabBar()->rectForItemAtIndex(index), nullptr);
        return {CGRectGetMidX(r), CGRectGetMidY(r)};
    }
    void tapTab(size_t index) { t = testsupport::tap(*window, tabCentre(index), t); }
    bool inHierarchy(size_t page) const
    {
        const auto v = pages[page]->viewIfLoaded();
        return v && v->isDescendantOfView(tabs->view().get());
    }

    std::shared_ptr<UIWindow> window;
    std::vector<std::shared_ptr<LoggingController>> pages;
    std::shared_ptr<UITabBarController> tabs = std::make_shared<UITabBarController>();
    TabDelegate delegate;
    ControllerLog log;
    double t = 10;
};

TEST_F(TabBarControllers, HoldExactlyThePagesGivenAsChildrenWithTheirItemsOnTheBar)
{
    ASSERT_EQ(tabs->viewControllers().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->viewControllers()[i], pages[i]);
        EXPECT_EQ(pages[i]->parentViewController(), tabs.get());
        EXPECT_EQ(pages[i]->tabBarController(), tabs.get());
        EXPECT_EQ(tabs->tabBar()->items()[i], pages[i]->tabBarItem());
    }
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(tabs->tabBar()->selectedItem(), pages[0]->tabBarItem().get());
    // Nothing is loaded before the controller's view is asked for; then only the selected page's view.
    EXPECT_FALSE(pages[0]->isViewLoaded());
    (void)tabs->view();
    EXPECT_TRUE(inHierarchy(0));
    EXPECT_FALSE(pages[1]->isViewLoaded());

    // New pages replace the old ones; the selected page stays selected where it still is a page.
    tabs->setSelectedIndex(2);
    auto extra = std::make_shared<LoggingController>("e", log);
    tabs->setViewControllers({pages[3], pages[2], extra});
    ASSERT_EQ(tabs->viewControllers().size(), 3u);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(tabs->selectedViewController(), pages[2]);
    EXPECT_EQ(pages[0]->parentViewController(), nullptr);
    EXPECT_EQ(pages[1]->parentViewController(), nullptr);
    EXPECT_EQ(extra->parentViewController(), tabs.get());
    EXPECT_EQ(tabs->tabBar()->items().size(), 3u);
    EXPECT_EQ(tabs->tabBar()->selectedItem(), pages[2]->tabBarItem().get());
    // The selected page gone: the first page is selected.
    tabs->setViewControllers({extra, pages[0]});
    EXPECT_EQ(tabs->selectedViewController(), extra);
    EXPECT_TRUE(extra->view()->isDescendantOfView(tabs->view().get()));
    EXPECT_FALSE(inHierarchy(2));
}

TEST_F(TabBarControllers, SelectionByCodeCallsNoDelegate)
{
    window->setRootViewController(tabs);
    tabs->setSelectedIndex(2);
    EXPECT_EQ(tabs->selectedViewController(), pages[2]);
    tabs->setSelectedViewController(pages[3]);
    EXPECT_EQ(tabs->selectedIndex(), 3u);
    EXPECT_EQ(tabs->tabBar()->selectedItem(), pages[3]->tabBarItem().get());
    // An index past the pages, and a controller that is no page, change nothing.
    tabs->setSelectedIndex(7);
    tabs->setSelectedViewController(std::make_shared<UIViewController>());
    EXPECT_EQ(tabs->selectedIndex(), 3u);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_TRUE(inHierarchy(3));
    EXPECT_FALSE(inHierarchy(2));
}

TEST_F(TabBarControllers, TapAsksTheDelegateSelectsThePageAndTellsIt)
{
    window->setRootViewController(tabs);
    window->layoutIfNeeded();
    tapTab(2);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should:c", "did:c"}));
    EXPECT_EQ(delegate.selectedDuringCall, pages[2].get()); // selected before the delegate hears of it
    EXPECT_EQ(tabs->selectedIndex(), 2u);
    EXPECT_TRUE(inHierarchy(2));
    EXPECT_FALSE(inHierarchy(0));
    // Tapping the selected tab again tells the delegate again but changes nothing.
    delegate.calls.clear();
    tapTab(2);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should:c", "did:c"}));
    EXPECT_EQ(tabs->selectedIndex(), 2u);
}

TEST_F(TabBarControllers, DisabledAndRefusedTabsKeepTheSelection)
{
    window->setRootViewController(tabs);
    window->layoutIfNeeded();
    pages[1]->tabBarItem()->setEnabled(false);
    tapTab(1);
    EXPECT_TRUE(delegate.calls.empty()); // a disabled tab is not even offered
    EXPECT_EQ(tabs->selectedIndex(), 0u);

    delegate.refuse = {"d"};
    tapTab(3);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should:d"}));
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_TRUE(inHierarchy(0));

    // A press that slides onto another tab before it is released selects neither.
    delegate.calls.clear();
    window->sendTouchBegan(tabCentre(2), t);
    window->sendTouchMoved(tabCentre(0), t + 0.05);
    window->sendTouchEnded(tabCentre(0), t + 0.1);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    // Code may still select the disabled page.
    tabs->setSelectedIndex(1);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

TEST_F(TabBarControllers, SwitchingPagesCallsAppearanceOnceEachInOrder)
{
    // A child inside page b follows b.
    auto inner = std::make_shared<LoggingController>("b.child", log);
    pages[1]->addChildViewController(inner);
    pages[1]->view()->addSubview(inner->view());
    inner->didMoveToParentViewController(pages[1].get());

    window->setRootViewController(tabs);
    EXPECT_EQ(log, (ControllerLog{"a.willAppear", "a.didAppear"}));
    log.clear();
    tabs->setSelectedIndex(1);
    EXPECT_EQ(log, (ControllerLog{"a.willDisappear", "b.willAppear", "b.child.willAppear", "a.didDisappear",
                                  "b.didAppear", "b.child.didAppear"}));
    log.clear();
    tabs->setSelectedIndex(1); // the same page again: nothing
    EXPECT_TRUE(log.empty());
    window->layoutIfNeeded();
    tapTab(0);
    EXPECT_EQ(log, (ControllerLog{"b.willDisappear", "b.child.willDisappear", "a.willAppear", "b.didDisappear",
                                  "b.child.didDisappear", "a.didAppear"}));
    // The controller's own disappearance reaches the selected page only.
    log.clear();
    window->setRootViewController(nullptr);
    EXPECT_EQ(log, (ControllerLog{"a.willDisappear", "a.didDisappear"}));
    EXPECT_EQ(pages[1]->appearance(), UIViewController::Appearance::Disappeared);
    EXPECT_EQ(inner->appearance(), UIViewController::Appearance::Disappeared);
}

TEST_F(TabBarControllers, ReplacingTheShownPageOnScreenSwapsItsAppearance)
{
    window->setRootViewController(tabs);
    log.clear();
    auto fresh = std::make_shared<LoggingController>("e", log);
    tabs->setViewControllers({fresh, pages[1]});
    EXPECT_EQ(log, (ControllerLog{"a.willDisappear", "e.willAppear", "a.didDisappear", "e.didAppear"}));
    EXPECT_EQ(pages[0]->parentViewController(), nullptr);
    EXPECT_EQ(pages[0]->viewIfLoaded()->superview(), nullptr);
    // Keeping the shown page keeps it shown, without a call.
    log.clear();
    tabs->setViewControllers({pages[2], fresh});
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

TEST_F(TabBarControllers, PagesSelectedOffScreenAppearOnlyWithTheController)
{
    tabs->setSelectedIndex(3);
    (void)tabs->view();
    tabs->setSelectedIndex(2);
    EXPECT_TRUE(log.empty());
    window->setRootViewController(tabs);
    EXPECT_EQ(log, (ControllerLog{"c.willAppear", "c.didAppear"}));
}

TEST_F(TabBarControllers, ControllerEmbeddedByItsViewOnlyAppearsWithTheWindow)
{
    // The way a browser screen holds its tabs: the view inside its own, the controller not a child.
    auto holder = std::make_shared<LoggingController>("holder", log);
    holder->view()->addSubview(tabs->view());
    window->setRootViewController(holder);
    EXPECT_EQ(log, (ControllerLog{"holder.willAppear", "a.willAppear", "a.didAppear", "holder.didAppear"}));
    EXPECT_EQ(tabs->appearance(), UIViewController::Appearance::Appeared);
    log.clear();
    tabs->view()->removeFromSuperview();
    EXPECT_EQ(log, (ControllerLog{"a.willDisappear", "a.didDisappear"}));
    log.clear();
    holder->view()->addSubview(tabs->view());
    EXPECT_EQ(log, (ControllerLog{"a.willAppear", "a.didAppear"}));
}

TEST_F(TabBarControllers, ViewOutlivingItsControllerMovesAndTakesTapsQuietly)
{
    auto holder = std::make_shared<LoggingController>("holder", log);
    holder->view()->addSubview(tabs->view());
    window->setRootViewController(holder);
    window->layoutIfNeeded();
    const CGPoint secondTab = tabCentre(1);
    auto tabsView = tabs->view();
    tabs.reset(); // the view stays in the holder's view
    pages.clear();
    log.clear();
    t = testsupport::tap(*window, secondTab, t);
    tabsView->removeFromSuperview();
    holder->view()->addSubview(tabsView);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(log, (ControllerLog{}));
}

// The browser's arrangement: each tab an empty navigation controller that gets its list screen pushed when the
// tab is first shown, the tab bar controller's view inside the browser's view.
class FillingBrowser : public UIViewController, public UITabBarControllerDelegate
{
public:
    explicit FillingBrowser(ControllerLog& log) : log(log) {}
    void viewDidLoad() override
    {
        std::vector<std::shared_ptr<UIViewController>> navs;
        for (int i = 0; i < 3; ++i) {
            auto nav = std::make_shared<UINavigationController>();
            nav->tabBarItem()->setTitle("tab" + std::to_string(i));
            nav->tabBarItem()->setTag(i);
            navs.push_back(nav);
        }
        tabs->setViewControllers(navs);
        tabs->setDelegate(this);
        tabs->setSelectedIndex(1);
        view()->addSubview(tabs->view());
    }
    void viewWillAppear(bool) override
    {
        tabBarControllerDidSelectViewController(tabs.get(), tabs->selectedViewController().get());
    }
    void tabBarControllerDidSelectViewController(UITabBarController*, UIViewController* page) override
    {
        auto* nav = dynamic_cast<UINavigationController*>(page);
        if (nav == nullptr || nav->topViewController() != nullptr)
            return;
        const int tag = nav->tabBarItem()->tag();
        auto list = std::make_shared<LoggingController>("list" + std::to_string(tag), log);
        lists.push_back(list);
        nav->pushViewController(list, false);
    }
    ControllerLog& log;
    std::shared_ptr<UITabBarController> tabs = std::make_shared<UITabBarController>();
    std::vector<std::shared_ptr<LoggingController>> lists;
};

TEST_F(TabBarControllers, NavigationPagesFilledOnFirstShowingAppearWithTheirTab)
{
    auto browser = std::make_shared<FillingBrowser>(log);
    window->setRootViewController(browser);
    window->layoutIfNeeded();
    ASSERT_EQ(browser->lists.size(), 1u);
    EXPECT_EQ(log, (ControllerLog{"list1.willAppear", "list1.didAppear"}));
    auto* nav1 = dynamic_cast<UINavigationController*>(browser->tabs->viewControllers()[1].get());
    EXPECT_EQ(browser->lists[0]->navigationController(), nav1);
    EXPECT_EQ(browser->lists[0]->tabBarController(), browser->tabs.get());

    // A tap on the third tab fills it; going back to the second neither fills it again nor calls anything twice.
    log.clear();
    const CGRect third =
        browser->tabs->tabBar()->convertRectToView(browser->tabs->tabBar()->rectForItemAtIndex(2), nullptr);
    t = testsupport::tap(*window, {CGRectGetMidX(third), CGRectGetMidY(third)}, t);
    ASSERT_EQ(browser->lists.size(), 2u);
    EXPECT_EQ(log, (ControllerLog{"list1.willDisappear", "list1.didDisappear", "list2.willAppear", "list2.didAppear"}));
    log.clear();
    browser->tabs->setSelectedIndex(1);
    browser->tabBarControllerDidSelectViewController(browser->tabs.get(), nav1);
    EXPECT_EQ(browser->lists.size(), 2u);
    EXPECT_EQ(log, (ControllerLog{"list2.willDisappear", "list1.willAppear", "list2.didDisappear", "list1.didAppear"}));
    EXPECT_TRUE(browser->lists[0]->view()->isDescendantOfView(window.get()));
    EXPECT_EQ(browser->lists[1]->view()->window(), nullptr);
}

TEST_F(TabBarControllers, BarSitsAtTheBottomAndItsRoomGoesToThePageWhenHidden)
{
    tabs->tabBar()->setTranslucent(false);
    window->setRootViewController(tabs);
    window->layoutIfNeeded();
    EXPECT_EQ(tabs->tabBar()->frame(), CGRectMake(0, 600 - 49, 400, 49));
    EXPECT_EQ(pages[0]->view()->frame(), CGRectMake(0, 0, 400, 600 - 49));
    tabs->setTabBarHidden(true);
    EXPECT_TRUE(tabs->isTabBarHidden());
    EXPECT_EQ(pages[0]->view()->frame(), CGRectMake(0, 0, 400, 600));
    tabs->setTabBarHidden(false);
    // Under a translucent bar a page extends to the bottom unless it keeps its bottom edge out.
    tabs->tabBar()->setTranslucent(true);
    tabs->setTabBarHidden(false);
    EXPECT_EQ(pages[0]->view()->frame(), CGRectMake(0, 0, 400, 600));
    pages[0]->setEdgesForExtendedLayout(UIRectEdgeNone);
    tabs->setTabBarHidden(false);
    EXPECT_EQ(pages[0]->view()->frame(), CGRectMake(0, 0, 400, 600 - 49));
    // The bar follows the window's width.
    window->setFrame(CGRectMake(0, 0, 320, 480));
    window->layoutIfNeeded();
    EXPECT_EQ(tabs->tabBar()->frame(), CGRectMake(0, 480 - 49, 320, 49));
    EXPECT_EQ(tabs->tabBar()->rectForItemAtIndex(3), CGRectMake(240, 0, 80, 49));
}

// Probes colours with a tolerance for antialiasing.
::testing::AssertionResult nearTo(juce::Colour actual, juce::Colour expected, int tolerance = 6)
{
    const int d =
        std::max({std::abs(actual.getRed() - expected.getRed()), std::abs(actual.getGreen() - expected.getGreen()),
                  std::abs(actual.getBlue() - expected.getBlue())});
    if (d <= tolerance && actual.getAlpha() > 250)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString(true).toStdString() << ", expected "
                                         << expected.toDisplayString(true).toStdString();
}

TEST_F(TabBarControllers, BarDrawsTintedTemplatesOriginalImagesAndStateColours)
{
    const UIColor barColour = UIColor::colorWithRed(0.1, 0.12, 0.14, 1);
    const UIColor tint = UIColor::colorWithRed(114.0 / 255, 209.0 / 255, 253.0 / 255, 1);
    const UIColor red = UIColor::redColor();
    const UIColor dim = UIColor::colorWithWhite(0.5, 1);
    const UIColor bright = UIColor::colorWithWhite(1, 1);
    auto bar = tabs->tabBar();
    bar->setBarTintColor(barColour);
    bar->setTranslucent(false);
    bar->setTintColor(tint);
    // a, b: template images (automatic mode); c: the same red square kept original; d: titles in per-state colours.
    for (size_t i = 0; i < 2; ++i)
        pages[i]->tabBarItem()->setImage(squareImage(red));
    pages[2]->tabBarItem()->setImage(squareImage(red)->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal));
    pages[3]->tabBarItem()->setTitle("WWWWWWWW");
    pages[3]->tabBarItem()->setTitleTextAttributes({UIFont::boldSystemFontOfSize(14), dim}, UIBarItemStateNormal);
    pages[3]->tabBarItem()->setTitleTextAttributes({nullptr, bright}, UIBarItemStateSelected);
    pages[3]->tabBarItem()->setImage(squareImage(red, 20));
    window->setRootViewController(tabs);
    window->layoutIfNeeded();

    auto probe = [&](size_t tab, CGPoint inTab) {
        const double scale = 2;
        const auto image = ViewSnapshot::render(*bar, scale);
        const CGRect r = bar->rectForItemAtIndex(tab);
        return ViewSnapshot::pixelAt(image, scale, {r.origin.x + inTab.x, r.origin.y + inTab.y});
    };
    const CGPoint imageCentre{50, 19}; // a 100-point tab: the 30-point image spans 35...65 across, 4...34 down
    EXPECT_TRUE(nearTo(probe(0, {3, 20}), barColour.toJuce())); // background beside the image
    EXPECT_TRUE(nearTo(probe(0, imageCentre), tint.toJuce()));  // selected template: the tint
    EXPECT_TRUE(nearTo(probe(1, imageCentre), UIColor::colorWithWhite(0.57, 1).toJuce())); // unselected: grey
    EXPECT_TRUE(nearTo(probe(2, imageCentre), red.toJuce()));                              // original: its own colour
    // The 14-point title of d: somewhere along its middle line there is ink in the normal colour.
    auto inkOnTitleLine = [&](const UIColor& colour) {
        const auto image = ViewSnapshot::render(*bar, 2);
        const CGRect r = bar->rectForItemAtIndex(3);
        for (double x = r.origin.x + 2; x < CGRectGetMaxX(r) - 2; x += 0.5)
            if (nearTo(ViewSnapshot::pixelAt(image, 2, {x, 49 - 3 - 6.5}), colour.toJuce(), 20))
                return true;
        return false;
    };
    EXPECT_TRUE(inkOnTitleLine(dim));
    EXPECT_FALSE(inkOnTitleLine(bright));
    // Selecting swaps the colours of a and d.
    tabs->setSelectedIndex(3);
    window->layoutIfNeeded();
    EXPECT_TRUE(nearTo(probe(0, imageCentre), UIColor::colorWithWhite(0.57, 1).toJuce()));
    EXPECT_TRUE(inkOnTitleLine(bright));
    EXPECT_TRUE(nearTo(probe(3, {50, 4 + 15}), tint.toJuce())); // its 20-point template, centred in the image box
    // A selected tab shows its selected image.
    pages[2]->tabBarItem()->setSelectedImage(
        squareImage(UIColor::blueColor())->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal));
    EXPECT_TRUE(nearTo(probe(2, imageCentre), red.toJuce()));
    tabs->setSelectedIndex(2);
    window->layoutIfNeeded();
    EXPECT_TRUE(nearTo(probe(2, imageCentre), UIColor::blueColor().toJuce()));
    // A disabled tab is dimmed: its template reads darker over the dark bar.
    pages[1]->tabBarItem()->setEnabled(false);
    const auto dimmed = probe(1, imageCentre);
    EXPECT_LT(dimmed.getBrightness(), UIColor::colorWithWhite(0.57, 1).toJuce().getBrightness() - 0.1f);
}

} // namespace
