#pragma once
// The page view controller: one page at a time, the neighbours asked of the data source, turned by dragging
// sideways (the neighbour shows beside the page as the finger moves, and the drag settles on whole pages) or by
// code. A turn by a finger tells the delegate that it will happen and, once it has settled, whether it completed;
// the page leaving and the page arriving hear will-disappear and will-appear as the turn begins and their did's
// when it settles (reversed when the finger brings the page back). A wheel or touchpad moving the pages sideways
// turns to the neighbour it points to, as a finger's flick would. When the data source gives a page count,
// page dots below the pages show the count and the current page: the index is asked when pages are set by code
// and follows the turns after that. The dots take their colours from the page control appearance.
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <vector>

class UIPageControl;
class UIPageViewController;

enum UIPageViewControllerTransitionStyle {
    UIPageViewControllerTransitionStylePageCurl = 0,
    UIPageViewControllerTransitionStyleScroll = 1
};
enum UIPageViewControllerNavigationOrientation {
    UIPageViewControllerNavigationOrientationHorizontal = 0,
    UIPageViewControllerNavigationOrientationVertical = 1
};
enum UIPageViewControllerNavigationDirection {
    UIPageViewControllerNavigationDirectionForward = 0,
    UIPageViewControllerNavigationDirectionReverse = 1
};

class UIPageViewControllerDataSource
{
public:
    virtual ~UIPageViewControllerDataSource() = default;
    /// The page before / after a page; null when there is none.
    virtual std::shared_ptr<UIViewController> viewControllerBeforeViewController(UIPageViewController* pages,
                                                                                 UIViewController* page) = 0;
    virtual std::shared_ptr<UIViewController> viewControllerAfterViewController(UIPageViewController* pages,
                                                                                UIViewController* page) = 0;
    /// The number of dots to show (0: no dots) and the dot of the page set by code.
    virtual long presentationCountForPageViewController(UIPageViewController* pages)
    {
        (void)pages;
        return 0;
    }
    virtual long presentationIndexForPageViewController(UIPageViewController* pages)
    {
        (void)pages;
        return 0;
    }
};

class UIPageViewControllerDelegate
{
public:
    virtual ~UIPageViewControllerDelegate() = default;
    /// A finger began turning towards these pages.
    virtual void pageViewControllerWillTransitionToViewControllers(
        UIPageViewController* pages, const std::vector<std::shared_ptr<UIViewController>>& pendingViewControllers)
    {
        (void)pages;
        (void)pendingViewControllers;
    }
    /// The turn settled: `completed` says whether the new page is now shown (else the previous pages still are).
    virtual void
    pageViewControllerDidFinishAnimating(UIPageViewController* pages, bool finished,
                                         const std::vector<std::shared_ptr<UIViewController>>& previousViewControllers,
                                         bool completed)
    {
        (void)pages;
        (void)finished;
        (void)previousViewControllers;
        (void)completed;
    }
};

class UIPageViewController : public UIViewController, private UIScrollViewDelegate
{
public:
    /// The height of the dots' strip below the pages.
    static constexpr double pageControlHeight = 37;

    /// Pages scroll side by side (the style and orientation are kept for the caller to read).
    explicit UIPageViewController(
        UIPageViewControllerTransitionStyle style = UIPageViewControllerTransitionStyleScroll,
        UIPageViewControllerNavigationOrientation orientation = UIPageViewControllerNavigationOrientationHorizontal);
    ~UIPageViewController() override;

    UIPageViewControllerTransitionStyle transitionStyle() const { return style; }
    UIPageViewControllerNavigationOrientation navigationOrientation() const { return orientation; }

    UIPageViewControllerDataSource* dataSource() const { return source; }
    void setDataSource(UIPageViewControllerDataSource* d);
    UIPageViewControllerDelegate* delegate() const { return delegatePtr; }
    void setDelegate(UIPageViewControllerDelegate* d) { delegatePtr = d; }

    /// The page shown (one, or none before any is set).
    std::vector<std::shared_ptr<UIViewController>> viewControllers() const;
    /// Shows the first of the pages given; animated on screen, it slides in from the direction's side. The
    /// completion hears whether the change finished. The delegate is not told.
    void setViewControllers(const std::vector<std::shared_ptr<UIViewController>>& viewControllers,
                            UIPageViewControllerNavigationDirection direction, bool animated,
                            std::function<void(bool finished)> completion = {});

    /// The scroll view the pages lie in, and the dots (both null before the view loads).
    UIScrollView* scrollView() const { return scroller.get(); }
    UIPageControl* pageControl() const { return dots.get(); }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }

private:
    /// A turn that slides to its end by itself: pages set by code (the delegate is not told), or a turn a
    /// wheel or touchpad started (it is, and the dots follow).
    struct Programmatic {
        std::shared_ptr<UIViewController> next;
        std::function<void(bool)> completion;
        bool byUser = false;
        bool forward = true;
    };

    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) override;

    bool onScreen() const { return appearance() == Appearance::Appeared; }
    double pageWidth() const;
    /// Asks the data source for the neighbours of the current page and lays the pages out around it.
    void reloadNeighbours();
    void placePages();
    void settle();
    void startSlide(const std::shared_ptr<UIViewController>& next, bool forward, bool byUser,
                    std::function<void(bool)> completion);
    void finishProgrammatic(bool finished);
    void switchTo(const std::shared_ptr<UIViewController>& next, bool animated);
    void updateDots();

    UIPageViewControllerTransitionStyle style;
    UIPageViewControllerNavigationOrientation orientation;
    UIPageViewControllerDataSource* source = nullptr;
    UIPageViewControllerDelegate* delegatePtr = nullptr;

    std::shared_ptr<UIViewController> current, before, after;
    std::shared_ptr<UIViewController> pending;            // the page a finger is turning to
    std::vector<std::shared_ptr<UIViewController>> slots; // the pages in the scroll view, left to right
    size_t currentSlot = 0;
    std::vector<std::shared_ptr<UIView>> placed; // the page views put into the scroll view
    std::unique_ptr<Programmatic> programmatic;

    std::shared_ptr<UIScrollView> scroller;
    std::shared_ptr<UIPageControl> dots;
    long dotCount = 0, dotIndex = 0;
    bool adjusting = false; // offsets set by the controller itself
};
