// The navigation controller: appearance calls in order through pushes, pops, pops to the root and stack
// replacements, animated on the manual clock and not; the moving flags; popped screens alive until their last
// call; changes asked for during a slide run after it; modal presentations over the stack; the bar's contents
// after pushes and pops, taps on its back button and items; the bar hidden and shown; a push probed in renders.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;
using NavigationLog = std::vector<std::string>;

// Writes each appearance call as "<name>.<call>", with "+moving" when the matching moving flag is set.
class Screen : public UIViewController
{
public:
    Screen(std::string name, NavigationLog& log) : name(std::move(name)), log(log) { setTitle(this->name); }
    void viewWillAppear(bool) override
    {
        log.push_back(name + ".willAppear" + (isMovingToParentViewController() ? "+moving" : ""));
    }
    void viewDidAppear(bool) override
    {
        log.push_back(name + ".didAppear" + (isMovingToParentViewController() ? "+moving" : ""));
    }
    void viewWillDisappear(bool) override
    {
        log.push_back(name + ".willDisappear" + (isMovingFromParentViewController() ? "+moving" : ""));
    }
    void viewDidDisappear(bool) override
    {
        log.push_back(name + ".didDisappear" + (isMovingFromParentViewController() ? "+moving" : ""));
    }
    std::string name;
    NavigationLog& log;
};

class Recorder : public UINavigationControllerDelegate
{
public:
    explicit Recorder(NavigationLog& log) : log(log) {}
    void willShowViewController(UINavigationController&, UIViewController& c, bool) override
    {
        log.push_back("delegate.willShow." + c.title());
    }
    void didShowViewController(UINavigationController&, UIViewController& c, bool) override
    {
        log.push_back("delegate.didShow." + c.title());
    }
    NavigationLog& log;
};

class NavigationControllers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 100.0);
        UIView::setAnimationsEnabled(true);
        window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    }
    void TearDown() override
    {
        window.reset();
        AnimationClock::shared().setManual(false);
    }
    std::shared_ptr<Screen> make(const std::string& name) { return std::make_shared<Screen>(name, log); }
    // A navigation controller with `root`, shown in the window.
    std::shared_ptr<UINavigationController> show(const std::shared_ptr<UIViewController>& root)
    {
        auto nav = UINavigationController::initWithRootViewController(root);
        window->setRootViewController(nav);
        log.clear();
        return nav;
    }
    static void settle() { AnimationClock::shared().advance(UINavigationController::transitionDuration + 0.05); }
    void tap(CGPoint point)
    {
        window->sendTouchBegan(point, now);
        window->sendTouchEnded(point, now + 0.05);
        now += 1;
    }
    static CGPoint centre(const UIView& v)
    {
        const CGRect r = v.convertRectToView(v.bounds(), nullptr);
        return {CGRectGetMidX(r), CGRectGetMidY(r)};
    }
    std::shared_ptr<UIWindow> window;
    NavigationLog log;
    double now = 10;
};

TEST_F(NavigationControllers, TheRootAppearsWithTheStackAndFillsTheViewBelowTheBar)
{
    auto root = make("root");
    auto nav = UINavigationController::initWithRootViewController(root);
    EXPECT_EQ(root->navigationController(), nav.get());
    EXPECT_FALSE(root->isViewLoaded()); // the stack loads views only when its own is loaded
    window->setRootViewController(nav);
    EXPECT_EQ(log, (NavigationLog{"root.willAppear", "root.didAppear"}));
    EXPECT_EQ(nav->topViewController(), root.get());
    EXPECT_EQ(nav->visibleViewController(), root.get());
    root->setEdgesForExtendedLayout(UIRectEdgeNone);
    EXPECT_TRUE(CGRectEqualToRect(nav->contentFrame(root.get()), CGRectMake(0, 44, 375, 623)));
    EXPECT_TRUE(CGRectEqualToRect(nav->navigationBar()->frame(), CGRectMake(0, 0, 375, 44)));
    // A translucent bar lets a screen that extends its top edge run beneath it; an opaque one does not.
    root->setEdgesForExtendedLayout(UIRectEdgeAll);
    EXPECT_TRUE(CGRectEqualToRect(nav->contentFrame(root.get()), CGRectMake(0, 0, 375, 667)));
    nav->navigationBar()->setTranslucent(false);
    EXPECT_TRUE(CGRectEqualToRect(nav->contentFrame(root.get()), CGRectMake(0, 44, 375, 623)));
}

struct StackCase {
    const char* name;
    bool animated;
};

class StackChanges : public NavigationControllers, public ::testing::WithParamInterface<StackCase>
{
protected:
    // Runs a change and, when animated, checks that nothing ends before the slide does.
    void run(const std::function<void()>& change, const NavigationLog& untilSettled)
    {
        change();
        if (GetParam().animated) {
            EXPECT_EQ(log, untilSettled);
            AnimationClock::shared().advance(UINavigationController::transitionDuration / 2);
            EXPECT_EQ(log, untilSettled);
            settle();
        }
    }
};

