// The tutorial: five pages made afresh on request with nothing before the first and after the last, five dots
// with the first marked, each page's picture and text, and "Done" asking the delegate (which closes it) once.
#include "app/settings/VRLTutorialViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIPageControl.h"
#include "platform/ui/UIWindow.h"

#include "tests/app/host/HostTestSupport.h"
#include "tests/support/XdgSandbox.h"

#include <gtest/gtest.h>

namespace
{

using hosttest::pump;
using hosttest::pumpUntil;

constexpr const char* kTutorialShownKey = "Tutorial Already displayed";

/// Presents the tutorial as the root screen does on its first appearance, and closes it when asked.
class PresentingScreen : public UIViewController, public VRLTutorialViewControllerDelegate
{
public:
    void showTutorial()
    {
        // Each call makes a new tutorial. The member keeps it alive after it is dismissed, so a
        // test can still ask for its final appearance state.
        tutorial = std::make_shared<VRLTutorialViewController>();
        tutorial->setDelegate(this);
        presentViewController(tutorial, true);
        platform::UserDefaults::standard().setBool(true, kTutorialShownKey);
    }
    void closeTutorialViewController(VRLTutorialViewController* closing) override
    {
        // Recorded before any dismissal and whether or not one follows, so the list's size is the
        // number of times the delegate was asked.
        closedWith.push_back(closing);
        if (dismisses)
            dismissViewControllerAnimated(true);
    }
    std::shared_ptr<VRLTutorialViewController> tutorial;
    std::vector<VRLTutorialViewController*> closedWith;
    // Set to false to have the request recorded but not acted on, which shows whether the tutorial
    // would close without its delegate.
    bool dismisses = true;
};

// Puts a PresentingScreen at the root of a 375 by 667 window and drives it with touches sent to
// that window. The sandbox is a member, so it exists before SetUp runs and covers everything a
// test stores.
class Tutorial : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
        root = std::make_shared<PresentingScreen>();
        window->setRootViewController(root);
        window->layoutIfNeeded();
    }
    void TearDown() override
    {
        root.reset();
        window.reset();
        // The pump comes after the screen and window are let go and before the shared application
        // is reset, so work still pending from them can run first.
        pump(0.02);
        UIApplication::sharedApplication().resetForTesting();
    }
    bool waitFor(const std::function<bool()>& done)
    {
        // Lays the window out before each look at the condition, so that a condition depending on
        // layout doesn't see stale frames.
        return pumpUntil([&] {
            window->layoutIfNeeded();
            return done();
        });
    }
    void tapDone()
    {
        UIButton* done = root->tutorial->closeButton();
        // The button's frame is in its superview's coordinates, so the superview does the
        // conversion; a null target means the window. With the frame (289, 24, 72, 28) the centre
        // is (325, 38) when the tutorial fills the window.
        const CGPoint p = done->superview()->convertPointToView(
            CGPointMake(CGRectGetMidX(done->frame()), CGRectGetMidY(done->frame())), nullptr);
        // Time moves on by 1 before each press and by 0.05 until the release, so the first tap
        // runs from 1 to 1.05 and a second from 2.05 to 2.1.
        window->sendTouchBegan(p, t += 1);
        window->sendTouchEnded(p, t += 0.05);
    }
    VRLTutorialContentViewController* shownPage()
    {
        // Gives null both when no page is shown and when the front one is of another type. The
        // result doesn't own the page, so it is only good while the page controller keeps it.
        const auto pages = root->tutorial->pageViewController()->viewControllers();
        return pages.empty() ? nullptr : dynamic_cast<VRLTutorialContentViewController*>(pages.front().get());
    }

    // User defaults of the test's own (showing the tutorial stores its flag), not those of the shared test home.
    testsupport::XdgSandbox sandbox;
    // Declared after the sandbox and therefore destroyed before it.
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<PresentingScreen> root;
    double t = 0;
};

