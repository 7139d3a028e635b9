// Page view controllers: the data source walked page by page (nothing before the first or after the last), the
// dots' count and index, a swipe turning to the next page with the neighbour shown while the finger moves, a
// short slow drag coming back (completion flags and appearance reversed), pages set by code with and without
// animation, pages kept alive through the callbacks of their turn, and the dots drawn in the appearance colours.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIPageViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ControllerLog.h"
#include "tests/support/ParamName.h"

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

constexpr long pageCount = 5;

// A page that knows its number; made afresh each time it is asked for, held by nobody but the pages.
class NumberedPage : public LoggingController
{
public:
    NumberedPage(long index, ControllerLog& log) : LoggingController("p" + std::to_string(index), log), index(index) {}
    long index;
};

long indexOf(UIViewController* page)
{
    auto* numbered = dynamic_cast<NumberedPage*>(page);
    return numbered ? numbered->index : -1;
}

class FivePages : public UIPageViewControllerDataSource, public UIPageViewControllerDelegate
{
public:
    explicit FivePages(ControllerLog& log) : log(log) {}
    std::shared_ptr<UIViewController> make(long index) { return std::make_shared<NumberedPage>(index, log); }
    std::shared_ptr<UIViewController> viewControllerBeforeViewController(UIPageViewController*,
                                                                         UIViewController* page) override
    {
        const long i = indexOf(page);
        asked.push_back("before " + std::to_string(i));
        return i <= 0 ? nullptr : make(i - 1);
    }
    std::shared_ptr<UIViewController> viewControllerAfterViewController(UIPageViewController*,
                                                                        UIViewController* page) override
    {
        const long i = indexOf(page);
        asked.push_back("after " + std::to_string(i));
        return i < 0 || i + 1 >= pageCount ? nullptr : make(i + 1);
    }
    long presentationCountForPageViewController(UIPageViewController*) override { return withDots ? pageCount : 0; }
    long presentationIndexForPageViewController(UIPageViewController*) override { return 0; }

    void pageViewControllerWillTransitionToViewControllers(
        UIPageViewController*, const std::vector<std::shared_ptr<UIViewController>>& pending) override
    {
        calls.push_back("will " + std::to_string(indexOf(pending.at(0).get())));
    }
    void pageViewControllerDidFinishAnimating(UIPageViewController* pages, bool finished,
                                              const std::vector<std::shared_ptr<UIViewController>>& previous,
                                              bool completed) override
    {
        // The previous page is still whole here, whatever becomes of it afterwards.
        calls.push_back(std::string("did ") + (finished ? "finished " : "unfinished ") +
                        (completed ? "completed " : "cancelled ") + "from " +
                        std::to_string(indexOf(previous.at(0).get())) + " showing " +
                        std::to_string(indexOf(pages->viewControllers().at(0).get())));
        lastPrevious = previous.at(0);
    }

    ControllerLog& log;
    bool withDots = true;
    std::vector<std::string> asked, calls;
    std::weak_ptr<UIViewController> lastPrevious;
};

class PageViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 50.0);
        UIView::setAnimationsEnabled(true);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
        pages->setDataSource(&source);
        pages->setDelegate(&source);
    }
    void TearDown() override
    {
        window.reset();
        AnimationClock::shared().setManual(false);
    }
    void start(long index = 0)
    {
        pages->setViewControllers({source.make(index)}, UIPageViewControllerNavigationDirectionForward, false);
        window->setRootViewController(pages);
        window->layoutIfNeeded();
        log.clear();
        source.asked.clear();
    }
    long shown() const { return indexOf(pages->viewControllers().at(0).get()); }
    void settle() { AnimationClock::shared().advance(3); }
    // A quick swipe to the left (next page) or to the right (previous page).
    void swipe(bool next)
    {
        t = testsupport::drag(*window, {next ? 300.0 : 75.0, 300}, {next ? -200.0 : 200.0, 0}, 10, t);
        settle();
    }

    std::shared_ptr<UIWindow> window;
    ControllerLog log;
    FivePages source{log};
    std::shared_ptr<UIPageViewController> pages = std::make_shared<UIPageViewController>(
        UIPageViewControllerTransitionStyleScroll, UIPageViewControllerNavigationOrientationHorizontal);
    double t = 10;
};