TEST_P(StackChanges, PushAndPopCallTheAppearanceMethodsInOrderOnceEach)
{
    const bool animated = GetParam().animated;
    auto root = make("root");
    auto nav = show(root);
    Recorder delegate(log);
    nav->setDelegate(&delegate);
    auto second = make("second");

    run([&] { nav->pushViewController(second, animated); },
        {"root.willDisappear", "second.willAppear+moving", "delegate.willShow.second"});
    EXPECT_EQ(log, (NavigationLog{"root.willDisappear", "second.willAppear+moving", "delegate.willShow.second",
                                  "root.didDisappear", "second.didAppear+moving", "delegate.didShow.second"}));
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(second->parentViewController(), nav.get());
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_EQ(second->view()->superview(), nav->view().get());
    EXPECT_TRUE(CGRectEqualToRect(second->view()->frame(), nav->contentFrame(second.get())));
    EXPECT_FALSE(second->isMovingToParentViewController());

    // The popped screen lives until its last call, then is let go.
    log.clear();
    std::weak_ptr<Screen> watch = second;
    std::shared_ptr<UIViewController> popped;
    run(
        [&] {
            popped = nav->popViewControllerAnimated(animated);
            EXPECT_EQ(popped.get(), second.get());
            second.reset();
            popped.reset();
        },
        {"second.willDisappear+moving", "root.willAppear", "delegate.willShow.root"});
    EXPECT_EQ(log, (NavigationLog{"second.willDisappear+moving", "root.willAppear", "delegate.willShow.root",
                                  "second.didDisappear+moving", "root.didAppear", "delegate.didShow.root"}));
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(root->view()->superview(), nav->view().get());
    // The last screen is never popped.
    EXPECT_EQ(nav->popViewControllerAnimated(animated), nullptr);
}

TEST_P(StackChanges, PopToRootAndReplacingTheStackTellOnlyTheTopScreens)
{
    const bool animated = GetParam().animated;
    auto root = make("root");
    auto nav = show(root);
    auto a = make("a"), b = make("b"), c = make("c");
    nav->setViewControllers({root, a, b}, false);
    EXPECT_EQ(log,
              (NavigationLog{"root.willDisappear", "b.willAppear+moving", "root.didDisappear", "b.didAppear+moving"}));
    EXPECT_EQ(a->parentViewController(), nav.get());
    EXPECT_FALSE(a->isViewLoaded()); // a screen in the middle is never shown

    log.clear();
    std::vector<std::shared_ptr<UIViewController>> popped;
    run([&] { popped = nav->popToRootViewControllerAnimated(animated); },
        {"b.willDisappear+moving", "root.willAppear"});
    EXPECT_EQ(log,
              (NavigationLog{"b.willDisappear+moving", "root.willAppear", "b.didDisappear+moving", "root.didAppear"}));
    ASSERT_EQ(popped.size(), 2u);
    EXPECT_EQ(popped[0].get(), a.get());
    EXPECT_EQ(popped[1].get(), b.get());
    EXPECT_EQ(a->parentViewController(), nullptr);
    EXPECT_EQ(b->parentViewController(), nullptr);

    // A new top that was not in the stack comes in as a push; repeats and nulls are dropped.
    log.clear();
    run(
        [&] {
            nav->setViewControllers({root, c, nullptr, c}, animated);
        },
        {"root.willDisappear", "c.willAppear+moving"});
    EXPECT_EQ(log,
              (NavigationLog{"root.willDisappear", "c.willAppear+moving", "root.didDisappear", "c.didAppear+moving"}));
    EXPECT_EQ(nav->viewControllers().size(), 2u);

    // Going back to a screen already in the stack is a pop; one taken out of the middle only leaves.
    nav->pushViewController(a, false);
    log.clear();
    run([&] { nav->popToViewController(root.get(), animated); }, {"a.willDisappear+moving", "root.willAppear"});
    EXPECT_EQ(log,
              (NavigationLog{"a.willDisappear+moving", "root.willAppear", "a.didDisappear+moving", "root.didAppear"}));
    EXPECT_TRUE(nav->popToViewController(root.get(), animated).empty()); // already on top
    EXPECT_TRUE(nav->popToViewController(b.get(), animated).empty());    // not in the stack
}

INSTANTIATE_TEST_SUITE_P(Modes, StackChanges,
                         ::testing::Values(StackCase{"NotAnimated", false}, StackCase{"Animated", true}),
                         testsupport::byName);

TEST_F(NavigationControllers, ChangesDuringASlideRunAfterItInOrder)
{
    auto root = make("root");
    auto nav = show(root);
    auto a = make("a"), b = make("b");
    nav->pushViewController(a, true);
    EXPECT_TRUE(nav->isTransitioning());
    nav->pushViewController(b, true);                         // waits
    EXPECT_EQ(nav->popViewControllerAnimated(true), nullptr); // waits too
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    settle();
    EXPECT_EQ(nav->topViewController(), b.get());
    settle();
    settle();
    EXPECT_FALSE(nav->isTransitioning());
    EXPECT_EQ(nav->topViewController(), a.get());
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(b->parentViewController(), nullptr);
    // Each screen was told in pairs: no call twice in a row, and every will has its did.
    for (const auto* name : {"root", "a", "b"}) {
        std::string last;
        int appearing = 0, disappearing = 0;
        for (const auto& entry : log) {
            if (entry.rfind(std::string(name) + ".", 0) != 0)
                continue;
            const std::string call = entry.substr(entry.find('.') + 1, entry.find('+') - entry.find('.') - 1);
            EXPECT_NE(call, last) << name;
            last = call;
            appearing += call == "willAppear" ? 1 : call == "didAppear" ? -1 : 0;
            disappearing += call == "willDisappear" ? 1 : call == "didDisappear" ? -1 : 0;
        }
        EXPECT_EQ(appearing, 0) << name;
        EXPECT_EQ(disappearing, 0) << name;
    }
    EXPECT_EQ(a->appearance(), UIViewController::Appearance::Appeared);
    EXPECT_EQ(b->appearance(), UIViewController::Appearance::Disappeared);
    EXPECT_EQ(root->appearance(), UIViewController::Appearance::Disappeared);
}

