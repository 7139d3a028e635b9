/*
 * Keeps a stack of view controllers and shows the top one's view beneath a navigation bar. Stack
 * changes pass through changeStack, which records the change as a Transition, swaps the stack,
 * updates the bar and places the new view. An animated change is then driven frame by frame by
 * step until finishTransition; other changes reach finishTransition within the same call. Stack
 * calls that arrive while a transition exists are queued and replayed in order by runPending.
 * Appearance calls to the top screen follow the controller's own appearance, and contentFrame
 * gives the resting frame that layout, slides and bar animation share.
 */
#include "platform/ui/UINavigationController.h"

#include "platform/ui/AnimationClock.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <cmath>

using platform::ui::AnimationClock;

namespace
{
// Cubic ease: slow at both ends, with the halves meeting at 0.5. For example 0.25 gives 4 *
// 0.015625 = 0.0625, and 0.75 gives 1 - 0.125 / 2 = 0.9375.
double easeInOut(double p)
{
    // A frame time earlier than the start gives a negative p; the clamp holds the slide at its
    // first position.
    p = std::clamp(p, 0.0, 1.0);
    return p < 0.5 ? 4 * p * p * p : 1 - std::pow(-2 * p + 2, 3) / 2;
}

bool contains(const std::vector<std::shared_ptr<UIViewController>>& list, const UIViewController* controller)
{
    return std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.get() == controller; });
}

// How far the screen beneath moves while the new one slides over it (a fraction of the width).
constexpr double parallax = 0.3;
} // namespace

// The record of one stack change, animated or not, from changeStack to the end of
// finishTransition. Its shared pointers keep the removed screens alive after they have left the
// stack, and its mere existence makes further stack calls wait.
struct UINavigationController::Transition {
    std::shared_ptr<UIViewController> from, to;
    std::vector<std::shared_ptr<UIViewController>> added, removed;
    Direction direction = Direction::None;
    bool animated = false;
    bool appearance = false; // whether the children were told (the stack is on screen)
    // Set while finishTransition runs its callbacks, so that a nested call to it or to step
    // returns at once.
    bool finishing = false;
    // Tells this transition from a later one that a callback may have put in its place.
    uint64_t serial = 0;
    double start = 0;
    // The frame callback's id; 0 means none is registered.
    int clock = 0;
};

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> rootViewController)
    : alive(std::make_shared<bool>(true))
{
    // The bar exists before the view is loaded, so stack changes can already fill it with items.
    bar =
        UINavigationBar::create(CGRectMake(0, 0, UIScreen::mainScreen().bounds().size.width, UINavigationBar::height));
    bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin);
    // The bar is shared and may outlive this controller; the weak token keeps its back action from
    // using a dead this.
    std::weak_ptr<bool> stillAlive = alive;
    bar->setBackAction([this, stillAlive] {
        if (!stillAlive.expired())
            popViewControllerAnimated(true);
    });
    if (rootViewController)
        changeStack({std::move(rootViewController)}, false, Direction::None);
}

UINavigationController::~UINavigationController()
{
    // Expires the token first, so callbacks that still run from here on do nothing.
    alive.reset();
    if (transition && transition->clock != 0)
        AnimationClock::shared().removeFrameCallback(transition->clock);
    // The bar holds plain pointers to items owned by the screens, so it is emptied before the
    // stack releases them.
    bar->setItems({}, false);
    bar->setBackAction({});
}

UIViewController* UINavigationController::visibleViewController() const
{
    if (auto* presented = presentedViewController())
        return presented;
    return topViewController();
}

// The resting frame of a screen: the full bounds when the bar is hidden, or when the screen
// extends under the top edge and the bar is translucent; otherwise the area below the bar. Bounds
// of 320 x 480 then give y 44 and height 436. A null controller is treated as one that does not
// extend.
CGRect UINavigationController::contentFrame(const UIViewController* controller) const
{
    const auto v = viewIfLoaded();
    const CGRect b = v ? v->bounds() : UIScreen::mainScreen().bounds();
    if (barHidden)
        return b;
    if (controller != nullptr && (controller->edgesForExtendedLayout() & UIRectEdgeTop) != 0 && bar->isTranslucent())
        return b;
    const double h = UINavigationBar::height;
    // A view shorter than the bar gives height 0, not a negative one.
    return CGRectMake(b.origin.x, b.origin.y + h, b.size.width, std::max(0.0, b.size.height - h));
}