TEST_F(PageViews, DotsShowTheCountAndTheFirstPageBelowThePages)
{
    start();
    ASSERT_NE(pages->pageControl(), nullptr);
    EXPECT_FALSE(pages->pageControl()->isHidden());
    EXPECT_EQ(pages->pageControl()->numberOfPages(), pageCount);
    EXPECT_EQ(pages->pageControl()->currentPage(), 0);
    EXPECT_EQ(pages->pageControl()->frame(), CGRectMake(0, 667 - 37, 375, 37));
    EXPECT_EQ(pages->viewControllers().at(0)->view()->frame(), CGRectMake(0, 0, 375, 667 - 37));

    // Without a count there are no dots and the pages take the whole height.
    source.withDots = false;
    pages->setViewControllers({source.make(2)}, UIPageViewControllerNavigationDirectionForward, false);
    window->layoutIfNeeded();
    EXPECT_TRUE(pages->pageControl()->isHidden());
    EXPECT_EQ(pages->viewControllers().at(0)->view()->bounds().size.height, 667);
}

TEST_F(PageViews, WalksTheDataSourceAndStopsAtBothEnds)
{
    start();
    // The first page has a page after it only.
    EXPECT_EQ(pages->scrollView()->contentSize().width, 2 * 375);
    swipe(false);
    EXPECT_EQ(shown(), 0);
    EXPECT_TRUE(source.calls.empty()); // nothing before the first page: no turn at all
    for (long i = 1; i < pageCount; ++i) {
        swipe(true);
        EXPECT_EQ(shown(), i);
        EXPECT_EQ(pages->pageControl()->currentPage(), i);
        EXPECT_EQ(source.asked,
                  (std::vector<std::string>{"before " + std::to_string(i), "after " + std::to_string(i)}));
        source.asked.clear();
    }
    EXPECT_EQ(pages->scrollView()->contentSize().width, 2 * 375);
    source.calls.clear();
    swipe(true);
    EXPECT_EQ(shown(), pageCount - 1);
    EXPECT_TRUE(source.calls.empty());
    EXPECT_EQ(pages->pageControl()->currentPage(), pageCount - 1);
    // Only the page shown is a child.
    EXPECT_EQ(pages->childViewControllers().size(), 1u);
    EXPECT_EQ(pages->childViewControllers()[0], pages->viewControllers()[0]);
}

TEST_F(PageViews, SwipeTurnsToTheNextPageWithTheNeighbourShownOnTheWay)
{
    start(1);
    window->sendTouchBegan({300, 300}, t);
    for (int i = 1; i <= 6; ++i)
        window->sendTouchMoved({300.0 - 20 * i, 300}, t += 0.01);
    // Mid-swipe: the turn has begun and the next page lies beside the current one, in view.
    EXPECT_EQ(source.calls, (std::vector<std::string>{"will 2"}));
    EXPECT_EQ(log, (ControllerLog{"p1.willDisappear", "p2.willAppear"}));
    const CGRect visible = pages->scrollView()->bounds();
    bool neighbourVisible = false;
    for (const auto& page : pages->childViewControllers())
        if (indexOf(page.get()) == 2)
            neighbourVisible = CGRectIntersectsRect(page->view()->frame(), visible);
    EXPECT_TRUE(neighbourVisible);
    window->sendTouchEnded({180, 300}, t += 0.01);
    settle();
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(log, (ControllerLog{"p1.willDisappear", "p2.willAppear", "p1.didDisappear", "p2.didAppear"}));
    EXPECT_EQ(source.calls, (std::vector<std::string>{"will 2", "did finished completed from 1 showing 2"}));
    EXPECT_EQ(pages->pageControl()->currentPage(), 1); // one on from the index given when the pages were set
    // The page scrolled away was held through its turn's callbacks and let go afterwards.
    EXPECT_TRUE(source.lastPrevious.expired());
}