TEST_F(NavigationControllers, RefusesScreensItCannotTake)
{
    auto root = make("root");
    auto nav = show(root);
    nav->pushViewController(nullptr, false);
    nav->pushViewController(root, false); // already in the stack
    auto other = UINavigationController::initWithRootViewController(make("elsewhere"));
    nav->pushViewController(other->viewControllers().front(), false); // belongs to another stack
    nav->setViewControllers({}, false);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->topViewController(), root.get());
    EXPECT_TRUE(log.empty());
}

// A screen that pushes the next one while it is about to appear with the stack (as the first screen does
// when it resumes the last song at launch).
class PushingScreen : public Screen
{
public:
    using Screen::Screen;
    void viewWillAppear(bool animated) override
    {
        Screen::viewWillAppear(animated);
        if (next)
            navigationController()->pushViewController(std::exchange(next, nullptr), false);
    }
    std::shared_ptr<UIViewController> next;
};

TEST_F(NavigationControllers, APushWhileTheStackAppearsLeavesTheNewTopAppeared)
{
    auto root = std::make_shared<PushingScreen>("root", log);
    auto player = make("player");
    root->next = player;
    auto nav = UINavigationController::initWithRootViewController(root);
    window->setRootViewController(nav);
    EXPECT_EQ(log, (NavigationLog{"root.willAppear", "root.willDisappear", "player.willAppear+moving",
                                  "root.didDisappear", "player.didAppear"}));
    EXPECT_EQ(nav->topViewController(), player.get());
    EXPECT_EQ(player->appearance(), UIViewController::Appearance::Appeared);
    EXPECT_EQ(root->appearance(), UIViewController::Appearance::Disappeared);
    EXPECT_EQ(player->view()->window(), window.get());
    EXPECT_EQ(root->view()->window(), nullptr);
}

// The root screen's children (its browsers) follow it: covered at once, they never began to appear, and they
// appear with it when the pushed screen goes.
TEST_F(NavigationControllers, AScreenCoveredWhileAppearingLeavesItsChildrenOutUntilItAppears)
{
    auto root = std::make_shared<PushingScreen>("root", log);
    auto child = make("child");
    root->addChildViewController(child);
    root->view()->addSubview(child->view());
    child->didMoveToParentViewController(root.get());
    root->next = make("player");
    auto nav = UINavigationController::initWithRootViewController(root);
    window->setRootViewController(nav);
    EXPECT_EQ(log, (NavigationLog{"root.willAppear", "root.willDisappear", "player.willAppear+moving",
                                  "root.didDisappear", "player.didAppear"}));
    EXPECT_EQ(child->appearance(), UIViewController::Appearance::Disappeared);
    log.clear();
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(log, (NavigationLog{"player.willDisappear+moving", "root.willAppear", "child.willAppear",
                                  "player.didDisappear+moving", "root.didAppear", "child.didAppear"}));
    EXPECT_EQ(child->appearance(), UIViewController::Appearance::Appeared);
}

TEST_F(NavigationControllers, AModalPresentationOverTheStackHidesAndShowsTheTopScreen)
{
    auto root = make("root");
    auto nav = show(root);
    auto second = make("second");
    nav->pushViewController(second, false);
    log.clear();
    auto modal = make("modal");
    second->presentViewController(modal, true);
    AnimationClock::shared().advance(UIViewController::presentationDuration + 0.05);
    EXPECT_EQ(modal->presentingViewController(), nav.get());
    EXPECT_EQ(nav->visibleViewController(), modal.get());
    EXPECT_EQ(log,
              (NavigationLog{"second.willDisappear", "modal.willAppear", "modal.didAppear", "second.didDisappear"}));
    log.clear();
    modal->dismissViewControllerAnimated(true);
    AnimationClock::shared().advance(UIViewController::presentationDuration + 0.05);
    EXPECT_EQ(log,
              (NavigationLog{"modal.willDisappear", "second.willAppear", "modal.didDisappear", "second.didAppear"}));
    EXPECT_EQ(nav->visibleViewController(), second.get());
}