// The view -------------------------------------------------------------------------------------------------------

void UINavigationController::loadView()
{
    auto v = UIView::create(UIScreen::mainScreen().bounds());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(v);
    if (auto* top = topViewController()) {
        auto topView = top->view();
        topView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        v->addSubview(topView);
    }
    // Added last so that it lies above the content; changeStack later inserts screens below it.
    v->addSubview(bar);
    layoutChildren();
}

void UINavigationController::layoutChildren()
{
    const auto v = viewIfLoaded();
    if (!v)
        return;
    const CGRect b = v->bounds();
    // A hidden bar rests one bar height above the top edge, which is also where the hide animation
    // ends.
    bar->setFrame(CGRectMake(b.origin.x, barHidden ? b.origin.y - UINavigationBar::height : b.origin.y, b.size.width,
                             UINavigationBar::height));
    bar->setHidden(barHidden);
    if (auto* top = topViewController())
        if (auto topView = top->viewIfLoaded(); topView && topView->superview() == v.get())
            topView->setFrame(contentFrame(top));
}

void UINavigationController::viewWillLayoutSubviews()
{
    // During a slide step sets the frames; laying out here would throw the moving view to its
    // resting place.
    if (!transition)
        layoutChildren();
}

// Appearance of the stack follows the controller's own ------------------------------------------------------------

bool UINavigationController::showsAppearance() const
{
    return appearance() == Appearance::Appearing || appearance() == Appearance::Appeared;
}

void UINavigationController::viewWillAppear(bool animated)
{
    // A slide still running when the stack's own appearance changes jumps to its end first.
    if (transition && !transition->finishing)
        finishTransition();
    if (auto* top = topViewController())
        top->beginAppearanceTransition(true, animated);
}

void UINavigationController::viewDidAppear(bool)
{
    if (auto* top = topViewController())
        top->endAppearanceTransition();
}

void UINavigationController::viewWillDisappear(bool animated)
{
    // Ends the slide first, so the top screen's pending appearance calls are closed before its
    // disappearance begins.
    if (transition && !transition->finishing)
        finishTransition();
    if (auto* top = topViewController())
        top->beginAppearanceTransition(false, animated);
}

void UINavigationController::viewDidDisappear(bool)
{
    if (auto* top = topViewController())
        top->endAppearanceTransition();
}

// The stack ----------------------------------------------------------------------------------------------------------

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller, bool animated)
{
    if (!controller || controller.get() == this)
        return;
    if (transition) {
        // The lambda holds the controller until the replay, and the checks below are made then,
        // against the stack of that moment.
        pending.push_back([this, controller, animated] { pushViewController(controller, animated); });
        return;
    }
    if (contains(stack, controller.get()))
        return;
    if (controller->parentViewController() != nullptr || controller->presentingViewController() != nullptr)
        return;
    auto next = stack;
    next.push_back(std::move(controller));
    // The first screen has nothing to slide over, so it appears in place.
    changeStack(std::move(next), animated, stack.empty() ? Direction::None : Direction::Push);
}

