#include "platform/ui/UIViewController.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

UIViewController::UIViewController() : alive(std::make_shared<bool>(true)) {}

UIViewController::~UIViewController()
{
    alive.reset();
    if (rootView)
        rootView->setOwningResponder(nullptr);
    for (auto& child : children)
        child->parent = nullptr;
    if (presented)
        presented->presenter = nullptr;
}

std::shared_ptr<UIView> UIViewController::view()
{
    if (!rootView) {
        loadView();
        if (!rootView)
            UIViewController::loadView();
        viewDidLoad();
    }
    return rootView;
}

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    if (rootView == view)
        return;
    if (rootView)
        rootView->setOwningResponder(nullptr);
    rootView = std::move(view);
    if (rootView)
        rootView->setOwningResponder(this);
}

void UIViewController::loadView()
{
    auto v = UIView::create(UIScreen::mainScreen().bounds());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(std::move(v));
}

// Appearance ---------------------------------------------------------------------------------------------------

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    if (isAppearing) {
        if (state == Appearance::Appearing || state == Appearance::Appeared)
            return;
        state = Appearance::Appearing;
        lastAnimated = animated;
        viewWillAppear(animated);
        // The screen may have covered itself while about to appear (a screen pushed over it at once): then it
        // did not appear, and its children, which follow it, do not begin to either.
        if (state != Appearance::Appearing)
            return;
    } else {
        if (state == Appearance::Disappearing || state == Appearance::Disappeared)
            return;
        state = Appearance::Disappearing;
        lastAnimated = animated;
        viewWillDisappear(animated);
        if (state != Appearance::Disappearing)
            return;
    }
    forwardAppearance(true, isAppearing, animated);
}

void UIViewController::endAppearanceTransition()
{
    if (state == Appearance::Appearing) {
        state = Appearance::Appeared;
        viewDidAppear(lastAnimated);
        forwardAppearance(false, true, lastAnimated);
    } else if (state == Appearance::Disappearing) {
        state = Appearance::Disappeared;
        viewDidDisappear(lastAnimated);
        forwardAppearance(false, false, lastAnimated);
    }
}

void UIViewController::forwardAppearance(bool begin, bool isAppearing, bool animated)
{
    if (!shouldAutomaticallyForwardAppearanceMethods() || !rootView)
        return;
    // Copies: a callback may add or remove children.
    const auto current = children;
    for (const auto& child : current) {
        if (child->parent != this || !child->rootView || !child->rootView->isDescendantOfView(rootView.get()))
            continue;
        if (begin)
            child->beginAppearanceTransition(isAppearing, animated);
        else
            child->endAppearanceTransition();
    }
}

void UIViewController::viewMovedWindow(UIResponder* owner, bool inWindow)
{
    auto* controller = dynamic_cast<UIViewController*>(owner);
    if (controller == nullptr || controller->parent == nullptr)
        return;
    UIViewController* p = controller->parent;
    if (!p->shouldAutomaticallyForwardAppearanceMethods())
        return;
    // A child whose view is added to (or taken from) a parent already on screen appears (or disappears) then;
    // while the parent is itself in a transition, the parent's end forwards the rest.
    if (inWindow) {
        if (p->state == Appearance::Appeared || p->state == Appearance::Appearing)
            controller->beginAppearanceTransition(true, false);
        if (p->state == Appearance::Appeared)
            controller->endAppearanceTransition();
    } else {
        if (p->state == Appearance::Appeared || p->state == Appearance::Disappearing)
            controller->beginAppearanceTransition(false, false);
        if (p->state == Appearance::Appeared)
            controller->endAppearanceTransition();
    }
}

void UIViewController::viewWillLayout(UIResponder* owner)
{
    if (auto* controller = dynamic_cast<UIViewController*>(owner))
        controller->viewWillLayoutSubviews();
}

void UIViewController::viewDidLayout(UIResponder* owner)
{
    if (auto* controller = dynamic_cast<UIViewController*>(owner))
        controller->viewDidLayoutSubviews();
}

void UIViewController::sendMemoryWarning()
{
    auto keep = shared_from_this();
    didReceiveMemoryWarning();
    for (const auto& child : std::vector<std::shared_ptr<UIViewController>>(children))
        child->sendMemoryWarning();
    if (presented)
        presented->sendMemoryWarning();
}

// Containment --------------------------------------------------------------------------------------------------

void UIViewController::addChildViewController(std::shared_ptr<UIViewController> child)
{
    if (!child || child.get() == this || child->parent == this)
        return;
    if (child->parent != nullptr) {
        child->willMoveToParentViewController(nullptr);
        child->removeFromParentViewController();
    }
    child->willMoveToParentViewController(this);
    child->parent = this;
    children.push_back(std::move(child));
}

void UIViewController::removeFromParentViewController()
{
    UIViewController* p = parent;
    if (p == nullptr)
        return;
    auto keep = shared_from_this();
    parent = nullptr;
    p->children.erase(
        std::remove_if(p->children.begin(), p->children.end(), [&](const auto& c) { return c.get() == this; }),
        p->children.end());
    didMoveToParentViewController(nullptr);
}

