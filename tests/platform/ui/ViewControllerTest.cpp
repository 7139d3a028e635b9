// View controllers: lazy views, appearance calls in order (root, children added by hand, modal presentations
// full screen, over full screen and in a context, animated on the manual clock), layout callbacks around the
// view's layout, containment, the responder chain, popover placement in short windows, delayed calls that can
// be cancelled, and presenters kept alive until their presentation's last callback.
#include "platform/dispatch/Dispatch.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::ui::AnimationClock;

using Log = std::vector<std::string>;

// Writes each callback as "<name>.<call>".
class RecordingController : public UIViewController
{
public:
    // All controllers of a test write to the one log they are given, which is what makes the order
    // of calls between different controllers visible.
    RecordingController(std::string name, Log& log) : name(std::move(name)), log(log) {}
    void viewDidLoad() override { log.push_back(name + ".load"); }
    void viewWillAppear(bool) override { log.push_back(name + ".willAppear"); }
    void viewDidAppear(bool) override { log.push_back(name + ".didAppear"); }
    void viewWillDisappear(bool) override { log.push_back(name + ".willDisappear"); }
    void viewDidDisappear(bool) override { log.push_back(name + ".didDisappear"); }
    void viewWillLayoutSubviews() override { log.push_back(name + ".willLayout"); }
    void viewDidLayoutSubviews() override { log.push_back(name + ".didLayout"); }
    // A null parent means the controller is leaving, so the same callback is written as willMoveTo
    // or willMoveFrom; the did-move callback below does likewise.
    void willMoveToParentViewController(UIViewController* p) override
    {
        log.push_back(name + (p ? ".willMoveTo" : ".willMoveFrom"));
    }
    void didMoveToParentViewController(UIViewController* p) override
    {
        log.push_back(name + (p ? ".didMoveTo" : ".didMoveFrom"));
    }
    std::string name;
    // A reference, not a copy: the log must outlive every controller that may still be called.
    Log& log;
};

class ViewControllers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // On the manual clock an animated transition ends only when a test calls advance(), so the
        // tests can look at the state halfway without depending on real time.
        AnimationClock::shared().setManual(true, 50.0);
        UIView::setAnimationsEnabled(true);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        // Released here and not left to the fixture's destructor: log is declared after window and
        // would be destroyed before it, so a callback made while the window goes would write to a
        // dead log.
        window.reset();
        AnimationClock::shared().setManual(false);
    }
    std::shared_ptr<RecordingController> make(const std::string& name)
    {
        return std::make_shared<RecordingController>(name, log);
    }
    // Only the appearance calls of the log.
    Log appearances() const
    {
        Log out;
        // The search is case sensitive. "willDisappear" contains "appear" with a small a, which
        // the first search misses, so the second one is needed.
        for (const auto& entry : log)
            if (entry.find("Appear") != std::string::npos || entry.find("Disappear") != std::string::npos)
                out.push_back(entry);
        return out;
    }
    std::shared_ptr<UIWindow> window;
    Log log;
};

TEST_F(ViewControllers, ViewLoadsOnceWhenFirstAskedFor)
{
    auto c = make("a");
    // Neither query may load the view. Only view() does, and the single "a.load" expected below
    // covers both of its calls.
    EXPECT_FALSE(c->isViewLoaded());
    EXPECT_EQ(c->viewIfLoaded(), nullptr);
    auto v = c->view();
    EXPECT_TRUE(c->isViewLoaded());
    EXPECT_EQ(c->view(), v);
    EXPECT_EQ(log, (Log{"a.load"}));
    // The controller is the view's next responder, and passes events on to the view's superview.
    EXPECT_EQ(v->nextResponder(), c.get());
    // With the controller as the window's root, the responder chain runs from the view to the
    // controller to the window.
    window->setRootViewController(c);
    EXPECT_EQ(c->nextResponder(), window.get());
}