TEST_F(Tutorial, OpensOnTheFirstOfFivePagesWithFiveDots)
{
    root->showTutorial();
    // The presentation is animated, so the tutorial is inspected only once it reports that it has
    // appeared.
    ASSERT_TRUE(waitFor([&] { return root->tutorial->appearance() == UIViewController::Appearance::Appeared; }));
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(kTutorialShownKey));
    UIPageViewController* pages = root->tutorial->pageViewController();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->parentViewController(), root->tutorial.get());
    ASSERT_NE(shownPage(), nullptr);
    EXPECT_EQ(shownPage()->pageIndex(), 0u);
    ASSERT_NE(pages->pageControl(), nullptr);
    EXPECT_EQ(pages->pageControl()->numberOfPages(), 5);
    EXPECT_EQ(pages->pageControl()->currentPage(), 0);
    EXPECT_EQ(pages->pageControl()->pageIndicatorTintColor(), UIColor::blackColor());
    EXPECT_EQ(pages->pageControl()->currentPageIndicatorTintColor(),
              UIColor::colorWithRed(120 / 255.0, 207 / 255.0, 247 / 255.0, 1));
    EXPECT_EQ(UIPageControl::appearance().currentPageIndicatorTintColor,
              VRLTutorialViewController::currentPageIndicatorColor())
        << "the colours stay for every page control";
    // Below the window's top edge (no status bar): Done 24 points down, the pages 68.
    EXPECT_EQ(pages->view()->frame(), CGRectMake(0, 68, 375, 667 - 68));
    // The button is 72 wide and starts 86 from the right edge, which leaves a margin of 14 points.
    EXPECT_EQ(root->tutorial->closeButton()->frame(), CGRectMake(375 - 86, 24, 72, 28));
    EXPECT_EQ(root->tutorial->closeButton()->titleForState(UIControlStateNormal), std::optional<std::string>("Done"));
    EXPECT_EQ(root->tutorial->modalPresentationStyle(), UIModalPresentationCurrentContext);

    // The first page shows its picture and its text.
    VRLTutorialContentViewController* page = shownPage();
    EXPECT_EQ(page->textView()->text(), platform::Bundle::mainBundle().localizedString("Description Adding a song 1"));
    EXPECT_NE(page->imageView()->image(), nullptr);
    // Compares the pointers: the view must show the very image held first in the page's list.
    EXPECT_EQ(page->imageView()->image(), page->images()[0]);
}

TEST_F(Tutorial, DoneAsksTheDelegateOnceAndTheDelegateCloses)
{
    root->showTutorial();
    ASSERT_TRUE(waitFor([&] { return root->tutorial->appearance() == UIViewController::Appearance::Appeared; }));
    tapDone();
    ASSERT_EQ(root->closedWith.size(), 1u);
    EXPECT_EQ(root->closedWith[0], root->tutorial.get());
    // Dismissal is animated as well, so the presented controller goes away some time after the
    // tap, while the delegate call has already been counted.
    ASSERT_TRUE(waitFor([&] { return root->presentedViewController() == nullptr; })) << "the delegate dismissed it";
    EXPECT_EQ(root->tutorial->appearance(), UIViewController::Appearance::Disappeared);
}

// Done only asks. With a delegate that merely records, the tutorial must stay up, and with none a
// tap must change nothing.
TEST_F(Tutorial, TheTutorialNeverClosesItselfAndWithoutDelegateDoneDoesNothing)
{
    root->dismisses = false;
    root->showTutorial();
    ASSERT_TRUE(waitFor([&] { return root->tutorial->appearance() == UIViewController::Appearance::Appeared; }));
    tapDone();
    // Leaves time for a dismissal to start and finish, so one that began late would be noticed by
    // the checks below.
    pump(0.5);
    EXPECT_EQ(root->closedWith.size(), 1u);
    EXPECT_EQ(root->presentedViewController(), root->tutorial.get());
    root->tutorial->setDelegate(nullptr);
    tapDone();
    // Still 1 from the first tap: the screen is no longer the delegate and must not hear of the
    // second.
    EXPECT_EQ(root->closedWith.size(), 1u);
    EXPECT_EQ(root->presentedViewController(), root->tutorial.get());
}