UINavigationController* UIViewController::navigationController() const
{
    for (const UIViewController* c = parent; c != nullptr; c = c->parent)
        if (auto* nav = const_cast<UIViewController*>(c)->asNavigationController())
            return nav;
    return nullptr;
}

UITabBarController* UIViewController::tabBarController() const
{
    for (const UIViewController* c = parent; c != nullptr; c = c->parent)
        if (auto* tabs = const_cast<UIViewController*>(c)->asTabBarController())
            return tabs;
    return nullptr;
}

// Bars ---------------------------------------------------------------------------------------------------------

void UIViewController::setTitle(std::string value)
{
    controllerTitle = std::move(value);
    navItem.setTitle(controllerTitle);
    if (tabItem)
        tabItem->setTitle(controllerTitle);
}

std::shared_ptr<UITabBarItem> UIViewController::tabBarItem()
{
    if (!tabItem) {
        tabItem = std::make_shared<UITabBarItem>();
        tabItem->setTitle(controllerTitle);
    }
    return tabItem;
}

void UIViewController::setEditing(bool value, bool animated)
{
    (void)animated;
    editing = value;
}

// Presentation -------------------------------------------------------------------------------------------------

namespace
{
bool coversBeneath(UIModalPresentationStyle style)
{
    return style == UIModalPresentationFullScreen || style == UIModalPresentationPageSheet ||
           style == UIModalPresentationFormSheet || style == UIModalPresentationCurrentContext;
}

bool usesContext(UIModalPresentationStyle style)
{
    return style == UIModalPresentationCurrentContext || style == UIModalPresentationOverCurrentContext;
}
} // namespace

UIViewController* UIViewController::topOfPresentationChain()
{
    UIViewController* c = this;
    while (c->parent != nullptr)
        c = c->parent;
    return c;
}

UIViewController* UIViewController::contextController()
{
    for (UIViewController* p = this; p != nullptr; p = p->parent)
        if (p->definesContext)
            return p;
    return topOfPresentationChain();
}

UIView* UIViewController::presentationContainerView()
{
    return rootView ? rootView->window() : nullptr;
}

UIViewController* UIViewController::presentingViewController() const
{
    if (presenter != nullptr)
        return presenter;
    for (const UIViewController* c = parent; c != nullptr; c = c->parent)
        if (c->presenter != nullptr)
            return c->presenter;
    return nullptr;
}

UIPopoverPresentationController* UIViewController::popoverPresentationController()
{
    if (!popover)
        popover = std::make_unique<UIPopoverPresentationController>(*this);
    return popover.get();
}

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                                             std::function<void()> completion)
{
    if (!controller || controller->presenter != nullptr || controller->parent != nullptr)
        return;
    UIModalPresentationStyle style = controller->presentationStyle;
    if (style == UIModalPresentationPopover && controller->popover && controller->popover->delegate()) {
        const auto adapted =
            controller->popover->delegate()->adaptivePresentationStyleForPresentationController(*controller->popover);
        if (adapted != UIModalPresentationNone)
            style = adapted;
    }
    // The controller that presents: the defining context for current-context styles, else the top of the
    // chain of presentations above this screen's root container.
    UIViewController* from = usesContext(style) ? contextController() : topOfPresentationChain();
    if (from->transitioning || from->presented)
        return;
    const auto fromView = from->rootView;
    UIWindow* window = fromView ? fromView->window() : nullptr;
    if (window == nullptr)
        return;

    UIView* container = nullptr;
    CGRect finalFrame;
    std::shared_ptr<UIView> fading; // what fades in: the content, or a popover with its chrome
    if (usesContext(style) && fromView->superview() != nullptr) {
        container = fromView->superview();
        finalFrame = fromView->frame();
    } else if (style == UIModalPresentationPopover) {
        auto* popover = controller->popoverPresentationController();
        finalFrame = popover->frameInWindow(window->bounds());
        fading = popover->installChrome(*window, finalFrame);
        container = fading.get();
    } else {
        container = window;
        finalFrame = window->bounds();
    }

    const bool hides = coversBeneath(style);
    from->transitioning = true;
    from->presented = controller;
    controller->presenter = from;
    controller->hiddenBeneath = hides ? from : nullptr;
    controller->beingPresented = true;
    controller->shownStyle = style;

    auto presentedView = controller->view();
    presentedView->setAlpha(1); // a view that faded out when last dismissed shows again
    if (!fading)
        fading = presentedView;
    if (hides)
        from->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);

    presentedView->setFrame(finalFrame);
    if (style != UIModalPresentationPopover)
        presentedView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    if (container == window || container != fromView->superview())
        container->addSubview(presentedView);
    else
        container->insertSubviewAbove(presentedView, fromView.get());

    const auto transition = controller->transitionStyle;
    if (animated && UIView::areAnimationsEnabled()) {
        if (transition == UIModalTransitionStyleCrossDissolve || style == UIModalPresentationPopover)
            fading->setAlpha(0);
        else
            presentedView->setFrame(CGRectOffset(finalFrame, 0, container->bounds().size.height - finalFrame.origin.y));
    }
    std::weak_ptr<bool> fromAlive = from->alive;
    auto fromKeep = from->weak_from_this().lock(); // the presenter lives on until the last callback
    auto finish = [from, fromAlive, fromKeep, controller, hides, completion = std::move(completion)](bool) {
        if (fromAlive.expired())
            return;
        controller->endAppearanceTransition();
        controller->beingPresented = false;
        if (hides) {
            if (from->rootView)
                from->rootView->setHidden(true);
            from->endAppearanceTransition();
        }
        from->transitioning = false;
        if (completion)
            completion();
    };
    if (animated && UIView::areAnimationsEnabled()) {
        UIView::animateWithDuration(
            presentationDuration, 0, UIViewAnimationOptionCurveEaseInOut,
            [presentedView, fading, finalFrame] {
                fading->setAlpha(1);
                presentedView->setFrame(finalFrame);
            },
            std::move(finish));
    } else {
        finish(true);
    }
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    // The controller whose presentation ends: this one when it presents, else the one that presented it (or
    // one of its ancestors).
    UIViewController* target = nullptr;
    for (UIViewController* c = this; c != nullptr && target == nullptr; c = c->parent) {
        if (c->presented)
            target = c;
        else if (c->presenter != nullptr)
            target = c->presenter;
    }
    if (target == nullptr || target->transitioning || !target->presented)
        return;
    target->dismissPresented(animated, std::move(completion));
}

