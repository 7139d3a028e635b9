#pragma once
// The tutorial: five pages swiped sideways with page dots, over a plain dark background, and a "Done" button that
// asks the delegate (the screen that presented the tutorial) to close it. Pages are made afresh whenever the page
// view controller asks for one; the tutorial always opens on the first page. Main thread; nothing is stored.
#include "app/settings/VRLTutorialContentViewController.h"
#include "app/shell/VRLRemoteControlReceiveViewController.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIPageViewController.h"

#include <memory>

class VRLTutorialViewController;

class VRLTutorialViewControllerDelegate
{
public:
    virtual ~VRLTutorialViewControllerDelegate() = default;
    /// "Done" was tapped: the delegate dismisses the tutorial.
    virtual void closeTutorialViewController(VRLTutorialViewController* tutorial) = 0;
};

class VRLTutorialViewController : public VRLRemoteControlReceiveViewController, public UIPageViewControllerDataSource
{
public:
    VRLTutorialViewController() = default;
    ~VRLTutorialViewController() override;

    /// Not owned; the delegate outlives the tutorial's presentation.
    VRLTutorialViewControllerDelegate* delegate() const { return tutorialDelegate; }
    void setDelegate(VRLTutorialViewControllerDelegate* delegate) { tutorialDelegate = delegate; }

    UIImageView* backgroundView() const { return background.get(); }
    UIButton* closeButton() const { return doneButton.get(); }
    UIPageViewController* pageViewController() const { return pages.get(); }

    /// "Done": the delegate's closeTutorialViewController with this tutorial (nothing without a delegate).
    void closeButtonPushed();
    /// A new page, or null for an index not below the page count.
    std::shared_ptr<VRLTutorialContentViewController> viewControllerAtIndex(size_t index);

    void viewDidLoad() override;

    // Page view data source.
    std::shared_ptr<UIViewController> viewControllerBeforeViewController(UIPageViewController* pageViewController,
                                                                         UIViewController* page) override;
    std::shared_ptr<UIViewController> viewControllerAfterViewController(UIPageViewController* pageViewController,
                                                                        UIViewController* page) override;
    long presentationCountForPageViewController(UIPageViewController* pageViewController) override;
    long presentationIndexForPageViewController(UIPageViewController* pageViewController) override;

    /// The colours of the page dots, set for every page control of the application.
    static UIColor pageIndicatorColor() { return UIColor::blackColor(); }
    static UIColor currentPageIndicatorColor()
    {
        return UIColor::colorWithRed(120 / 255.0, 207 / 255.0, 247 / 255.0, 1);
    }
    /// The background of the tutorial: 32, 34, 37.
    static UIColor backgroundColor() { return UIColor::colorWithRed(32 / 255.0, 34 / 255.0, 37 / 255.0, 1); }
    /// Where the "Done" button and the pages begin below the status bar (none in this window).
    static constexpr CGFloat closeButtonTop = 24;
    static constexpr CGFloat pagesTop = 68;

private:
    void setupOutlets();
    static size_t pageIndexOf(UIViewController* page);

    VRLTutorialViewControllerDelegate* tutorialDelegate = nullptr;
    std::shared_ptr<UIImageView> background;
    std::shared_ptr<UIButton> doneButton;
    std::shared_ptr<UIPageViewController> pages;
};