TEST_F(ViewControllers, RootControllerAppearsAndIsReplaced)
{
    auto a = make("a");
    auto b = make("b");
    window->setRootViewController(a);
    EXPECT_EQ(a->appearance(), UIViewController::Appearance::Appeared);
    // A swap of roots interleaves the two controllers: both will-calls come before either
    // did-call, and the outgoing controller goes first in each pair.
    window->setRootViewController(b);
    EXPECT_EQ(appearances(),
              (Log{"a.willAppear", "a.didAppear", "a.willDisappear", "b.willAppear", "a.didDisappear", "b.didAppear"}));
    EXPECT_EQ(window->rootView(), b->view());
    EXPECT_EQ(a->view()->window(), nullptr);
}

TEST_F(ViewControllers, ChildrenFollowTheirParentAndAppearWhenAddedOnScreen)
{
    auto parent = make("p");
    auto first = make("c1");
    // Containment takes three steps in this order: add the child, insert its view, then report
    // didMove. The child is put in place before the parent is on screen, so it has to appear
    // together with the parent later.
    parent->addChildViewController(first);
    parent->view()->addSubview(first->view());
    first->didMoveToParentViewController(parent.get());
    window->setRootViewController(parent);
    // Adding a child to a parent already on screen makes it appear then.
    auto second = make("c2");
    // This call sends willMoveTo by itself, as the test never does, yet the log below expects it.
    // The matching didMoveTo is left to the caller.
    parent->addChildViewController(second);
    parent->view()->addSubview(second->view());
    second->didMoveToParentViewController(parent.get());
    // A child whose view is not inside the parent's view is not told.
    auto offscreen = make("c3");
    parent->addChildViewController(offscreen);
    (void)offscreen->view();
    // Removing it again makes it disappear.
    second->willMoveToParentViewController(nullptr);
    second->view()->removeFromSuperview();
    // Leaving mirrors joining: the caller sends willMove with null first, and this call sends the
    // closing didMoveFrom itself.
    second->removeFromParentViewController();
    // The parent comes before its child in each phase: p and c1 both get their will-call before
    // either gets its did-call. There is no entry for c3, whose view was never inserted.
    EXPECT_EQ(appearances(), (Log{"p.willAppear", "c1.willAppear", "p.didAppear", "c1.didAppear", "c2.willAppear",
                                  "c2.didAppear", "c2.willDisappear", "c2.didDisappear"}));
    EXPECT_EQ(second->parentViewController(), nullptr);
    EXPECT_EQ(parent->childViewControllers().size(), 2u);
    EXPECT_EQ(offscreen->appearance(), UIViewController::Appearance::Disappeared);
    // Containment calls: will-move before joining, did-move after leaving.
    Log moves;
    // rfind with position 0 matches only at the start of the entry, so this keeps the move calls
    // of c2 alone.
    for (const auto& entry : log)
        if (entry.rfind("c2.", 0) == 0 && entry.find("Move") != std::string::npos)
            moves.push_back(entry);
    EXPECT_EQ(moves, (Log{"c2.willMoveTo", "c2.didMoveTo", "c2.willMoveFrom", "c2.didMoveFrom"}));
}

TEST_F(ViewControllers, TransitionsStartedTwiceCallOnce)
{
    auto a = make("a");
    // The controller has no window or parent here, so the calls come from these transitions alone.
    // A second begin in the same direction and an end with nothing open must both add nothing to
    // the log.
    a->beginAppearanceTransition(true, false);
    a->beginAppearanceTransition(true, false);
    a->endAppearanceTransition();
    a->endAppearanceTransition();
    a->beginAppearanceTransition(false, true);
    // Reversed before it ended: the other direction starts at once.
    a->beginAppearanceTransition(true, true);
    a->endAppearanceTransition();
    // The disappearance that was reversed leaves a willDisappear without a didDisappear: the log
    // goes straight on to willAppear, and the one end that follows closes the appearance.
    EXPECT_EQ(appearances(), (Log{"a.willAppear", "a.didAppear", "a.willDisappear", "a.willAppear", "a.didAppear"}));
}