TEST_F(PageViews, ShortSlowDragComesBackWithoutCompleting)
{
    start(2);
    t = testsupport::drag(*window, {200, 300}, {-60, 0}, 10, t, 0.3);
    settle();
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(source.calls, (std::vector<std::string>{"will 3", "did finished cancelled from 2 showing 2"}));
    EXPECT_EQ(log, (ControllerLog{"p2.willDisappear", "p3.willAppear", "p3.willDisappear", "p2.willAppear",
                                  "p3.didDisappear", "p2.didAppear"}));
    EXPECT_EQ(pages->pageControl()->currentPage(), 0);
    EXPECT_EQ(pages->scrollView()->contentOffset().x, 375); // back on the page, between its neighbours
    EXPECT_EQ(pages->childViewControllers().size(), 1u);
}

TEST_F(PageViews, WheelTurnsToTheNeighbourItPointsTo)
{
    start(0);
    // Sideways towards the page before the first: nothing.
    EXPECT_FALSE(window->sendScrollWheel({200, 300}, 30, 0));
    EXPECT_TRUE(source.calls.empty());
    // Towards the next page, as a finger moving left would: the turn runs to its end.
    EXPECT_TRUE(window->sendScrollWheel({200, 300}, -30, 0));
    EXPECT_EQ(source.calls, (std::vector<std::string>{"will 1"}));
    EXPECT_FALSE(window->sendScrollWheel({200, 300}, -30, 0)); // the pages do not take more while they slide
    settle();
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(source.calls, (std::vector<std::string>{"will 1", "did finished completed from 0 showing 1"}));
    EXPECT_EQ(log, (ControllerLog{"p0.willDisappear", "p1.willAppear", "p0.didDisappear", "p1.didAppear"}));
    EXPECT_EQ(pages->pageControl()->currentPage(), 1);
    EXPECT_EQ(pages->scrollView()->contentOffset().x, 375);
    // And back.
    EXPECT_TRUE(window->sendScrollWheel({200, 300}, 30, 0));
    settle();
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(pages->pageControl()->currentPage(), 0);
}

struct CodeTurn {
    const char* name;
    bool animated;
    UIPageViewControllerNavigationDirection direction;
};

class PageViewsByCode : public PageViews, public ::testing::WithParamInterface<CodeTurn>
{
};