TEST_F(NavigationControllers, AStackNotOnScreenChangesWithoutTellingItsScreens)
{
    auto root = make("root");
    auto nav = UINavigationController::initWithRootViewController(root);
    nav->pushViewController(make("a"), true);
    EXPECT_FALSE(nav->isTransitioning());
    nav->view(); // loaded but in no window
    nav->pushViewController(make("b"), true);
    EXPECT_FALSE(nav->isTransitioning()); // nobody would see a slide
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    EXPECT_EQ(nav->topViewController()->view()->superview(), nav->view().get());
    EXPECT_TRUE(log.empty());
}

// The bar ------------------------------------------------------------------------------------------------------

TEST_F(NavigationControllers, TheBarShowsTheTopTitleAndABackButtonNamingTheScreenBeneath)
{
    auto root = make("Library");
    auto nav = show(root);
    auto* bar = nav->navigationBar();
    EXPECT_EQ(bar->shownTitle(), "Library");
    EXPECT_EQ(bar->backButtonView(), nullptr);

    auto second = make("Albums");
    nav->pushViewController(second, false);
    EXPECT_EQ(bar->shownTitle(), "Albums");
    ASSERT_NE(bar->backButtonView(), nullptr);
    EXPECT_EQ(bar->backButtonView()->item()->title(), "Library");

    // The screen beneath names its back item: that title wins; an empty one shows only the chevron.
    root->navigationItem().setBackBarButtonItem(UIBarButtonItem::withTitle("Back", UIBarButtonItemStylePlain, {}));
    EXPECT_EQ(bar->backButtonView()->item()->title(), "Back");
    root->navigationItem().setBackBarButtonItem(UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, {}));
    EXPECT_EQ(bar->backButtonView()->item()->title(), "");
    EXPECT_EQ(bar->backButtonView()->frame().size.width, UIBarButtonItemView::chevronWidth);

    // Titles changed while shown appear at once; the back button stays the same view (a touch may be on it).
    auto* backView = bar->backButtonView();
    second->setTitle("All Albums");
    EXPECT_EQ(bar->shownTitle(), "All Albums");
    EXPECT_EQ(bar->backButtonView(), backView);
    root->navigationItem().backBarButtonItem()->setTitle("Library");
    EXPECT_EQ(bar->backButtonView(), backView);
    EXPECT_GT(backView->frame().size.width, UIBarButtonItemView::chevronWidth + 20);
    root->navigationItem().backBarButtonItem()->setTitle("");
    EXPECT_EQ(backView->frame().size.width, UIBarButtonItemView::chevronWidth);

    // The top screen's own left item takes the back button's place; hiding the back button removes it.
    auto cancel = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemCancel, {});
    second->navigationItem().setLeftBarButtonItem(cancel);
    EXPECT_EQ(bar->backButtonView(), nullptr);
    EXPECT_NE(bar->viewForItem(cancel.get()), nullptr);
    second->navigationItem().setLeftBarButtonItem(nullptr);
    EXPECT_NE(bar->backButtonView(), nullptr);
    second->navigationItem().setHidesBackButton(true);
    EXPECT_EQ(bar->backButtonView(), nullptr);

    // After the pop the bar is as it was.
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(bar->shownTitle(), "Library");
    EXPECT_EQ(bar->backButtonView(), nullptr);
}

TEST_F(NavigationControllers, ItemsSitAtTheEdgesOutermostFirstAndTheTitleStaysCentred)
{
    auto root = make("Title");
    auto nav = show(root);
    auto* bar = nav->navigationBar();
    auto settings = UIBarButtonItem::withTitle("Settings", UIBarButtonItemStylePlain, {});
    auto add = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemAdd, {});
    auto play = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemPlay, {});
    auto search = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemSearch, {});
    auto custom = UIView::create(CGRectMake(0, 0, 60, 30));
    root->navigationItem().setLeftBarButtonItems({add, settings});
    root->navigationItem().setRightBarButtonItems({play, search, UIBarButtonItem::withCustomView(custom)});
    const CGRect addFrame = bar->viewForItem(add.get())->frame();
    const CGRect settingsFrame = bar->viewForItem(settings.get())->frame();
    const CGRect playFrame = bar->viewForItem(play.get())->frame();
    const CGRect searchFrame = bar->viewForItem(search.get())->frame();
    EXPECT_EQ(addFrame.origin.x, UINavigationBar::edgeMargin);
    EXPECT_GT(settingsFrame.origin.x, CGRectGetMaxX(addFrame));
    EXPECT_EQ(CGRectGetMaxX(playFrame), 375 - UINavigationBar::edgeMargin);
    EXPECT_LT(CGRectGetMaxX(searchFrame), playFrame.origin.x);
    EXPECT_EQ(custom->superview(), bar);
    EXPECT_LT(CGRectGetMaxX(custom->frame()), searchFrame.origin.x);
    EXPECT_EQ(custom->frame().size.height, 30);
    EXPECT_EQ(add->shownView().get(), bar->viewForItem(add.get()));
    const CGRect titleFrame = bar->titleLabel()->frame();
    EXPECT_NEAR(CGRectGetMidX(titleFrame), 187.5, 1);
    EXPECT_GT(titleFrame.size.width, 0);

    // A title view takes the title's place.
    auto titleView = UIView::create(CGRectMake(0, 0, 100, 30));
    root->navigationItem().setTitleView(titleView);
    EXPECT_EQ(bar->shownTitle(), "");
    EXPECT_EQ(titleView->superview(), bar);
    // Too wide to be centred between these items: moved into the room between them.
    EXPECT_GE(titleView->frame().origin.x, CGRectGetMaxX(settingsFrame));
    EXPECT_LE(CGRectGetMaxX(titleView->frame()), custom->frame().origin.x);
    EXPECT_GT(std::abs(CGRectGetMidX(titleView->frame()) - 187.5), 5);
    // Narrow enough: centred on the bar.
    titleView->setFrame(CGRectMake(0, 0, 60, 30));
    root->navigationItem().setTitleView(titleView);
    EXPECT_NEAR(CGRectGetMidX(titleView->frame()), 187.5, 1);
}