// Returns the popped screen, or null when there is nothing beneath the top one. Null also comes
// back when the pop was queued, so it does not mean that no pop will follow.
std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated)
{
    if (transition) {
        pending.push_back([this, animated] { popViewControllerAnimated(animated); });
        return nullptr;
    }
    if (stack.size() < 2)
        return nullptr;
    auto popped = stack.back();
    auto next = stack;
    next.pop_back();
    changeStack(std::move(next), animated, Direction::Pop);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (transition) {
        pending.push_back([this, animated] { popToRootViewControllerAnimated(animated); });
        return {};
    }
    if (stack.empty())
        return {};
    return popToViewController(stack.front().get(), animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(UIViewController* controller,
                                                                                           bool animated)
{
    if (transition) {
        // The controller may be gone by the time the wait ends: it is looked up again then.
        std::weak_ptr<UIViewController> target =
            controller != nullptr ? controller->weak_from_this() : std::weak_ptr<UIViewController>();
        pending.push_back([this, target, animated] {
            if (auto c = target.lock())
                popToViewController(c.get(), animated);
        });
        return {};
    }
    auto it = std::find_if(stack.begin(), stack.end(), [&](const auto& c) { return c.get() == controller; });
    // Nothing to pop when the controller is not in the stack or is already on top.
    if (it == stack.end() || it + 1 == stack.end())
        return {};
    // With A, B, C, D and target B, popped becomes C, D and next becomes A, B.
    std::vector<std::shared_ptr<UIViewController>> popped(it + 1, stack.end());
    std::vector<std::shared_ptr<UIViewController>> next(stack.begin(), it + 1);
    changeStack(std::move(next), animated, Direction::Pop);
    return popped;
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                bool animated)
{
    if (transition) {
        pending.push_back([this, controllers, animated] { setViewControllers(controllers, animated); });
        return;
    }
    std::vector<std::shared_ptr<UIViewController>> next;
    for (auto& c : controllers) {
        // Of duplicates the first one keeps its place.
        if (!c || c.get() == this || contains(next, c.get()))
            continue;
        // Screens of another container, or presented ones, stay where they are.
        if ((c->parentViewController() != nullptr && c->parentViewController() != this) ||
            (c->parentViewController() == nullptr && c->presentingViewController() != nullptr))
            continue;
        next.push_back(std::move(c));
    }
    // The stack is not emptied this way: a list with no usable screen leaves it as it was.
    if (next.empty())
        return;
    // The new top decides the slide: from A, B, C, setting A, B goes back as a pop, while setting
    // A, D comes in as a push. If the top stays the same, changeStack does not slide at all.
    Direction direction = Direction::None;
    if (!stack.empty())
        direction = contains(stack, next.back().get()) ? Direction::Pop : Direction::Push;
    changeStack(std::move(next), animated, direction);
}

void UINavigationController::updateBar(bool animated)
{
    std::vector<UINavigationItem*> items;
    items.reserve(stack.size());
    for (const auto& c : stack)
        items.push_back(&c->navigationItem());
    bar->setItems(std::move(items), animated);
}

// Needs a non-empty next and no transition under way, since it takes next.back() and replaces the
// transition member; the callers check both.
void UINavigationController::changeStack(std::vector<std::shared_ptr<UIViewController>> next, bool animated,
                                         Direction direction)
{
    auto t = std::make_unique<Transition>();
    t->serial = ++transitionSerial;
    const uint64_t serial = t->serial;
    t->from = stack.empty() ? nullptr : stack.back();
    t->to = next.back();
    t->direction = direction;
    for (const auto& c : next)
        if (!contains(stack, c.get()))
            t->added.push_back(c);
    for (const auto& c : stack)
        if (!contains(next, c.get()))
            t->removed.push_back(c);

    // New screens become children here and removed ones are told they will leave; the matching
    // did-move and the actual removal wait for finishTransition.
    for (const auto& c : t->added)
        addChildViewController(c);
    for (const auto& c : t->removed)
        c->willMoveToParentViewController(nullptr);
    // Replaced before the appearance and delegate callbacks, so they see the new top and the
    // updated bar.
    stack = std::move(next);
    updateBar(animated);

    const auto v = viewIfLoaded();
    const bool changesTop = t->from != t->to;
    t->appearance = v && changesTop && showsAppearance();
    // A slide needs a loaded view in a window and an old top to slide against; otherwise the
    // change is made at once.
    t->animated = animated && v && changesTop && t->from && direction != Direction::None && v->window() != nullptr &&
                  UIView::areAnimationsEnabled();
    transition = std::move(t);
    Transition& tr = *transition;

    // The flags are in place before the appearance calls below, and finishTransition clears them.
    // A screen uncovered by a pop was in the stack already, so it gets none.
    if (tr.appearance) {
        if (contains(tr.added, tr.to.get()))
            tr.to->setMovingFlags(true, false);
        for (const auto& c : tr.removed)
            c->setMovingFlags(false, true);
    }
    if (v && changesTop) {
        auto toView = tr.to->view();
        toView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        const CGRect frame = contentFrame(tr.to.get());
        const auto fromView = tr.from ? tr.from->viewIfLoaded() : nullptr;
        // On a pop the uncovered screen goes beneath the leaving one, which slides away over it.
        // Otherwise the new view goes above the old one, just under the bar.
        if (tr.animated && direction == Direction::Pop && fromView && fromView->superview() == v.get())
            v->insertSubviewBelow(toView, fromView.get());
        else
            v->insertSubviewBelow(toView, bar.get());
        if (tr.animated) {
            const double w = frame.size.width;
            // These offsets equal what step computes at progress 0: for a width of 320, a push
            // starts at 320 and a pop at -96.
            toView->setFrame(CGRectOffset(frame, direction == Direction::Push ? w : -w * parallax, 0));
        } else {
            toView->setFrame(frame);
        }
        // Callbacks may end this transition (the transition then is gone): they work on copies.
        const auto from = tr.from, to = tr.to;
        const bool tellChildren = tr.appearance, slides = tr.animated;
        // Testing for a transition alone is not enough: a callback may finish this one, and a
        // queued call may then start another.
        auto stillCurrent = [this, serial] { return transition && transition->serial == serial; };
        if (tellChildren) {
            if (from)
                from->beginAppearanceTransition(false, slides);
            if (stillCurrent())
                to->beginAppearanceTransition(true, slides);
        }
        if (navDelegate != nullptr && stillCurrent())
            navDelegate->willShowViewController(*this, *to, slides);
    }
    // The callbacks above may have ended this transition already (the stack's own appearance changed).
    const bool current = transition && transition->serial == serial;
    if (current && tr.animated && !tr.finishing) {
        // Touches stay off during the slide; finishTransition turns them on again.
        v->setUserInteractionEnabled(false);
        tr.start = AnimationClock::shared().now();
        std::weak_ptr<bool> stillAlive = alive;
        tr.clock = AnimationClock::shared().addFrameCallback([this, stillAlive](double now) {
            if (!stillAlive.expired())
                step(now);
        });
    } else if (current) {
        finishTransition();
    }
}

void UINavigationController::step(double now)
{
    if (!transition || transition->finishing)
        return;
    Transition& tr = *transition;
    const double p = (now - tr.start) / transitionDuration;
    if (p >= 1) {
        // The final frames are set there, and tr no longer exists afterwards, hence the immediate
        // return.
        finishTransition();
        return;
    }
    const double e = easeInOut(p);
    const auto toView = tr.to->viewIfLoaded();
    const auto fromView = tr.from ? tr.from->viewIfLoaded() : nullptr;
    // Worked out afresh for each frame, so the slide follows a change of bounds or of the bar's
    // visibility.
    const CGRect toFrame = contentFrame(tr.to.get());
    const double w = toFrame.size.width;
    // Halfway through a push at width 320, the new view is at 160 and the old one at -48. A pop
    // mirrors this: the uncovered view at -48, the leaving one at 160.
    if (tr.direction == Direction::Push) {
        if (toView)
            toView->setFrame(CGRectOffset(toFrame, std::round(w * (1 - e)), 0));
        if (fromView)
            fromView->setFrame(CGRectOffset(contentFrame(tr.from.get()), std::round(-w * parallax * e), 0));
    } else {
        if (toView)
            toView->setFrame(CGRectOffset(toFrame, std::round(-w * parallax * (1 - e)), 0));
        if (fromView)
            fromView->setFrame(CGRectOffset(contentFrame(tr.from.get()), std::round(w * e), 0));
    }
}

// Ends the transition in a fixed order: clock, views, appearance, parent links, delegate, then the
// queued calls. The transition member stays set throughout the callbacks, so pushes and pops made
// from them are queued.
void UINavigationController::finishTransition()
{
    if (!transition || transition->finishing)
        return;
    Transition& tr = *transition;
    tr.finishing = true;
    if (tr.clock != 0) {
        AnimationClock::shared().removeFrameCallback(tr.clock);
        tr.clock = 0;
    }
    const auto v = viewIfLoaded();
    if (v) {
        v->setUserInteractionEnabled(true);
        if (tr.from && tr.from != tr.to)
            if (auto fromView = tr.from->viewIfLoaded(); fromView && fromView->superview() == v.get()) {
                fromView->removeFromSuperview();
                // Undoes the slide's offset, so the view is not left displaced if its screen is
                // shown again.
                fromView->setFrame(contentFrame(tr.from.get()));
            }
        if (auto toView = tr.to->viewIfLoaded(); toView && toView->superview() == v.get())
            toView->setFrame(contentFrame(tr.to.get()));
    }
    if (tr.appearance) {
        if (tr.from)
            tr.from->endAppearanceTransition();
        // While the stack itself is still appearing, its own did-appear ends the new top's.
        if (appearance() == Appearance::Appeared)
            tr.to->endAppearanceTransition();
    }
    for (const auto& c : tr.removed) {
        // A callback may have moved the screen to another parent by now; then that link is left
        // alone.
        if (c->parentViewController() == this)
            c->removeFromParentViewController();
        c->setMovingFlags(false, false);
    }
    for (const auto& c : tr.added) {
        if (c->parentViewController() == this)
            c->didMoveToParentViewController(this);
        c->setMovingFlags(false, false);
    }
    if (navDelegate != nullptr && tr.from != tr.to && v)
        navDelegate->didShowViewController(*this, *tr.to, tr.animated);
    // The popped screens are let go only now, after their last call.
    auto done = std::move(transition);
    // The move above left transition null, without which the queue would not run.
    runPending();
}

// Replays waiting calls in order until one starts a slide; the rest then wait for that slide's
// finishTransition. With three queued animated pushes, the first starts and two stay.
void UINavigationController::runPending()
{
    while (!pending.empty() && !transition) {
        // Taken off the queue before it runs, because a change without animation finishes inside
        // the call and runs this loop again.
        auto next = std::move(pending.front());
        pending.pop_front();
        next();
    }
}

// The bar ----------------------------------------------------------------------------------------------------------

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    if (hidden == barHidden)
        return;
    // Set before any frame is computed, since contentFrame and layoutChildren read it.
    barHidden = hidden;
    const auto v = viewIfLoaded();
    if (!v) {
        bar->setHidden(hidden);
        return;
    }
    const CGRect b = v->bounds();
    const CGRect shown = CGRectMake(b.origin.x, b.origin.y, b.size.width, UINavigationBar::height);
    const CGRect gone = CGRectOffset(shown, 0, -UINavigationBar::height);
    if (!animated || v->window() == nullptr || !UIView::areAnimationsEnabled()) {
        layoutChildren();
        return;
    }
    // The bar must be visible while it slides out as well as in; the completion hides it.
    bar->setHidden(false);
    bar->setFrame(hidden ? shown : gone);
    UIViewController* top = topViewController();
    // During a stack transition step moves the views, so the top view is left out of this
    // animation.
    const auto topView = top && !transition ? top->viewIfLoaded() : nullptr;
    // Already the frame for the new bar state, such as the full bounds when the bar is going away.
    const CGRect topFrame = contentFrame(top);
    const auto barView = bar;
    std::weak_ptr<bool> stillAlive = alive;
    UIView::animateWithDuration(
        hideShowBarDuration, 0, UIViewAnimationOptionCurveEaseInOut,
        [barView, hidden, shown, gone, topView, topFrame, v] {
            barView->setFrame(hidden ? gone : shown);
            if (topView && topView->superview() == v.get())
                topView->setFrame(topFrame);
        },
        [this, stillAlive, hidden](bool) {
            // If the bar was toggled again before this ran, the outdated completion must not
            // change its visibility.
            if (!stillAlive.expired() && barHidden == hidden)
                bar->setHidden(hidden);
        });
}
