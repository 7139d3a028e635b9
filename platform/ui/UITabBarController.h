#pragma once
// The tab bar controller: a container of pages, one shown at a time above a tab bar that shows each page's tab
// bar item. Selecting by code (index or controller) calls no delegate; a tap on an enabled tab asks the delegate
// whether it may select the page and tells it afterwards. Only the selected page's view is in the controller's
// view; switching pages on screen tells the old page it will disappear and the new one it will appear, then
// both that they did, once each. The controller forwards its own appearance to the selected page.
//
// A tab bar controller whose view is placed by hand inside another controller's view, without being made its
// child, appears and disappears as its view enters and leaves the window.
#include "platform/ui/UITabBar.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <vector>

class UITabBarController;

class UITabBarControllerDelegate
{
public:
    virtual ~UITabBarControllerDelegate() = default;
    /// Asked before a tapped page is selected.
    virtual bool tabBarControllerShouldSelectViewController(UITabBarController* tabBarController,
                                                            UIViewController* viewController)
    {
        (void)tabBarController;
        (void)viewController;
        return true;
    }
    /// A tap selected the page (also when it was selected already).
    virtual void tabBarControllerDidSelectViewController(UITabBarController* tabBarController,
                                                         UIViewController* viewController)
    {
        (void)tabBarController;
        (void)viewController;
    }
};

class UITabBarController : public UIViewController, private UITabBarDelegate
{
public:
    UITabBarController();
    ~UITabBarController() override;

    /// The pages, in tab order: exactly the controllers given (null entries are left out). The selected
    /// index is kept when it is still a page, else the first page is selected.
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return pages; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> viewControllers, bool animated = false);

    /// The selected page's index (0 while there are no pages).
    size_t selectedIndex() const { return selected; }
    /// Selects a page by code, without asking or telling the delegate; an index past the pages is ignored.
    void setSelectedIndex(size_t index);
    /// The selected page (null while there are none).
    std::shared_ptr<UIViewController> selectedViewController() const;
    /// Selects one of the pages by code (a controller that is not a page is ignored).
    void setSelectedViewController(const std::shared_ptr<UIViewController>& viewController);

    UITabBarControllerDelegate* delegate() const { return delegatePtr; }
    void setDelegate(UITabBarControllerDelegate* d) { delegatePtr = d; }

    /// The bar (made with the controller; in the controller's view once that is loaded).
    std::shared_ptr<UITabBar> tabBar() const { return bar; }
    /// Hides or shows the bar; a page takes the bar's room while it is hidden.
    bool isTabBarHidden() const { return bar->isHidden(); }
    void setTabBarHidden(bool hidden);

    /// Where the selected page's view is placed (controller view coordinates).
    CGRect pageFrame() const;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }

protected:
    UITabBarController* asTabBarController() override { return this; }

private:
    class ContainerView;
    bool tabBarShouldSelectItem(UITabBar* tabBar, UITabBarItem* item) override;
    void tabBarDidSelectItem(UITabBar* tabBar, UITabBarItem* item) override;
    long indexOfItem(const UITabBarItem* item) const;
    void showSelectedPage();
    void movedWindow(bool inWindow);
    void refreshItems();

    std::vector<std::shared_ptr<UIViewController>> pages;
    size_t selected = 0;
    std::shared_ptr<UIViewController> shown; // the page whose view is in the controller's view
    std::shared_ptr<UITabBar> bar;
    UITabBarControllerDelegate* delegatePtr = nullptr;
    bool onWindow = false;
};
