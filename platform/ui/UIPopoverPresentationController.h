#pragma once
// How a controller presented as a popover is placed: next to a source rectangle in a source view (or a bar
// button item), with the arrow directions allowed. The popover keeps its style in any window size unless the
// delegate asks for another one. While shown, the content sits on a rounded background whose arrow points at
// the source, over a transparent backdrop that fills the window: a tap on the backdrop outside the popover
// dismisses it when the delegate agrees, and the delegate then hears that the user dismissed it.
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <optional>

enum UIPopoverArrowDirection : unsigned {
    UIPopoverArrowDirectionUp = 1 << 0,
    UIPopoverArrowDirectionDown = 1 << 1,
    UIPopoverArrowDirectionLeft = 1 << 2,
    UIPopoverArrowDirectionRight = 1 << 3,
    UIPopoverArrowDirectionAny = 15,
    UIPopoverArrowDirectionUnknown = ~0u,
};

class UIPopoverPresentationController;
class UIWindow;

/// The popover's rounded background with its arrow, drawn in the popover's background colour.
class UIPopoverBackgroundView : public UIView
{
public:
    UIPopoverBackgroundView(const CGRect& frame, UIColor fill, UIPopoverArrowDirection arrow, CGFloat arrowOffset);
    UIPopoverArrowDirection arrowDirection() const { return direction; }
    /// Where the arrow's tip lies along its edge, from the middle of that edge (points).
    CGFloat arrowOffset() const { return offset; }
    void drawRect(const CGRect& rect) override;

    static constexpr double cornerRadius = 13;
    static constexpr double arrowBase = 36;

private:
    UIColor colour;
    UIPopoverArrowDirection direction;
    CGFloat offset;
};

/// The transparent view over the whole window beneath a popover; taps that begin and end on it, outside the
/// popover, ask the popover to go.
class UIPopoverBackdropView : public UIView
{
public:
    UIPopoverBackdropView(const CGRect& frame, UIPopoverPresentationController& popover);
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    /// Set while the popover is shown; the controller clears it when it goes.
    void detach() { popover = nullptr; }

private:
    bool outsidePopover(const UITouchSet& touches) const;
    UIPopoverPresentationController* popover;
    bool began = false;
};

class UIPopoverPresentationControllerDelegate
{
public:
    virtual ~UIPopoverPresentationControllerDelegate() = default;
    /// The style the popover takes in a compact window; none keeps it a popover.
    virtual UIModalPresentationStyle
    adaptivePresentationStyleForPresentationController(UIPopoverPresentationController& controller)
    {
        (void)controller;
        return UIModalPresentationFullScreen;
    }
    virtual bool popoverPresentationControllerShouldDismissPopover(UIPopoverPresentationController& controller)
    {
        (void)controller;
        return true;
    }
    virtual void popoverPresentationControllerDidDismissPopover(UIPopoverPresentationController& controller)
    {
        (void)controller;
    }
};

class UIPopoverPresentationController
{
public:
    explicit UIPopoverPresentationController(UIViewController& presented) : controller(presented) {}
    ~UIPopoverPresentationController();
    UIPopoverPresentationController(const UIPopoverPresentationController&) = delete;
    UIPopoverPresentationController& operator=(const UIPopoverPresentationController&) = delete;

    UIViewController& presentedViewController() const { return controller; }

    UIView* sourceView() const { return source; }
    void setSourceView(UIView* view) { source = view; }
    CGRect sourceRect() const { return rect; }
    void setSourceRect(const CGRect& value) { rect = value; }
    std::shared_ptr<UIBarButtonItem> barButtonItem() const { return barItem; }
    void setBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { barItem = std::move(item); }
    unsigned permittedArrowDirections() const { return permitted; }
    void setPermittedArrowDirections(unsigned directions) { permitted = directions; }
    /// The direction the arrow points in once shown (unknown before).
    UIPopoverArrowDirection arrowDirection() const { return shownArrow; }
    std::optional<UIColor> backgroundColor() const { return background; }
    void setBackgroundColor(std::optional<UIColor> color) { background = color; }
    UIPopoverPresentationControllerDelegate* delegate() const { return popoverDelegate; }
    void setDelegate(UIPopoverPresentationControllerDelegate* delegate) { popoverDelegate = delegate; }

    /// Where the popover's content goes in window coordinates for a window of `windowBounds`: the presented
    /// controller's preferred content size (clamped to what fits, never negative), beside the source rectangle
    /// (the bar button item's view when one is set and shown) on the side the allowed arrows and the room
    /// choose: above or below when up or down arrows are allowed, else left or right. Also sets
    /// `arrowDirection`.
    CGRect frameInWindow(const CGRect& windowBounds);

    /// The backdrop and the background while the popover is shown; null otherwise.
    UIView* backdropView() const { return backdrop.get(); }
    UIPopoverBackgroundView* backgroundView() const { return chrome.get(); }
    /// A tap outside the popover: asks the delegate whether to dismiss; if so dismisses the presented
    /// controller (animated) and then tells the delegate. Ignored while a dismissal is under way.
    void dismissFromOutside();

    /// The popover's distance from the window's edges (points) and the arrow's depth.
    static constexpr double margin = 10;
    static constexpr double arrowHeight = 13;

private:
    friend class UIViewController;
    /// Puts the backdrop over the window and the background behind `contentFrame`; returns the backdrop, the
    /// view the content goes into (its coordinates are the window's).
    std::shared_ptr<UIView> installChrome(UIWindow& window, const CGRect& contentFrame);
    void removeChrome();

    UIViewController& controller;
    UIView* source = nullptr;
    CGRect rect = CGRectZero;
    std::shared_ptr<UIBarButtonItem> barItem;
    unsigned permitted = UIPopoverArrowDirectionAny;
    UIPopoverArrowDirection shownArrow = UIPopoverArrowDirectionUnknown;
    std::optional<UIColor> background;
    UIPopoverPresentationControllerDelegate* popoverDelegate = nullptr;
    CGRect shownAnchor = CGRectZero; // the source in window coordinates, from the last placement
    std::shared_ptr<UIPopoverBackdropView> backdrop;
    std::shared_ptr<UIPopoverBackgroundView> chrome;
    bool dismissing = false;
};