// Calls the data source directly, with no window and a null page view controller, so the answers
// can rest only on the page passed in.
TEST(TutorialPages, NeighboursStopAtBothEndsAndPagesAreMadeAfresh)
{
    VRLTutorialViewController tutorial;
    EXPECT_EQ(VRLTutorialContentViewController::numOfPages(), 5u);
    EXPECT_EQ(tutorial.presentationCountForPageViewController(nullptr), 5);
    EXPECT_EQ(tutorial.presentationIndexForPageViewController(nullptr), 0);
    for (size_t i = 0; i < 5; ++i) {
        auto page = tutorial.viewControllerAtIndex(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->pageIndex(), i);
        // The first page is still held here, so the second cannot reuse its address and differing
        // pointers do mean differing pages.
        EXPECT_NE(tutorial.viewControllerAtIndex(i), page) << "a new page each time";
        // Casting a null pointer gives null, so the ends of the row come through as null. Page 2,
        // for example, has 1 before it and 3 after it.
        auto before = std::dynamic_pointer_cast<VRLTutorialContentViewController>(
            tutorial.viewControllerBeforeViewController(nullptr, page.get()));
        auto after = std::dynamic_pointer_cast<VRLTutorialContentViewController>(
            tutorial.viewControllerAfterViewController(nullptr, page.get()));
        if (i == 0)
            EXPECT_EQ(before, nullptr);
        else
            EXPECT_EQ(before->pageIndex(), i - 1);
        if (i == 4)
            EXPECT_EQ(after, nullptr);
        else
            EXPECT_EQ(after->pageIndex(), i + 1);
    }
    // Index 5 is one past the last page.
    EXPECT_EQ(tutorial.viewControllerAtIndex(5), nullptr);
    // A page with the notFound index has no place in the row, so stepping either way from it must
    // not arrive at a real page.
    auto lost = VRLTutorialContentViewController::initWithPageIndex(VRLTutorialContentViewController::notFound);
    EXPECT_EQ(tutorial.viewControllerBeforeViewController(nullptr, lost.get()), nullptr);
    EXPECT_EQ(tutorial.viewControllerAfterViewController(nullptr, lost.get()), nullptr);
}

// One page's index together with the image name and the localisation key that it is expected to
// show.
struct PageCase {
    size_t index;
    const char* image;
    const char* key;
};

class TutorialPageContent : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(TutorialPageContent, ShowsItsPictureAndItsText)
{
    auto page = VRLTutorialContentViewController::initWithPageIndex(GetParam().index);
    const CGRect loaded = page->view()->bounds(); // the frames follow the bounds the view was loaded with
    // The page is in no window, so its appearance is driven by hand: appearing, without animation,
    // then finished.
    page->beginAppearanceTransition(true, false);
    page->endAppearanceTransition();
    EXPECT_EQ(page->textView()->text(), platform::Bundle::mainBundle().localizedString(GetParam().key));
    // Without this, an empty translation would satisfy the comparison above, since both sides
    // would be empty.
    EXPECT_FALSE(page->textView()->text().empty());
    ASSERT_NE(page->imageView()->image(), nullptr);
    EXPECT_EQ(page->imageView()->image(), page->images()[GetParam().index]);
    const auto expected = UIImage::imageNamed(GetParam().image);
    ASSERT_NE(expected, nullptr);
    // The separately loaded picture is compared by size and not by pointer, so the test doesn't
    // need both loads to give the same object.
    EXPECT_EQ(page->imageView()->image()->size(), expected->size());
    EXPECT_EQ(page->imageView()->frame(), loaded);
    // The text starts 22 points down and gives up the same 22 in height, so it ends level with the
    // bottom of the picture.
    EXPECT_EQ(static_cast<UIView*>(page->textView())->frame(),
              CGRectMake(0, 22, loaded.size.width, loaded.size.height - 22));
    // The last subview is drawn on top.
    EXPECT_EQ(page->view()->subviews().back().get(), page->textView()) << "the text lies over the picture";

    // Index 7 is beyond the five pages. Both text and picture must be cleared, not left over from
    // the page shown before.
    page->updateImageAndTextWithPageIndex(7);
    EXPECT_EQ(page->textView()->text(), "");
    EXPECT_EQ(page->imageView()->image(), nullptr);
}

// The index names each case, giving Page0 to Page4. The order here must match the order of the
// page's own image list, because the test looks up that list by the same index.
INSTANTIATE_TEST_SUITE_P(
    Pages, TutorialPageContent,
    ::testing::Values(PageCase{0, "Tutorial_AddingASong1", "Description Adding a song 1"},
                      PageCase{1, "Tutorial_AddingASong2", "Description Adding a song 2"},
                      PageCase{2, "Tutorial_AboutEQ", "Description About EQ"},
                      PageCase{3, "Tutorial_AboutDsdPlayback", "Description About DSD playback"},
                      PageCase{4, "Tutorial_AppleWatchControl", "Description Apple Watch control"}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return "Page" + std::to_string(info.param.index); });

} // namespace