TEST_F(NavigationControllers, TappingBackPopsAndTappingAnItemCallsItsActionUnlessDisabled)
{
    auto root = make("root");
    auto nav = show(root);
    auto second = make("second");
    int taps = 0;
    auto item = UIBarButtonItem::withTitle("Edit", UIBarButtonItemStylePlain, [&](UIBarButtonItem&) { ++taps; });
    second->navigationItem().setRightBarButtonItem(item);
    nav->pushViewController(second, false);

    auto* itemView = nav->navigationBar()->viewForItem(item.get());
    ASSERT_NE(itemView, nullptr);
    tap(centre(*itemView));
    EXPECT_EQ(taps, 1);
    item->setEnabled(false);
    EXPECT_FALSE(static_cast<UIBarButtonItemView*>(itemView)->isEnabled());
    tap(centre(*itemView));
    EXPECT_EQ(taps, 1);

    tap(centre(*nav->navigationBar()->backButtonView()));
    settle();
    EXPECT_EQ(nav->topViewController(), root.get());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(NavigationControllers, HidingTheBarGivesTheScreenTheWholeView)
{
    auto root = make("root");
    root->setEdgesForExtendedLayout(UIRectEdgeNone);
    auto nav = show(root);
    nav->setNavigationBarHidden(true, false);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_TRUE(CGRectEqualToRect(root->view()->frame(), CGRectMake(0, 0, 375, 667)));

    nav->setNavigationBarHidden(false, true);
    EXPECT_FALSE(nav->navigationBar()->isHidden());
    AnimationClock::shared().advance(UINavigationController::hideShowBarDuration + 0.05);
    EXPECT_TRUE(CGRectEqualToRect(root->view()->frame(), CGRectMake(0, 44, 375, 623)));
    EXPECT_TRUE(CGRectEqualToRect(nav->navigationBar()->frame(), CGRectMake(0, 0, 375, 44)));

    nav->setNavigationBarHidden(true, true);
    AnimationClock::shared().advance(UINavigationController::hideShowBarDuration + 0.05);
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_TRUE(CGRectEqualToRect(root->view()->frame(), CGRectMake(0, 0, 375, 667)));

    // Set before the view exists, the bar starts hidden.
    auto hidden = UINavigationController::initWithRootViewController(make("settings"));
    hidden->setNavigationBarHidden(true, false);
    window->setRootViewController(hidden);
    EXPECT_TRUE(hidden->navigationBar()->isHidden());
    EXPECT_TRUE(CGRectEqualToRect(hidden->topViewController()->view()->frame(), CGRectMake(0, 0, 375, 667)));
}

// A list screen: the bar shows only while the stack holds at least two screens, animated as the appearance is.
class ListScreen : public Screen
{
public:
    using Screen::Screen;
    void viewWillAppear(bool animated) override
    {
        Screen::viewWillAppear(animated);
        auto* nav = navigationController();
        nav->setNavigationBarHidden(nav->viewControllers().size() < 2, animated);
    }
};

TEST_F(NavigationControllers, ListScreensShowTheBarOnlyAboveTheirRoot)
{
    auto root = std::make_shared<ListScreen>("root", log);
    root->setEdgesForExtendedLayout(UIRectEdgeNone);
    auto nav = show(root);
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(CGRectEqualToRect(root->view()->frame(), CGRectMake(0, 0, 375, 667)));

    auto albums = std::make_shared<ListScreen>("albums", log);
    albums->setEdgesForExtendedLayout(UIRectEdgeNone);
    nav->pushViewController(albums, true);
    settle();
    EXPECT_FALSE(nav->isNavigationBarHidden());
    EXPECT_FALSE(nav->navigationBar()->isHidden());
    EXPECT_TRUE(CGRectEqualToRect(nav->navigationBar()->frame(), CGRectMake(0, 0, 375, 44)));
    EXPECT_TRUE(CGRectEqualToRect(albums->view()->frame(), CGRectMake(0, 44, 375, 623)));
    EXPECT_EQ(nav->navigationBar()->backButtonView()->item()->title(), "root");

    nav->popViewControllerAnimated(true);
    settle();
    EXPECT_TRUE(nav->isNavigationBarHidden());
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_TRUE(CGRectEqualToRect(root->view()->frame(), CGRectMake(0, 0, 375, 667)));
}

// Renders --------------------------------------------------------------------------------------------------------

class Coloured : public UIViewController
{
public:
    explicit Coloured(UIColor colour) : colour(colour) { setEdgesForExtendedLayout(UIRectEdgeNone); }
    void viewDidLoad() override { view()->setBackgroundColor(colour); }
    UIColor colour;
};

bool nearPoint(juce::Colour c, UIColor expected)
{
    const auto e = expected.toJuce();
    return std::abs(c.getRed() - e.getRed()) <= 3 && std::abs(c.getGreen() - e.getGreen()) <= 3 &&
           std::abs(c.getBlue() - e.getBlue()) <= 3;
}

TEST_F(NavigationControllers, APushSlidesTheNewScreenInFromTheRight)
{
    const UIColor barColour = UIColor::colorWithRed(32.0 / 255, 34.0 / 255, 37.0 / 255, 1);
    const UIColor red = UIColor::colorWithRed(0.9, 0.1, 0.1, 1), blue = UIColor::colorWithRed(0.1, 0.2, 0.9, 1);
    auto nav = show(std::make_shared<Coloured>(red));
    nav->navigationBar()->setBarTintColor(barColour);
    nav->navigationBar()->setTranslucent(false);
    nav->navigationBar()->setTintColor(UIColor::whiteColor());
    nav->navigationBar()->setTitleTextAttributes(TextAttributes{nullptr, UIColor::whiteColor()});

    const double scale = 2;
    auto image = ViewSnapshot::render(*nav->view(), scale);
    EXPECT_TRUE(nearPoint(ViewSnapshot::pixelAt(image, scale, {20, 20}), barColour));
    EXPECT_TRUE(nearPoint(ViewSnapshot::pixelAt(image, scale, {300, 400}), red));

    nav->pushViewController(std::make_shared<Coloured>(blue), true);
    AnimationClock::shared().advance(UINavigationController::transitionDuration / 2);
    image = ViewSnapshot::render(*nav->view(), scale);
    // Halfway: the old screen still shows on the left, the new one covers the right.
    EXPECT_TRUE(nearPoint(ViewSnapshot::pixelAt(image, scale, {30, 400}), red));
    EXPECT_TRUE(nearPoint(ViewSnapshot::pixelAt(image, scale, {360, 400}), blue));
    settle();
    image = ViewSnapshot::render(*nav->view(), scale);
    EXPECT_TRUE(nearPoint(ViewSnapshot::pixelAt(image, scale, {30, 400}), blue));
    EXPECT_TRUE(nearPoint(ViewSnapshot::pixelAt(image, scale, {360, 400}), blue));
    // The back chevron is drawn in the tint colour on the bar: some pixel of its stroke is white.
    const CGRect chevron = nav->navigationBar()->backButtonView()->frame();
    bool white = false;
    for (double x = chevron.origin.x; x < chevron.origin.x + UIBarButtonItemView::chevronWidth; x += 0.5)
        white = white || nearPoint(ViewSnapshot::pixelAt(image, scale, {x, 22}), UIColor::whiteColor());
    EXPECT_TRUE(white);
    // The hairline along the bar's bottom is darker than the bar.
    const auto line = ViewSnapshot::pixelAt(image, scale, {200, 43.9});
    EXPECT_LT(line.getBrightness(), barColour.toJuce().getBrightness());
}

// The back image the first screen makes for the whole application: a grey chevron stroked in a 36-point square,
// stretched around a one-point border.
std::shared_ptr<UIImage> backButtonImage(double scale = 2)
{
    const CGSize size{36, 36};
    UIGraphicsBeginImageContextWithOptions(size, false, scale);
    auto* c = UIGraphicsGetCurrentContext();
    const CGRect r = CGRectInset(CGRectMake(0, 0, 36, 36), 13, 8);
    c->setStrokeColor(UIColor::colorWithWhite(161.0 / 255, 1));
    c->setLineWidth(3);
    c->beginPath();
    c->moveToPoint(CGRectGetMaxX(r), CGRectGetMinY(r));
    c->addLineToPoint(CGRectGetMinX(r), CGRectGetMidY(r));
    c->addLineToPoint(CGRectGetMaxX(r), CGRectGetMaxY(r));
    c->strokePath();
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image->resizableImageWithCapInsets(UIEdgeInsets{1, 1, 1, 1});
}

TEST_F(NavigationControllers, TheApplicationsBackImageReplacesTheDrawnChevron)
{
    UIBarButtonItem::appearance().setBackButtonBackgroundImage(backButtonImage(), UIBarItemStateNormal);
    UIBarButtonItem::appearance().setBackButtonBackgroundImage(backButtonImage(), UIBarItemStateHighlighted);
    const UIColor barColour = UIColor::colorWithRed(32.0 / 255, 34.0 / 255, 37.0 / 255, 1);
    auto root = std::make_shared<Coloured>(UIColor::blackColor());
    root->navigationItem().setBackBarButtonItem(UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, {}));
    auto nav = show(root);
    nav->navigationBar()->setBarTintColor(barColour);
    nav->navigationBar()->setTranslucent(false);
    nav->navigationBar()->setTintColor(UIColor::redColor());
    nav->pushViewController(std::make_shared<Coloured>(UIColor::blackColor()), false);

    auto* back = nav->navigationBar()->backButtonView();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->frame().size.width, 36); // the image's own width for an empty title
    const double scale = 2;
    const auto image = ViewSnapshot::render(*nav->view(), scale);
    const CGRect f = back->frame();
    bool grey = false, red = false;
    for (double x = f.origin.x; x < CGRectGetMaxX(f); x += 0.5)
        for (double y = f.origin.y + 4; y < CGRectGetMaxY(f) - 4; y += 0.5) {
            const auto c = ViewSnapshot::pixelAt(image, scale, {x, y});
            grey = grey || nearPoint(c, UIColor::colorWithWhite(161.0 / 255, 1));
            red = red || (c.getRed() > 200 && c.getGreen() < 60);
        }
    EXPECT_TRUE(grey);
    EXPECT_FALSE(red); // no second chevron in the tint colour
    UIBarButtonItem::appearance().setBackButtonBackgroundImage(nullptr, UIBarItemStateNormal);
    UIBarButtonItem::appearance().setBackButtonBackgroundImage(nullptr, UIBarItemStateHighlighted);
    EXPECT_EQ(UIBarButtonItem::appearance().backButtonBackgroundImage(UIBarItemStateHighlighted), nullptr);
}

