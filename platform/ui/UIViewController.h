#pragma once
// Screens: a controller owns one view, made when first asked for (`loadView`, then `viewDidLoad`), and is told
// when the view is about to appear and has appeared, is about to disappear and has disappeared, and around each
// layout of its view. Controllers nest: a container adds children, and a child's appearance follows its
// parent's while the child's view is inside the parent's view (containers that manage their children's
// appearance themselves turn that off). A controller presents another modally over the window or over the
// controller that defines the presentation context, and dismisses it again, with completions.
//
// Appearance calls come in pairs and never twice in a row: will-appear, did-appear, will-disappear,
// did-disappear. A transition that is started again in the same direction is ignored; one reversed before it
// ended starts the other direction at once.
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIBarItem.h"
#include "platform/ui/UIResponder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIView;
class UIWindow;
class UINavigationController;
class UITabBarController;
class UIPopoverPresentationController;

enum UIRectEdge : unsigned {
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1 << 0,
    UIRectEdgeLeft = 1 << 1,
    UIRectEdgeBottom = 1 << 2,
    UIRectEdgeRight = 1 << 3,
    UIRectEdgeAll = 15
};

enum UIStatusBarStyle { UIStatusBarStyleDefault = 0, UIStatusBarStyleLightContent = 1 };

enum UIModalPresentationStyle {
    UIModalPresentationFullScreen = 0,
    UIModalPresentationPageSheet = 1,
    UIModalPresentationFormSheet = 2,
    UIModalPresentationCurrentContext = 3,
    UIModalPresentationCustom = 4,
    UIModalPresentationOverFullScreen = 5,
    UIModalPresentationOverCurrentContext = 6,
    UIModalPresentationPopover = 7,
    UIModalPresentationNone = -1,
};

enum UIModalTransitionStyle {
    UIModalTransitionStyleCoverVertical = 0,
    UIModalTransitionStyleFlipHorizontal = 1,
    UIModalTransitionStyleCrossDissolve = 2,
};

class UIViewController : public UIResponder, public std::enable_shared_from_this<UIViewController>
{
public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    UIViewController();
    ~UIViewController() override;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // The view.
    /// The view, loaded first when it is not yet.
    std::shared_ptr<UIView> view();
    /// The view when loaded; null otherwise (never loads it).
    std::shared_ptr<UIView> viewIfLoaded() const { return rootView; }
    bool isViewLoaded() const { return rootView != nullptr; }
    /// Replaces the view (a null view unloads it; the next `view()` loads it again).
    void setView(std::shared_ptr<UIView> view);
    /// Makes the view: the default is a plain view the size of the main screen, resized with its superview.
    virtual void loadView();
    virtual void viewDidLoad() {}
    void loadViewIfNeeded() { view(); }

    // Appearance.
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    /// Around each layout pass of the view.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    Appearance appearance() const { return state; }
    /// Starts an appearance change: calls will-appear or will-disappear (and forwards it to the children whose
    /// views are inside this view, unless this controller forwards by hand).
    void beginAppearanceTransition(bool isAppearing, bool animated);
    /// Ends the change begun last: calls did-appear or did-disappear (forwarded like the begin).
    void endAppearanceTransition();
    /// Whether the children's appearance follows this controller's without help (containers that show one child
    /// at a time say no and call the children's transitions themselves).
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    /// True inside will-appear/did-appear of a transition caused by presenting the controller, or by adding it
    /// to a parent; false otherwise.
    bool isBeingPresented() const { return beingPresented; }
    bool isBeingDismissed() const { return beingDismissed; }
    bool isMovingToParentViewController() const { return movingToParent; }
    bool isMovingFromParentViewController() const { return movingFromParent; }

    virtual void didReceiveMemoryWarning() {}
    /// Sends the memory warning to this controller, its children and what it presents.
    void sendMemoryWarning();

