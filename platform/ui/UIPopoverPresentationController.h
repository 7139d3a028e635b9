#pragma once
// How a controller presented as a popover is placed: next to a source rectangle in a source view (or a bar
// button item), with the arrow directions allowed. The popover keeps its style in any window size unless the
// delegate asks for another one.
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIColor.h"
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

class UIPopoverPresentationControllerDelegate
{
public:
    virtual ~UIPopoverPresentationControllerDelegate() = default;
    /// The style the popover takes in a compact window; none keeps it a popover.
    virtual UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        UIPopoverPresentationController& controller)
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
    /// on the side the allowed arrows and the room choose. Also sets `arrowDirection`.
    CGRect frameInWindow(const CGRect& windowBounds);

    /// The popover's distance from the window's edges (points) and the arrow's depth.
    static constexpr double margin = 10;
    static constexpr double arrowHeight = 13;

private:
    UIViewController& controller;
    UIView* source = nullptr;
    CGRect rect = CGRectZero;
    std::shared_ptr<UIBarButtonItem> barItem;
    unsigned permitted = UIPopoverArrowDirectionAny;
    UIPopoverArrowDirection shownArrow = UIPopoverArrowDirectionUnknown;
    std::optional<UIColor> background;
    UIPopoverPresentationControllerDelegate* popoverDelegate = nullptr;
};
