/*
 * Runs the tutorial as a paged screen in which this controller is the page view controller's data
 * source. The page view controller is given page 0 at load and then asks for the neighbour of a
 * page it holds; the answer is worked out from the index stored in that page, so no current
 * position is kept here. A null neighbour marks either end. Closing is left to the delegate.
 */
#include "app/settings/VRLTutorialViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIPageControl.h"

// The page view controller is shared and holds a plain pointer to this object as its data source,
// so the pointer is cleared in case it outlives the tutorial.
VRLTutorialViewController::~VRLTutorialViewController()
{
    if (pages != nullptr)
        pages->setDataSource(nullptr);
}

void VRLTutorialViewController::closeButtonPushed()
{
    if (tutorialDelegate != nullptr)
        tutorialDelegate->closeTutorialViewController(this);
}

std::shared_ptr<VRLTutorialContentViewController> VRLTutorialViewController::viewControllerAtIndex(size_t index)
{
    const size_t count = VRLTutorialContentViewController::numOfPages();
    if (count == 0 || index >= count)
        return nullptr;
    return VRLTutorialContentViewController::initWithPageIndex(index);
}

// The cast yields null for a null page or one of another class, and both callers treat the
// resulting notFound as having no neighbour.
size_t VRLTutorialViewController::pageIndexOf(UIViewController* page)
{
    auto* content = dynamic_cast<VRLTutorialContentViewController*>(page);
    return content != nullptr ? content->pageIndex() : VRLTutorialContentViewController::notFound;
}

std::shared_ptr<UIViewController> VRLTutorialViewController::viewControllerBeforeViewController(UIPageViewController*,
                                                                                                UIViewController* page)
{
    const size_t index = pageIndexOf(page);
    if (index == 0 || index == VRLTutorialContentViewController::notFound)
        return nullptr;
    return viewControllerAtIndex(index - 1);
}

std::shared_ptr<UIViewController> VRLTutorialViewController::viewControllerAfterViewController(UIPageViewController*,
                                                                                               UIViewController* page)
{
    const size_t index = pageIndexOf(page);
    // notFound has to be tested before the addition: it is the largest size_t, so adding 1 wraps
    // to 0 and would pass as the first page. With five pages, index 3 leads to page 4, while index
    // 4 gives 5 >= 5 and ends the row.
    if (index == VRLTutorialContentViewController::notFound ||
        index + 1 >= VRLTutorialContentViewController::numOfPages())
        return nullptr;
    return viewControllerAtIndex(index + 1);
}

long VRLTutorialViewController::presentationCountForPageViewController(UIPageViewController*)
{
    return static_cast<long>(VRLTutorialContentViewController::numOfPages());
}

long VRLTutorialViewController::presentationIndexForPageViewController(UIPageViewController*)
{
    // Matches the page 0 that setupOutlets puts on screen; the two have to agree for the dots to
    // start on the right page.
    return 0;
}

void VRLTutorialViewController::viewDidLoad()
{
    VRLRemoteControlReceiveViewController::viewDidLoad();
    setupOutlets();
}

void VRLTutorialViewController::setupOutlets()
{
    UIView& root = *view();
    const CGRect b = root.bounds();
    // The rows start below the status bar (none in this window), so the screen begins at the window's top edge.
    const CGFloat statusBarHeight = UIApplication::sharedApplication().statusBarFrame().size.height;
    root.setBackgroundColor(UIColor::blackColor());
    setEdgesForExtendedLayout(UIRectEdgeNone);

    background = UIImageView::create(b);
    background->setBackgroundColor(backgroundColor());
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    background->setClipsToBounds(true);
    root.addSubview(background);

    doneButton = UIButton::buttonWithType(UIButtonTypeCustom);
    doneButton->setBackgroundColor(UIColor::clearColor());
    // Flexible left and bottom margins keep the button at its distance from the top right corner
    // when the view changes size.
    doneButton->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleBottomMargin);
    doneButton->titleLabel()->setFont(UIFont::boldSystemFontOfSize(18));
    doneButton->setTitleColor(currentPageIndicatorColor(), UIControlStateHighlighted);
    // The button is 72 wide and starts 86 from the right edge, which leaves a margin of 14: in a
    // 320 point view it spans 234 to 306. With no status bar it occupies 24 to 52 vertically,
    // clear of the pages that begin at 68.
    doneButton->setFrame(
        CGRectMake(CGRectGetMaxX(b) - 86, CGRectGetMinY(b) + statusBarHeight + closeButtonTop, 72, 28));
    doneButton->setTitle(platform::Bundle::mainBundle().localizedString("Done"), UIControlStateNormal);
    doneButton->addTarget(
        this, [this](UIControl*, UIEvent*) { closeButtonPushed(); }, UIControlEventTouchUpInside);
    root.addSubview(doneButton);

    setModalPresentationStyle(UIModalPresentationCurrentContext);
    setModalTransitionStyle(UIModalTransitionStyleCoverVertical);
    // The background view covers the view's own colour.
    root.setBackgroundColor(UIColor::whiteColor());

    // Every page control of the application takes these colours from now on.
    UIPageControl::appearance().pageIndicatorTintColor = pageIndicatorColor();
    UIPageControl::appearance().currentPageIndicatorTintColor = currentPageIndicatorColor();

    pages = std::make_shared<UIPageViewController>(UIPageViewControllerTransitionStyleScroll,
                                                   UIPageViewControllerNavigationOrientationHorizontal);
    pages->setDataSource(this);
    // The scroll starts from this page, set without animation because nothing is on screen yet.
    pages->setViewControllers({viewControllerAtIndex(0)}, UIPageViewControllerNavigationDirectionForward, false);
    const CGRect frame = root.frame();
    const CGFloat pagesY = statusBarHeight + pagesTop;
    // The height is reduced by the starting offset so the pages end at the bottom edge: a 480
    // point view without a status bar leaves 412.
    pages->view()->setFrame(CGRectMake(0, pagesY, frame.size.width, frame.size.height - pagesY));
    // The usual containment order: the child is registered first, then its view is added, and then
    // it is told that the move is complete.
    addChildViewController(pages);
    root.addSubview(pages->view());
    pages->didMoveToParentViewController(this);
}
