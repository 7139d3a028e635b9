/*
 * Keeps the list of child pages, the selected index and, separately, the page whose view is in
 * place, and brings the third into line with the first two. Changes to the list or the index end
 * in showSelectedPage, which swaps the views and makes the appearance calls by hand. Until the
 * view is loaded that call does nothing, so loadView repeats it once the view is set. Taps come
 * back from the bar as items and are matched to pages by pointer. The controller's own appearance
 * callbacks, and the window notices from its container view, are passed on to the shown page.
 */
#include "platform/ui/UITabBarController.h"

#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

// The controller's view: tells the controller when it enters or leaves a window.
class UITabBarController::ContainerView : public UIView
{
public:
    ContainerView(const CGRect& frame, UITabBarController& owner) : UIView(frame), controller(&owner) {}
    void didMoveToWindow() override
    {
        if (controller != nullptr)
            controller->movedWindow(window() != nullptr);
    }
    // Not owned. The view is shared and can outlive the controller, so the controller's destructor
    // sets this to null and didMoveToWindow tests it.
    UITabBarController* controller;
};

// The bar is made here and not in loadView, so setViewControllers, setTabBarHidden and pageFrame
// can use it without a null check before there is a view.
UITabBarController::UITabBarController() : bar(UITabBar::create())
{
    bar->setDelegate(this);
}

UITabBarController::~UITabBarController()
{
    // tabBar() hands the bar out as a shared pointer, so it may live on; its plain delegate
    // pointer must not.
    bar->setDelegate(nullptr);
    if (auto* container = dynamic_cast<ContainerView*>(viewIfLoaded().get()))
        container->controller = nullptr;
}

void UITabBarController::loadView()
{
    const CGRect frame = UIScreen::mainScreen().bounds();
    auto container = std::make_shared<ContainerView>(frame, *this);
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    container->setBackgroundColor(UIColor::whiteColor());
    // On a screen 480 points high the bar starts at 431. The flexible top margin keeps it on the
    // bottom edge when the view grows.
    bar->setFrame(CGRectMake(0, frame.size.height - UITabBar::height, frame.size.width, UITabBar::height));
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    container->addSubview(bar);
    // Must come before showSelectedPage, which returns at once while no view is loaded.
    setView(container);
    refreshItems();
    showSelectedPage();
}

// Pages ----------------------------------------------------------------------------------------------------------

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers,
                                            bool animated)
{
    (void)animated; // the tabs change at once
    // The loops below call into each entry without a null test.
    viewControllers.erase(std::remove(viewControllers.begin(), viewControllers.end(), nullptr), viewControllers.end());
    // A controller given twice is one page.
    std::vector<std::shared_ptr<UIViewController>> unique;
    for (auto& c : viewControllers)
        if (std::find(unique.begin(), unique.end(), c) == unique.end())
            unique.push_back(std::move(c));

    // Read before the list is replaced, because the index means something else in the new one.
    const auto previous = selectedViewController();
    const auto old = pages; // kept alive until the change is complete
    std::vector<std::shared_ptr<UIViewController>> removed, added;
    for (const auto& p : old)
        if (std::find(unique.begin(), unique.end(), p) == unique.end())
            removed.push_back(p);
    for (const auto& p : unique)
        if (p->parentViewController() != this)
            added.push_back(p);

    // Removal is in two halves: the notice goes out now, the real removal after the new page is
    // shown, so an old page still has its parent while it disappears.
    for (const auto& p : removed)
        p->willMoveToParentViewController(nullptr);
    pages = std::move(unique);
    for (const auto& p : added)
        addChildViewController(p);

    auto it = std::find(pages.begin(), pages.end(), previous);
    // The page is followed, not the number: with B selected, [A, B, C] changed to [B, C] gives
    // index 0. A page that is gone, or no previous page, also gives 0.
    selected = it != pages.end() ? (size_t)(it - pages.begin()) : 0;
    refreshItems();
    showSelectedPage();

    // The parent is tested again because a callback may have moved the page elsewhere in the
    // meantime.
    for (const auto& p : removed)
        if (p->parentViewController() == this)
            p->removeFromParentViewController();
    for (const auto& p : added)
        p->didMoveToParentViewController(this);
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const
{
    return selected < pages.size() ? pages[selected] : nullptr;
}

void UITabBarController::setSelectedIndex(size_t index)
{
    if (index >= pages.size())
        return;
    selected = index;
    bar->setSelectedItem(pages[index]->tabBarItem().get());
    showSelectedPage();
}

void UITabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& viewController)
{
    auto it = std::find(pages.begin(), pages.end(), viewController);
    if (it != pages.end())
        setSelectedIndex((size_t)(it - pages.begin()));
}

void UITabBarController::refreshItems()
{
    std::vector<std::shared_ptr<UITabBarItem>> items;
    items.reserve(pages.size());
    for (const auto& p : pages)
        items.push_back(p->tabBarItem());
    // Compares the item pointers, so the repeated calls from layout leave an unchanged bar alone.
    if (items != bar->items())
        bar->setItems(items);
    bar->setSelectedItem(selected < items.size() ? items[selected].get() : nullptr);
}