TEST_F(ViewControllers, LayoutCallbacksSurroundTheViewsLayout)
{
    auto a = make("a");
    window->setRootViewController(a);
    log.clear();
    // The new size makes a layout due. The resize and the layout pass together must give just one
    // pair of callbacks, with the root view following to width 320. The second pass finds nothing
    // to do and stays silent.
    window->setFrame(CGRectMake(0, 0, 320, 480));
    window->layoutIfNeeded();
    EXPECT_EQ(log, (Log{"a.willLayout", "a.didLayout"}));
    EXPECT_EQ(a->view()->bounds().size.width, 320);
    log.clear();
    window->layoutIfNeeded();
    EXPECT_TRUE(log.empty());
}

// hidesBeneath is the expectation that follows from the style: whether the controllers underneath
// are hidden and get their disappearance calls, or stay visible and hear nothing.
struct PresentationCase {
    const char* name;
    UIModalPresentationStyle style;
    bool animated;
    bool hidesBeneath;
};

class Presentation : public ViewControllers, public ::testing::WithParamInterface<PresentationCase>
{
};

TEST_P(Presentation, CallsInOrderAndCompletesAfterTheTransition)
{
    const auto& param = GetParam();
    auto root = make("root");
    auto child = make("child");
    root->addChildViewController(child);
    root->view()->addSubview(child->view());
    child->didMoveToParentViewController(root.get());
    window->setRootViewController(root);
    log.clear();

    auto modal = make("modal");
    modal->setModalPresentationStyle(param.style);
    bool presentedDone = false;
    // A child presents: the presentation belongs to the top of its screen.
    child->presentViewController(modal, param.animated, [&] { presentedDone = true; });
    EXPECT_EQ(root->presentedViewController(), modal.get());
    EXPECT_EQ(modal->presentingViewController(), root.get());
    // Without animation the completion has already run when the call returns; with animation it
    // waits for the clock.
    EXPECT_EQ(presentedDone, !param.animated);
    if (param.animated) {
        EXPECT_EQ(modal->view()->frame().origin.y, 0); // the model is at its end at once
        // The extra 0.05 carries the clock past the end of the transition, so the check does not
        // hang on landing exactly on it.
        AnimationClock::shared().advance(UIViewController::presentationDuration + 0.05);
    }
    EXPECT_TRUE(presentedDone);
    EXPECT_EQ(modal->view()->window(), window.get());
    EXPECT_EQ(root->view()->isHidden(), param.hidesBeneath);
    // The will-calls go to the controllers leaving, parent before child, and then to the modal
    // one. The did-calls run the other way about: the modal one has appeared before root and child
    // are told they are gone. A swap of roots orders its did-calls differently.
    Log expected = param.hidesBeneath ? Log{"root.willDisappear", "child.willDisappear", "modal.willAppear",
                                            "modal.didAppear",    "root.didDisappear",   "child.didDisappear"}
                                      : Log{"modal.willAppear", "modal.didAppear"};
    EXPECT_EQ(appearances(), expected);

    // The root presents one controller at a time; the presented one presents the next.
    auto second = make("second");
    second->setModalPresentationStyle(UIModalPresentationOverFullScreen);
    bool refusedRan = false;
    root->presentViewController(second, false, [&] { refusedRan = true; });
    EXPECT_FALSE(refusedRan);
    // The refused request is dropped whole: its completion does not run, and it is not handed on
    // to the controller already presented. The same object can then be presented from there.
    EXPECT_EQ(modal->presentedViewController(), nullptr);
    modal->presentViewController(second, false);
    EXPECT_EQ(modal->presentedViewController(), second.get());

    log.clear();
    bool dismissedDone = false;
    // Dismissing from the root removes both, and only the top one is seen leaving.
    root->dismissViewControllerAnimated(param.animated, [&] { dismissedDone = true; });
    if (param.animated) {
        EXPECT_FALSE(dismissedDone);
        AnimationClock::shared().advance(UIViewController::presentationDuration + 0.05);
    }
    EXPECT_TRUE(dismissedDone);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    EXPECT_EQ(modal->view()->window(), nullptr);
    EXPECT_EQ(second->view()->window(), nullptr);
    EXPECT_FALSE(root->view()->isHidden());
    // After full screen, root and child get willAppear as soon as the top one starts to leave, but
    // didAppear only when both modal controllers have gone. The middle one gets its pair in one
    // go, after the top one's didDisappear. After over full screen, root and child never left, so
    // they get no calls.
    expected = param.hidesBeneath
                   ? Log{"second.willDisappear", "root.willAppear",    "child.willAppear", "second.didDisappear",
                         "modal.willDisappear",  "modal.didDisappear", "root.didAppear",   "child.didAppear"}
                   : Log{"second.willDisappear", "second.didDisappear", "modal.willDisappear", "modal.didDisappear"};
    EXPECT_EQ(appearances(), expected);
}