class BackImageScales : public NavigationControllers, public ::testing::WithParamInterface<double>
{
};

// The 36-point back image is shorter than the 44-point bar: it is drawn once at its own height, not repeated down
// the bar, whose bottom rows would then show a cut copy of the chevron's top under it.
TEST_P(BackImageScales, TheBackImageIsNotRepeatedBelowItsOwnHeight)
{
    const double scale = GetParam();
    const auto image = backButtonImage(scale);
    UIBarButtonItem::appearance().setBackButtonBackgroundImage(image, UIBarItemStateNormal);
    const UIColor barColour = UIColor::colorWithRed(32.0 / 255, 34.0 / 255, 37.0 / 255, 1);
    auto root = std::make_shared<Coloured>(UIColor::blackColor());
    root->navigationItem().setBackBarButtonItem(UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, {}));
    auto nav = show(root);
    nav->navigationBar()->setBarTintColor(barColour);
    nav->navigationBar()->setTranslucent(false);
    nav->pushViewController(std::make_shared<Coloured>(UIColor::blackColor()), false);
    const CGRect f = nav->navigationBar()->backButtonView()->frame();
    ASSERT_EQ(f.size.height, UINavigationBar::height);
    const auto render = ViewSnapshot::render(*nav->view(), scale);
    UIBarButtonItem::appearance().setBackButtonBackgroundImage(nullptr, UIBarItemStateNormal);

    // The chevron shows where the image puts it; below the image the button's pixels are the bar's own, row by
    // row (the hairline included) as at the bar's empty right end.
    const auto grey = UIColor::colorWithWhite(161.0 / 255, 1);
    EXPECT_TRUE(nearPoint(ViewSnapshot::pixelAt(render, scale, {f.origin.x + 14.5, f.origin.y + 18}), grey));
    const double below = f.origin.y + image->size().height;
    int differing = 0;
    for (int py = (int)std::lround(below * scale); py < (int)std::lround(CGRectGetMaxY(f) * scale); ++py)
        for (int px = (int)std::lround(f.origin.x * scale); px < (int)std::lround(CGRectGetMaxX(f) * scale); ++px)
            differing += render.getPixelAt(px, py) != render.getPixelAt(render.getWidth() - 2, py) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels below the back image at scale " << scale;
}