// With bounds of 320 by 480 and an opaque bar the page gets 431 points of height; with the bar
// hidden, or translucent with a page that extends to the bottom edge, all 480.
CGRect UITabBarController::pageFrame() const
{
    const auto v = viewIfLoaded();
    if (!v)
        return CGRectZero;
    CGRect frame = v->bounds();
    const auto page = selectedViewController();
    // A page stays above a bar it cannot be seen through; under a translucent one it may extend to the bottom.
    const bool underBar = bar->isTranslucent() && page && (page->edgesForExtendedLayout() & UIRectEdgeBottom) != 0;
    if (!bar->isHidden() && !underBar)
        frame.size.height = std::max<CGFloat>(0, frame.size.height - UITabBar::height);
    return frame;
}

void UITabBarController::setTabBarHidden(bool hidden)
{
    bar->setHidden(hidden);
    if (shown && shown->viewIfLoaded())
        shown->viewIfLoaded()->setFrame(pageFrame());
}

// Swaps the page views in a fixed order: begin both transitions, remove the old view, insert the
// new one, end both. It does nothing when the selected page is already shown.
void UITabBarController::showSelectedPage()
{
    const auto container = viewIfLoaded();
    if (!container)
        return; // the page is shown when the view loads
    const auto next = selectedViewController();
    if (next == shown)
        return;
    const auto old = shown; // both live until their last call
    // Read once before the callbacks run, so both decisions about the new page rest on the same
    // state.
    const Appearance own = appearance();
    const bool onScreen = own == Appearance::Appeared || own == Appearance::Appearing;

    if (old && old->appearance() != Appearance::Disappeared)
        old->beginAppearanceTransition(false, false);
    if (next && onScreen)
        next->beginAppearanceTransition(true, false);
    if (old && old->viewIfLoaded())
        old->viewIfLoaded()->removeFromSuperview();
    // Set before the new page's view is loaded: a call back into this method from there finds the
    // page already shown and returns.
    shown = next;
    if (next) {
        auto pageView = next->view();
        pageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        pageView->setFrame(pageFrame());
        container->insertSubviewBelow(pageView, bar.get());
    }
    if (old && old->appearance() == Appearance::Disappearing)
        old->endAppearanceTransition();
    // While the controller itself is still appearing, the new page's transition is left open;
    // viewDidAppear ends it through shown.
    if (next && own == Appearance::Appeared)
        next->endAppearanceTransition();
}

// Appearance -----------------------------------------------------------------------------------------------------

void UITabBarController::viewWillAppear(bool animated)
{
    if (shown)
        shown->beginAppearanceTransition(true, animated);
}

void UITabBarController::viewDidAppear(bool)
{
    if (shown)
        shown->endAppearanceTransition();
}

void UITabBarController::viewWillDisappear(bool animated)
{
    if (shown)
        shown->beginAppearanceTransition(false, animated);
}

void UITabBarController::viewDidDisappear(bool)
{
    if (shown)
        shown->endAppearanceTransition();
}

void UITabBarController::viewWillLayoutSubviews()
{
    refreshItems(); // a page may have been given another item
    const auto v = viewIfLoaded();
    if (!v)
        return;
    const CGRect b = v->bounds();
    bar->setFrame(CGRectMake(b.origin.x, CGRectGetMaxY(b) - UITabBar::height, b.size.width, UITabBar::height));
    if (shown && shown->viewIfLoaded())
        shown->viewIfLoaded()->setFrame(pageFrame());
}

void UITabBarController::movedWindow(bool inWindow)
{
    // Moving straight from one window to another gives the same answer twice and is not a new
    // appearance.
    if (inWindow == onWindow)
        return;
    onWindow = inWindow;
    // Parents, presenters and the window drive the appearance of the controllers they hold; a controller whose
    // view was only placed inside another view appears with the window itself.
    if (parentViewController() != nullptr || presentingViewController() != nullptr)
        return;
    if (inWindow && appearance() == Appearance::Disappeared) {
        if (auto* w = viewIfLoaded()->window(); w != nullptr && w->rootViewController().get() == this)
            return;
        // Holds the controller through both calls, since a callback may drop the last other
        // reference to it.
        auto keep = weak_from_this().lock();
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    } else if (!inWindow && appearance() == Appearance::Appeared) {
        auto keep = weak_from_this().lock();
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

// Taps -----------------------------------------------------------------------------------------------------------

long UITabBarController::indexOfItem(const UITabBarItem* item) const
{
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i]->tabBarItem().get() == item)
            return (long)i;
    return -1;
}

bool UITabBarController::tabBarShouldSelectItem(UITabBar*, UITabBarItem* item)
{
    const long index = indexOfItem(item);
    // An item no page has now, for example after a page was given another one, cannot be selected.
    if (index < 0)
        return false;
    if (delegatePtr == nullptr)
        return true;
    return delegatePtr->tabBarControllerShouldSelectViewController(this, pages[(size_t)index].get());
}

void UITabBarController::tabBarDidSelectItem(UITabBar*, UITabBarItem* item)
{
    const long index = indexOfItem(item);
    if (index < 0)
        return;
    // The controller and the page are held until the delegate returns, as it may release the one
    // or replace the other.
    auto keep = weak_from_this().lock();
    auto page = pages[(size_t)index];
    setSelectedIndex((size_t)index);
    if (delegatePtr != nullptr)
        delegatePtr->tabBarControllerDidSelectViewController(this, page.get());
}