void UIViewController::dismissPresented(bool animated, std::function<void()> completion)
{
    UIViewController* target = this;
    // Everything presented above the target goes; only the top one is seen leaving.
    std::vector<std::shared_ptr<UIViewController>> chain;
    for (auto p = target->presented; p; p = p->presented)
        chain.push_back(p);
    const auto first = chain.front();
    const auto top = chain.back();
    target->transitioning = true;
    for (auto& c : chain) {
        c->beingDismissed = true;
        c->transitioning = true;
    }

    // The screen that was hidden beneath the first presentation shows again.
    UIViewController* beneath = first->hiddenBeneath;
    top->beginAppearanceTransition(false, animated);
    if (beneath != nullptr) {
        if (beneath->rootView)
            beneath->rootView->setHidden(false);
        beneath->beginAppearanceTransition(true, animated);
    }

    auto targetKeep = target->weak_from_this().lock(); // lives on until the last callback
    std::weak_ptr<bool> targetAlive = target->alive;
    auto finish = [target, targetKeep, targetAlive, chain, beneath, completion = std::move(completion)](bool) {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            auto& c = *it;
            if (c->rootView)
                c->rootView->removeFromSuperview();
            // Screens beneath the top that were still shown (over-styles) leave now too.
            c->beginAppearanceTransition(false, false);
            c->endAppearanceTransition();
            c->presenter = nullptr;
            c->hiddenBeneath = nullptr;
            c->beingDismissed = false;
            c->transitioning = false;
            if (c->popover)
                c->popover->removeChrome();
        }
        for (auto& c : chain)
            c->presented.reset();
        if (beneath != nullptr && !targetAlive.expired())
            beneath->endAppearanceTransition();
        if (!targetAlive.expired()) {
            target->presented.reset();
            target->transitioning = false;
        }
        if (completion)
            completion();
    };
    const auto topView = top->rootView;
    if (animated && UIView::areAnimationsEnabled() && topView && topView->superview()) {
        const bool popover = top->shownStyle == UIModalPresentationPopover;
        const bool fade = top->transitionStyle == UIModalTransitionStyleCrossDissolve || popover;
        // A popover fades out with its chrome.
        std::shared_ptr<UIView> fading = topView;
        if (popover && top->popover && top->popover->backdropView() != nullptr)
            fading = top->popover->backdropView()->shared_from_this();
        const CGFloat drop = topView->superview()->bounds().size.height - topView->frame().origin.y;
        UIView::animateWithDuration(
            presentationDuration, 0, UIViewAnimationOptionCurveEaseInOut,
            [topView, fading, fade, drop] {
                if (fade)
                    fading->setAlpha(0);
                else
                    topView->setFrame(CGRectOffset(topView->frame(), 0, drop));
            },
            std::move(finish));
    } else {
        finish(true);
    }
}

// Delayed calls ----------------------------------------------------------------------------------------------------

uint64_t UIViewController::performAfterDelay(double seconds, std::function<void()> call)
{
    const uint64_t request = nextRequest++;
    pending.push_back(request);
    std::weak_ptr<bool> stillAlive = alive;
    dispatch::mainQueue().after(seconds, [this, stillAlive, request, call = std::move(call)] {
        if (stillAlive.expired())
            return;
        auto it = std::find(pending.begin(), pending.end(), request);
        if (it == pending.end())
            return;
        pending.erase(it);
        call();
    });
    return request;
}

void UIViewController::cancelPreviousPerformRequests(uint64_t request)
{
    if (request == 0)
        pending.clear();
    else
        pending.erase(std::remove(pending.begin(), pending.end(), request), pending.end());
}

UIResponder* UIViewController::nextResponder() const
{
    if (rootView && rootView->superview() != nullptr)
        return rootView->superview();
    return parent;
}