INSTANTIATE_TEST_SUITE_P(Scales, BackImageScales, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return "scale" + std::to_string((int)info.param);
                         });

TEST_F(NavigationControllers, TheBarDrawsItsBackgroundImageAndItsTitleInItsFont)
{
    auto nav = show(std::make_shared<Coloured>(UIColor::blackColor()));
    nav->topViewController()->setTitle("Settings");
    UIGraphicsBeginImageContextWithOptions({4, 4}, true, 1);
    UIGraphicsGetCurrentContext()->setFillColor(UIColor::colorWithRed(0, 0.5, 0, 1));
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, 4, 4));
    auto green = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    nav->navigationBar()->setBackgroundImage(green);
    nav->navigationBar()->setTitleTextAttributes(
        TextAttributes{UIFont::boldSystemFontOfSize(14), UIColor::colorWithRed(1, 1, 0, 1)});
    EXPECT_EQ(nav->navigationBar()->titleLabel()->font()->pointSize(), 14);

    const double scale = 2;
    const auto image = ViewSnapshot::render(*nav->view(), scale);
    EXPECT_TRUE(nearPoint(ViewSnapshot::pixelAt(image, scale, {10, 10}), UIColor::colorWithRed(0, 0.5, 0, 1)));
    // Some pixel of the title is yellow.
    const CGRect t = nav->navigationBar()->titleLabel()->frame();
    bool yellow = false;
    for (double x = t.origin.x; x < CGRectGetMaxX(t); x += 0.5)
        yellow = yellow || nearPoint(ViewSnapshot::pixelAt(image, scale, {x, CGRectGetMidY(t)}),
                                     UIColor::colorWithRed(1, 1, 0, 1));
    EXPECT_TRUE(yellow);
}

} // namespace