TEST_P(PageViewsByCode, SetPagesCallsTheCompletionAndNoDelegate)
{
    start(1);
    bool done = false, finished = false;
    pages->setViewControllers({source.make(3)}, GetParam().direction, GetParam().animated, [&](bool f) {
        done = true;
        finished = f;
    });
    if (GetParam().animated) {
        EXPECT_FALSE(done);
        // While it slides, the new page comes from the direction's side.
        AnimationClock::shared().advance(0.1);
        std::shared_ptr<UIViewController> arriving, leaving;
        for (const auto& page : pages->childViewControllers())
            (indexOf(page.get()) == 3 ? arriving : leaving) = page;
        ASSERT_TRUE(arriving && leaving);
        const CGRect visible = pages->scrollView()->bounds();
        EXPECT_TRUE(CGRectIntersectsRect(arriving->view()->frame(), visible));
        EXPECT_TRUE(CGRectIntersectsRect(leaving->view()->frame(), visible));
        const bool fromTheRight = arriving->view()->frame().origin.x > leaving->view()->frame().origin.x;
        EXPECT_EQ(fromTheRight, GetParam().direction == UIPageViewControllerNavigationDirectionForward);
        settle();
    }
    EXPECT_TRUE(done);
    EXPECT_TRUE(finished);
    EXPECT_EQ(shown(), 3);
    EXPECT_TRUE(source.calls.empty());
    EXPECT_EQ(log, (ControllerLog{"p1.willDisappear", "p3.willAppear", "p1.didDisappear", "p3.didAppear"}));
    EXPECT_EQ(pages->pageControl()->currentPage(), 0); // the index is asked again
    EXPECT_EQ(pages->scrollView()->contentOffset().x, 375);
    EXPECT_EQ(pages->childViewControllers().size(), 1u);
    // Fingers turn pages again afterwards.
    swipe(true);
    EXPECT_EQ(shown(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, PageViewsByCode,
    ::testing::Values(CodeTurn{"AtOnce", false, UIPageViewControllerNavigationDirectionForward},
                      CodeTurn{"SlidingForward", true, UIPageViewControllerNavigationDirectionForward},
                      CodeTurn{"SlidingBack", true, UIPageViewControllerNavigationDirectionReverse}),
    testsupport::byName);

TEST_F(PageViews, PagesShownOnlyWhileTheControllerIs)
{
    pages->setViewControllers({source.make(0)}, UIPageViewControllerNavigationDirectionForward, false);
    EXPECT_TRUE(log.empty());
    window->setRootViewController(pages);
    EXPECT_EQ(log, (ControllerLog{"p0.willAppear", "p0.didAppear"}));
    log.clear();
    window->setRootViewController(nullptr);
    EXPECT_EQ(log, (ControllerLog{"p0.willDisappear", "p0.didDisappear"}));
    // The neighbour waiting beside the page never appeared.
    bool found = false;
    for (const auto& v : pages->scrollView()->subviews()) {
        if (auto* page = dynamic_cast<NumberedPage*>(v->nextResponder()); page != nullptr && page->index == 1) {
            found = true;
            EXPECT_EQ(page->appearance(), UIViewController::Appearance::Disappeared);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(PageViews, ChildOfAPresentedScreenShowsItsPageWithIt)
{
    // The tutorial's arrangement: the pages are a child of a screen that is presented over the window's root.
    auto root = std::make_shared<LoggingController>("root", log);
    window->setRootViewController(root);
    auto screen = std::make_shared<LoggingController>("screen", log);
    pages->setViewControllers({source.make(0)}, UIPageViewControllerNavigationDirectionForward, false);
    screen->addChildViewController(pages);
    pages->view()->setFrame(CGRectMake(0, 88, 375, 667 - 88));
    screen->view()->addSubview(pages->view());
    pages->didMoveToParentViewController(screen.get());
    log.clear();
    root->presentViewController(screen, false);
    EXPECT_EQ(log, (ControllerLog{"root.willDisappear", "screen.willAppear", "p0.willAppear", "screen.didAppear",
                                  "p0.didAppear", "root.didDisappear"}));
    window->layoutIfNeeded();
    EXPECT_EQ(pages->pageControl()->numberOfPages(), pageCount);
    EXPECT_EQ(pages->pageControl()->currentPage(), 0);
    swipe(true);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(pages->pageControl()->currentPage(), 1);
    log.clear();
    root->dismissViewControllerAnimated(false);
    EXPECT_EQ(log, (ControllerLog{"screen.willDisappear", "p1.willDisappear", "root.willAppear", "screen.didDisappear",
                                  "p1.didDisappear", "root.didAppear"}));
}

TEST_F(PageViews, DotsTakeTheAppearanceColours)
{
    auto& appearance = UIPageControl::appearance();
    const auto saved = appearance;
    const UIColor current = UIColor::colorWithRed(120.0 / 255, 207.0 / 255, 247.0 / 255, 1);
    appearance.pageIndicatorTintColor = UIColor::blackColor();
    appearance.currentPageIndicatorTintColor = current;
    start();
    appearance = saved;
    auto* dots = pages->pageControl();
    EXPECT_EQ(dots->currentPageIndicatorTintColor(), current);
    EXPECT_EQ(dots->pageIndicatorTintColor(), UIColor::blackColor());
    pages->view()->setBackgroundColor(UIColor::whiteColor());
    const double scale = 2;
    const auto image = ViewSnapshot::render(*pages->view(), scale);
    auto dotCentre = [&](long i) {
        const CGRect r = dots->convertRectToView(dots->rectForDot(i), pages->view().get());
        return ViewSnapshot::pixelAt(image, scale, {CGRectGetMidX(r), CGRectGetMidY(r)});
    };
    EXPECT_EQ(dotCentre(0), current.toJuce());
    EXPECT_EQ(dotCentre(3), juce::Colours::black);
    // Between the dots: the background.
    const CGRect gap = dots->convertRectToView(dots->rectForDot(1), pages->view().get());
    EXPECT_EQ(ViewSnapshot::pixelAt(image, scale, {gap.origin.x - 2, CGRectGetMidY(gap)}), juce::Colours::white);
}

} // namespace