// Both styles run with and without animation. The expected calls depend on the style alone;
// animation changes only when the completions come.
INSTANTIATE_TEST_SUITE_P(
    Styles, Presentation,
    ::testing::Values(PresentationCase{"FullScreen", UIModalPresentationFullScreen, false, true},
                      PresentationCase{"FullScreenAnimated", UIModalPresentationFullScreen, true, true},
                      PresentationCase{"OverFullScreen", UIModalPresentationOverFullScreen, false, false},
                      PresentationCase{"OverFullScreenAnimated", UIModalPresentationOverFullScreen, true, false}),
    testsupport::byName);

TEST_F(ViewControllers, CurrentContextCoversOnlyTheDefiningController)
{
    auto root = make("root");
    auto pane = make("pane");
    root->addChildViewController(pane);
    pane->view()->setFrame(CGRectMake(0, 100, 375, 400));
    root->view()->addSubview(pane->view());
    pane->didMoveToParentViewController(root.get());
    // This flag makes pane the presenter. Without it the presentation would go to the top of the
    // screen, as in the Presentation tests, where the child asks and root presents.
    pane->setDefinesPresentationContext(true);
    window->setRootViewController(root);
    log.clear();

    auto modal = make("modal");
    modal->setModalPresentationStyle(UIModalPresentationCurrentContext);
    pane->presentViewController(modal, false);
    EXPECT_EQ(modal->presentingViewController(), pane.get());
    // The modal view takes over pane's frame and pane's superview, so the rest of root's view
    // stays visible around it. That is why root gets no appearance calls below.
    EXPECT_TRUE(CGRectEqualToRect(modal->view()->frame(), CGRectMake(0, 100, 375, 400)));
    EXPECT_EQ(modal->view()->superview(), root->view().get());
    EXPECT_TRUE(pane->view()->isHidden());
    EXPECT_FALSE(root->view()->isHidden());
    EXPECT_EQ(appearances(), (Log{"pane.willDisappear", "modal.willAppear", "modal.didAppear", "pane.didDisappear"}));
    // Called on the presented controller, which presents nothing itself, so it is this controller
    // that goes. Pane is then shown again and counts as appeared.
    modal->dismissViewControllerAnimated(false);
    EXPECT_FALSE(pane->view()->isHidden());
    EXPECT_EQ(pane->appearance(), UIViewController::Appearance::Appeared);
}