namespace
{

struct ItemCase {
    const char* name;
    std::function<std::shared_ptr<UIBarButtonItem>()> make;
    bool enabled;
};

class BarItemDrawing : public NavigationControllers, public ::testing::WithParamInterface<ItemCase>
{
};

// Counts the pixels of a colour inside an item's frame in a render of the bar.
int pixelsOf(const juce::Image& image, double scale, const CGRect& frame, UIColor colour)
{
    int count = 0;
    for (double x = frame.origin.x; x < CGRectGetMaxX(frame); x += 0.5)
        for (double y = frame.origin.y; y < CGRectGetMaxY(frame); y += 0.5)
            count += nearPoint(ViewSnapshot::pixelAt(image, scale, {x, y}), colour) ? 1 : 0;
    return count;
}

TEST_P(BarItemDrawing, ItemsDrawInTheTintAndGreyWhenDisabled)
{
    const UIColor tint = UIColor::colorWithRed(1, 0.5, 0, 1);
    auto screen = std::make_shared<Coloured>(UIColor::blackColor());
    auto item = GetParam().make();
    item->setEnabled(GetParam().enabled);
    screen->navigationItem().setRightBarButtonItem(item);
    auto nav = show(screen);
    nav->navigationBar()->setBarTintColor(UIColor::blackColor());
    nav->navigationBar()->setTranslucent(false);
    nav->navigationBar()->setTintColor(tint);
    const double scale = 2;
    const auto image = ViewSnapshot::render(*nav->view(), scale);
    const CGRect frame = nav->navigationBar()->viewForItem(item.get())->frame();
    const int tinted = pixelsOf(image, scale, frame, tint);
    const int grey = pixelsOf(image, scale, frame, UIColor::colorWithWhite(0.6, 1));
    if (GetParam().enabled) {
        EXPECT_GT(tinted, 10);
        EXPECT_EQ(grey, 0);
    } else {
        EXPECT_EQ(tinted, 0);
        EXPECT_GT(grey, 10);
    }
}

std::shared_ptr<UIImage> squareTemplate()
{
    UIGraphicsBeginImageContextWithOptions({20, 20}, false, 2);
    UIGraphicsGetCurrentContext()->setFillColor(UIColor::blackColor());
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(4, 4, 12, 12));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image; // drawn as a template in bars although its rendering mode is automatic
}

INSTANTIATE_TEST_SUITE_P(
    Items, BarItemDrawing,
    ::testing::Values(
        ItemCase{"Add", [] { return UIBarButtonItem::withSystemItem(UIBarButtonSystemItemAdd, {}); }, true},
        ItemCase{"Search", [] { return UIBarButtonItem::withSystemItem(UIBarButtonSystemItemSearch, {}); }, true},
        ItemCase{"Play", [] { return UIBarButtonItem::withSystemItem(UIBarButtonSystemItemPlay, {}); }, true},
        ItemCase{"PlayDisabled", [] { return UIBarButtonItem::withSystemItem(UIBarButtonSystemItemPlay, {}); }, false},
        ItemCase{"Done", [] { return UIBarButtonItem::withSystemItem(UIBarButtonSystemItemDone, {}); }, true},
        ItemCase{"Title", [] { return UIBarButtonItem::withTitle("Edit", UIBarButtonItemStylePlain, {}); }, true},
        ItemCase{"TitleDisabled", [] { return UIBarButtonItem::withTitle("Edit", UIBarButtonItemStylePlain, {}); },
                 false},
        ItemCase{"TemplateImage",
                 [] { return UIBarButtonItem::withImage(squareTemplate(), UIBarButtonItemStylePlain, {}); }, true}),
    testsupport::byName);

} // namespace

namespace
{

TEST_F(NavigationControllers, AnImageThatKeepsItsColoursIsNotTinted)
{
    UIGraphicsBeginImageContextWithOptions({20, 20}, false, 2);
    UIGraphicsGetCurrentContext()->setFillColor(UIColor::colorWithRed(0, 0.8, 0, 1));
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(2, 2, 16, 16));
    auto green =
        UIGraphicsGetImageFromCurrentImageContext()->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal);
    UIGraphicsEndImageContext();
    auto screen = std::make_shared<Coloured>(UIColor::blackColor());
    auto item = UIBarButtonItem::withImage(green, UIBarButtonItemStylePlain, {});
    screen->navigationItem().setLeftBarButtonItem(item);
    auto nav = show(screen);
    nav->navigationBar()->setBarTintColor(UIColor::blackColor());
    nav->navigationBar()->setTranslucent(false);
    nav->navigationBar()->setTintColor(UIColor::redColor());
    const double scale = 2;
    const auto image = ViewSnapshot::render(*nav->view(), scale);
    const auto* view = nav->navigationBar()->viewForItem(item.get());
    const CGPoint middle{CGRectGetMidX(view->frame()), CGRectGetMidY(view->frame())};
    EXPECT_TRUE(nearPoint(ViewSnapshot::pixelAt(image, scale, middle), UIColor::colorWithRed(0, 0.8, 0, 1)));
    EXPECT_EQ(pixelsOf(image, scale, view->frame(), UIColor::redColor()), 0);
}

} // namespace
