#pragma once
// A stack of screens: the one on top fills the view below the navigation bar, and pushing or popping slides
// the new top in from the right or the old one out to the right (0.35 s on the animation clock). The
// controller drives its children's appearance itself, in pairs and in order: the old top's will-disappear, the
// new top's will-appear, then the old top's did-disappear and the new top's did-appear. A popped screen stays
// alive until its last call. Changes of the stack asked for while a transition runs wait for it to end and
// then run in the order asked.
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIViewController.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class UINavigationController;

class UINavigationControllerDelegate
{
public:
    virtual ~UINavigationControllerDelegate() = default;
    /// Before a screen becomes the top one (its will-appear has been called when the stack is on screen).
    virtual void willShowViewController(UINavigationController& navigationController, UIViewController& controller,
                                        bool animated)
    {
        (void)navigationController;
        (void)controller;
        (void)animated;
    }
    /// After the transition to a new top screen ended.
    virtual void didShowViewController(UINavigationController& navigationController, UIViewController& controller,
                                       bool animated)
    {
        (void)navigationController;
        (void)controller;
        (void)animated;
    }
};

class UINavigationController : public UIViewController
{
public:
    explicit UINavigationController(std::shared_ptr<UIViewController> rootViewController = nullptr);
    ~UINavigationController() override;
    static std::shared_ptr<UINavigationController>
    initWithRootViewController(std::shared_ptr<UIViewController> rootViewController)
    {
        return std::make_shared<UINavigationController>(std::move(rootViewController));
    }

    /// Duration of the animated slide (seconds), and of showing or hiding the bar.
    static constexpr double transitionDuration = 0.35;
    static constexpr double hideShowBarDuration = 0.2;

    // The stack.
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return stack; }
    UIViewController* topViewController() const { return stack.empty() ? nullptr : stack.back().get(); }
    /// What is seen: the controller presented over this one, else the top screen.
    UIViewController* visibleViewController() const;
    /// Puts a screen on top. A null controller, one already in the stack or one that belongs to another
    /// container is refused.
    void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
    /// Takes the top screen off (never the last one); returns it, or null when nothing was popped (also when
    /// the pop waits for a running transition).
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    /// Takes every screen above the root off; returns them, bottom first.
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    /// Takes every screen above `controller` off; returns them, bottom first (empty when `controller` is not in
    /// the stack or already on top).
    std::vector<std::shared_ptr<UIViewController>> popToViewController(UIViewController* controller, bool animated);
    /// Replaces the stack (nulls and repeats are dropped; an empty list is refused). Animated, the new top
    /// slides in as a push when it is new to the stack, else as a pop.
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
    /// True while a push or pop is sliding or its callbacks run.
    bool isTransitioning() const { return transition != nullptr; }

    UINavigationControllerDelegate* delegate() const { return navDelegate; }
    void setDelegate(UINavigationControllerDelegate* delegate) { navDelegate = delegate; }

    // The bar.
    UINavigationBar* navigationBar() const { return bar.get(); }
    bool isNavigationBarHidden() const { return barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated);
    /// The toolbar: the screens only ever hide it, and none is drawn.
    bool isToolbarHidden() const { return toolbarHidden; }
    void setToolbarHidden(bool hidden, bool animated)
    {
        (void)animated;
        toolbarHidden = hidden;
    }

    /// The frame the top screen's view takes: below the bar, or under it too when the bar is hidden, or when
    /// the bar is translucent and the screen extends its top edge.
    CGRect contentFrame(const UIViewController* controller) const;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }

protected:
    UINavigationController* asNavigationController() override { return this; }

private:
    struct Transition;
    enum class Direction { None, Push, Pop };

    void changeStack(std::vector<std::shared_ptr<UIViewController>> next, bool animated, Direction direction);
    void step(double now);
    void finishTransition();
    void runPending();
    void layoutChildren();
    void updateBar(bool animated);
    bool showsAppearance() const;

    std::vector<std::shared_ptr<UIViewController>> stack;
    std::shared_ptr<UINavigationBar> bar;
    bool barHidden = false;
    bool toolbarHidden = true;
    UINavigationControllerDelegate* navDelegate = nullptr;
    std::unique_ptr<Transition> transition;
    uint64_t transitionSerial = 0;
    std::deque<std::function<void()>> pending;
    std::shared_ptr<bool> alive;
};