TEST_F(ViewControllers, PresentingWithoutAWindowOrTwiceDoesNothing)
{
    auto loose = make("loose");
    auto modal = make("modal");
    // One flag serves all the refused calls of this test, so a completion run by any of them is
    // caught by the later checks too.
    bool called = false;
    loose->presentViewController(modal, false, [&] { called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(loose->presentedViewController(), nullptr);

    auto root = make("root");
    window->setRootViewController(root);
    // Animated, and the clock is not moved on before the next request, so that request arrives in
    // the middle of the transition.
    root->presentViewController(modal, true);
    // A second presentation while the first is still sliding in is refused, from the root or its child.
    auto other = make("other");
    root->presentViewController(other, false, [&] { called = true; });
    EXPECT_FALSE(called);
    AnimationClock::shared().advance(1);
    EXPECT_EQ(root->presentedViewController(), modal.get());
    // Dismissing when nothing is presented does nothing either.
    auto alone = make("alone");
    alone->dismissViewControllerAnimated(false, [&] { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(ViewControllers, PresenterLivesUntilTheDismissalsLastCallback)
{
    auto root = make("root");
    window->setRootViewController(root);
    auto host = make("host");
    host->setModalPresentationStyle(UIModalPresentationOverFullScreen);
    root->presentViewController(host, false);
    auto modal = make("modal");
    host->presentViewController(modal, false);
    // A weak pointer, so that the test can see when host is freed without keeping it alive.
    std::weak_ptr<UIViewController> watch = host;
    bool done = false;
    modal->dismissViewControllerAnimated(true, [&] { done = true; });
    host.reset(); // only the running dismissal holds it now besides the root's presentation
    // Takes away root's hold on host while the animated dismissal of modal is still under way, so
    // that host now depends on that dismissal alone.
    root->dismissViewControllerAnimated(false);
    AnimationClock::shared().advance(1);
    // The completion must have run and host must be gone afterwards. The local modal still exists
    // at this point, so a strong reference from it back to its presenter would keep host alive and
    // fail the second check.
    EXPECT_TRUE(done);
    EXPECT_TRUE(watch.expired());
}

// arrows is the set of directions the popover may choose from, and arrow the one it must end up
// with; they differ where any direction is allowed.
struct PopoverCase {
    const char* name;
    CGFloat windowHeight;
    CGRect source;
    unsigned arrows;
    CGSize wanted;
    CGRect expected;
    UIPopoverArrowDirection arrow;
};

class PopoverPlacement : public ::testing::TestWithParam<PopoverCase>
{
};

TEST_P(PopoverPlacement, FitsTheWindowAndNeverGoesNegative)
{
    const auto& param = GetParam();
    auto window = UIWindow::create(CGRectMake(0, 0, 320, param.windowHeight));
    // The source view fills the window from its origin, so the source rectangles in the table can
    // be read as window coordinates.
    auto source = UIView::create(CGRectMake(0, 0, 320, param.windowHeight));
    window->addSubview(source);
    // Declared before the popover that is built on it, so it is also destroyed after it.
    UIViewController content;
    content.setPreferredContentSize(param.wanted);
    UIPopoverPresentationController popover(content);
    popover.setSourceView(source.get());
    popover.setSourceRect(param.source);
    popover.setPermittedArrowDirections(param.arrows);
    const CGRect frame = popover.frameInWindow(window->bounds());
    EXPECT_TRUE(CGRectEqualToRect(frame, param.expected))
        << frame.origin.x << "," << frame.origin.y << " " << frame.size.width << "x" << frame.size.height;
    EXPECT_GE(frame.size.height, 0);
    EXPECT_EQ(popover.arrowDirection(), param.arrow);
}

// The frames follow from a gap of 13 to the source and a margin of 10 to the window's edge.
// AboveAButton: top at 500 - 13 - 116 = 371, left at 160 - 100 = 60. ClampedToTheRoomAbove: height
// 100 - 13 - 10 = 77. NoRoom: 5 - 13 - 10 is below zero, so height 0, with the top at 5 - 13 = -8.
// BelowWhenRoomier: centring gives left -70, moved to 10. RightOfASourceNearTheBottom: centring
// gives top 485, moved up to 568 - 10 - 100 = 458.
INSTANTIATE_TEST_SUITE_P(
    Windows, PopoverPlacement,
    ::testing::Values(
        // Above a button near the bottom: the popover sits over it, arrow down.
        PopoverCase{"AboveAButton",
                    568,
                    CGRectMake(140, 500, 40, 40),
                    UIPopoverArrowDirectionDown,
                    {200, 116},
                    CGRectMake(60, 371, 200, 116),
                    UIPopoverArrowDirectionDown},
        // Taller than the room above: clamped to what fits.
        PopoverCase{"ClampedToTheRoomAbove",
                    480,
                    CGRectMake(140, 100, 40, 40),
                    UIPopoverArrowDirectionDown,
                    {200, 300},
                    CGRectMake(60, 10, 200, 77),
                    UIPopoverArrowDirectionDown},
        // No room at all above the source: height 0, never negative.
        PopoverCase{"NoRoom",
                    480,
                    CGRectMake(140, 5, 40, 20),
                    UIPopoverArrowDirectionDown,
                    {200, 300},
                    CGRectMake(60, -8, 200, 0),
                    UIPopoverArrowDirectionDown},
        // Any direction: below when there is more room there.
        PopoverCase{"BelowWhenRoomier",
                    568,
                    CGRectMake(10, 60, 40, 30),
                    UIPopoverArrowDirectionAny,
                    {200, 116},
                    CGRectMake(10, 103, 200, 116),
                    UIPopoverArrowDirectionUp},
        // Only an arrow pointing right: the popover sits left of the source, centred on it vertically.
        PopoverCase{"LeftOfAButton",
                    568,
                    CGRectMake(280, 300, 30, 30),
                    UIPopoverArrowDirectionRight,
                    {200, 100},
                    CGRectMake(67, 265, 200, 100),
                    UIPopoverArrowDirectionRight},
        // Wider than the room on the left: clamped to it.
        PopoverCase{"ClampedToTheRoomLeft",
                    568,
                    CGRectMake(280, 300, 30, 30),
                    UIPopoverArrowDirectionRight,
                    {300, 100},
                    CGRectMake(10, 265, 257, 100),
                    UIPopoverArrowDirectionRight},
        // Only an arrow pointing left, near the bottom: right of the source, kept inside the window.
        PopoverCase{"RightOfASourceNearTheBottom",
                    568,
                    CGRectMake(10, 520, 30, 30),
                    UIPopoverArrowDirectionLeft,
                    {200, 100},
                    CGRectMake(53, 458, 200, 100),
                    UIPopoverArrowDirectionLeft}),
    testsupport::byName);

TEST(ViewControllerCalls, DelayedCallsRunOnceUnlessCancelledOrTheControllerIsGone)
{
    auto c = std::make_shared<UIViewController>();
    // cancelled counts two ways of cancelling, by request and all at once; it must stay 0 for
    // both.
    int ran = 0, cancelled = 0, orphaned = 0;
    c->performAfterDelay(0.01, [&] { ++ran; });
    const auto request = c->performAfterDelay(0.01, [&] { ++cancelled; });
    // Names one request, so the earlier call on the same controller must still run.
    c->cancelPreviousPerformRequests(request);
    auto gone = std::make_shared<UIViewController>();
    gone->performAfterDelay(0.01, [&] { ++orphaned; });
    // Destroys the controller before its delay is over; the pending call must neither keep it
    // alive nor run without it.
    gone.reset();
    auto all = std::make_shared<UIViewController>();
    all->performAfterDelay(0.01, [&] { ++cancelled; });
    all->cancelPreviousPerformRequests();
    int marker = 0;
    // Due later than the other calls, this one marks the moment when they would have run. Without
    // it, the zero counts below could just mean that the test looked too early.
    c->performAfterDelay(0.05, [&] { ++marker; });
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return marker == 1; }, 10));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(orphaned, 0);
}

TEST(ViewControllerCalls, TitleGoesToTheBarItems)
{
    UIViewController c;
    // Taken before the title is set, so the check shows that an item already handed out is
    // updated.
    auto tab = c.tabBarItem();
    c.setTitle("Songs");
    EXPECT_EQ(c.navigationItem().title(), "Songs");
    EXPECT_EQ(tab->title(), "Songs");
    int changes = 0;
    // Set after the title, so it counts only the change made by the new bar button.
    c.navigationItem().setChangeHandler([&] { ++changes; });
    c.navigationItem().setRightBarButtonItem(UIBarButtonItem::withSystemItem(UIBarButtonSystemItemAdd, {}));
    EXPECT_EQ(changes, 1);
    int taps = 0;
    auto item = UIBarButtonItem::withTitle("Edit", UIBarButtonItemStylePlain, [&](UIBarButtonItem&) { ++taps; });
    item->performAction();
    item->setEnabled(false);
    // A disabled item ignores its action, so the count stays at the one tap made before.
    item->performAction();
    EXPECT_EQ(taps, 1);
}

} // namespace