    // Containment.
    UIViewController* parentViewController() const { return parent; }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children; }
    /// Adds a child (calling its willMoveToParentViewController with this); the caller adds the child's view and
    /// then calls the child's didMoveToParentViewController.
    void addChildViewController(std::shared_ptr<UIViewController> child);
    /// Removes this controller from its parent (the caller called willMoveToParentViewController(nullptr) and
    /// removed the view); calls didMoveToParentViewController(nullptr).
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(UIViewController* parent) { (void)parent; }
    virtual void didMoveToParentViewController(UIViewController* parent) { (void)parent; }

    /// The nearest navigation or tab bar controller among this controller and its ancestors; null when none.
    UINavigationController* navigationController() const;
    UITabBarController* tabBarController() const;

    // What containers show for the controller.
    const std::string& title() const { return controllerTitle; }
    /// Sets the title, which is also the navigation item's title and the tab bar item's title.
    virtual void setTitle(std::string title);
    UINavigationItem& navigationItem() { return navItem; }
    /// The tab bar item (made on first use, titled with the controller's title).
    std::shared_ptr<UITabBarItem> tabBarItem();
    void setTabBarItem(std::shared_ptr<UITabBarItem> item) { tabItem = std::move(item); }
    /// The edges under the bars that the view extends to (all by default).
    unsigned edgesForExtendedLayout() const { return extendedEdges; }
    void setEdgesForExtendedLayout(unsigned edges) { extendedEdges = edges; }
    CGSize preferredContentSize() const { return contentSize; }
    void setPreferredContentSize(CGSize size) { contentSize = size; }
    bool hidesBottomBarWhenPushed() const { return hidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBar = hides; }
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyleDefault; }
    /// The window has no status bar to restyle; kept so screens can say when their preference changed.
    void setNeedsStatusBarAppearanceUpdate() {}

    bool isEditing() const { return editing; }
    virtual void setEditing(bool editing, bool animated);

    // Modal presentation.
    UIModalPresentationStyle modalPresentationStyle() const { return presentationStyle; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { presentationStyle = style; }
    UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle; }
    void setModalTransitionStyle(UIModalTransitionStyle style) { transitionStyle = style; }
    /// Whether a current-context presentation from this controller or a descendant covers this view.
    bool definesPresentationContext() const { return definesContext; }
    void setDefinesPresentationContext(bool defines) { definesContext = defines; }
    /// Presents a controller over this screen: the presenter is the outermost container of this controller
    /// (or, for current-context styles, the nearest one that defines the presentation context). Full-screen
    /// styles cover the window and hide what is beneath (which disappears), current-context styles cover the
    /// defining controller's view, over-styles and popovers leave what is beneath visible. The completion runs
    /// after the presented view has appeared. Refused (the completion is not run) when the presenter already
    /// presents a controller or is not in a window; a presented controller presents the next one itself.
    void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                               std::function<void()> completion = {});
    /// Dismisses what this controller presents (or, when it presents nothing, itself from its presenter),
    /// and what that presents in turn. The completion runs after the views are gone.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    UIViewController* presentedViewController() const { return presented.get(); }
    UIViewController* presentingViewController() const;
    /// The popover description of a controller presented as a popover (made on first use).
    UIPopoverPresentationController* popoverPresentationController();

    /// Duration of animated presentations and dismissals (seconds).
    static constexpr double presentationDuration = 0.35;

    // Delayed calls on the main queue that the controller can cancel (and that never run after it is gone).
    /// Runs `call` on the main queue after `seconds`; returns its number.
    uint64_t performAfterDelay(double seconds, std::function<void()> call);
    /// Cancels one pending call, or every pending call when 0.
    void cancelPreviousPerformRequests(uint64_t request = 0);

    // Responder chain: a controller passes events to its view's superview.
    UIResponder* nextResponder() const override;

    /// Called by views when a controller's view enters or leaves a window (appearance of children added by
    /// hand) and around its layout.
    static void viewMovedWindow(UIResponder* owner, bool inWindow);
    static void viewWillLayout(UIResponder* owner);
    static void viewDidLayout(UIResponder* owner);

protected:
    /// For containers: sets the flags that `isMovingToParentViewController` and the like report during a
    /// transition they drive.
    void setMovingFlags(bool toParent, bool fromParent)
    {
        movingToParent = toParent;
        movingFromParent = fromParent;
    }

    /// Where a presentation from this controller puts the presented view: the window's root view, or the view
    /// of the controller that defines the context. Containers may override.
    virtual UIView* presentationContainerView();

    /// Overridden by the navigation and tab bar controllers so that their descendants find them.
    virtual UINavigationController* asNavigationController() { return nullptr; }
    virtual UITabBarController* asTabBarController() { return nullptr; }

private:
    friend class UIPopoverPresentationController;
    friend class UINavigationController; // sets its children's moving flags around pushes and pops
    void forwardAppearance(bool begin, bool isAppearing, bool animated);
    UIViewController* topOfPresentationChain();
    UIViewController* contextController();
    void dismissPresented(bool animated, std::function<void()> completion);

    std::shared_ptr<UIView> rootView;
    UIViewController* parent = nullptr;
    std::vector<std::shared_ptr<UIViewController>> children;
    Appearance state = Appearance::Disappeared;
    bool lastAnimated = false;
    bool beingPresented = false, beingDismissed = false, movingToParent = false, movingFromParent = false;
    std::string controllerTitle;
    UINavigationItem navItem;
    std::shared_ptr<UITabBarItem> tabItem;
    unsigned extendedEdges = UIRectEdgeAll;
    CGSize contentSize = {0, 0};
    bool hidesBottomBar = false;
    bool editing = false;

    UIModalPresentationStyle presentationStyle = UIModalPresentationFullScreen;
    UIModalTransitionStyle transitionStyle = UIModalTransitionStyleCoverVertical;
    UIModalPresentationStyle shownStyle = UIModalPresentationFullScreen; // the style presented in (after adapting)
    bool definesContext = false;
    std::shared_ptr<UIViewController> presented;
    UIViewController* presenter = nullptr;
    UIViewController* hiddenBeneath = nullptr; // the controller whose view a full-cover presentation hid
    bool transitioning = false;
    std::unique_ptr<UIPopoverPresentationController> popover;

    std::shared_ptr<bool> alive;
    uint64_t nextRequest = 1;
    std::vector<uint64_t> pending;
};
