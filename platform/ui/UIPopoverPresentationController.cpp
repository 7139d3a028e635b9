#include "platform/ui/UIPopoverPresentationController.h"

#include "platform/ui/CGContext.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

UIPopoverPresentationController::~UIPopoverPresentationController()
{
    removeChrome();
}

// Placement --------------------------------------------------------------------------------------------------------

CGRect UIPopoverPresentationController::frameInWindow(const CGRect& windowBounds)
{
    CGSize size = controller.preferredContentSize();
    const CGRect area = CGRectInset(windowBounds, margin, margin);
    if (size.width <= 0)
        size.width = 320;
    if (size.height <= 0)
        size.height = 480;
    CGRect anchor = rect;
    const auto itemView = barItem ? barItem->shownView() : nullptr;
    if (itemView != nullptr && itemView->window() != nullptr)
        anchor = itemView->convertRectToView(itemView->bounds(), nullptr);
    else if (source != nullptr)
        anchor = source->convertRectToView(rect, nullptr);
    else
        anchor = CGRectMake(windowBounds.size.width / 2, windowBounds.origin.y + margin, 0, 0);
    shownAnchor = anchor;

    const bool vertical = (permitted & (UIPopoverArrowDirectionUp | UIPopoverArrowDirectionDown)) != 0;
    const bool horizontal = (permitted & (UIPopoverArrowDirectionLeft | UIPopoverArrowDirectionRight)) != 0;
    if (!vertical && horizontal) {
        // Beside the source: an arrow pointing left puts the content on the right, one pointing right on the left.
        const CGFloat right = CGRectGetMaxX(area) - (CGRectGetMaxX(anchor) + arrowHeight);
        const CGFloat left = (CGRectGetMinX(anchor) - arrowHeight) - CGRectGetMinX(area);
        const bool mayGoRight = (permitted & UIPopoverArrowDirectionLeft) != 0;
        const bool mayGoLeft = (permitted & UIPopoverArrowDirectionRight) != 0;
        const bool placeRight = mayGoRight && (!mayGoLeft || right >= std::min(size.width, left));
        const CGFloat room = std::max<CGFloat>(0, placeRight ? right : left);
        size.width = std::clamp<CGFloat>(size.width, 0, room);
        size.height = std::clamp<CGFloat>(size.height, 0, std::max<CGFloat>(0, area.size.height));
        const CGFloat y = std::clamp<CGFloat>(CGRectGetMidY(anchor) - size.height / 2, CGRectGetMinY(area),
                                              std::max(CGRectGetMinY(area), CGRectGetMaxY(area) - size.height));
        const CGFloat x =
            placeRight ? CGRectGetMaxX(anchor) + arrowHeight : CGRectGetMinX(anchor) - arrowHeight - size.width;
        shownArrow = placeRight ? UIPopoverArrowDirectionLeft : UIPopoverArrowDirectionRight;
        return CGRectMake(x, y, size.width, size.height);
    }

    size.width = std::clamp<CGFloat>(size.width, 0, std::max<CGFloat>(0, area.size.width));
    const CGFloat below = CGRectGetMaxY(area) - (CGRectGetMaxY(anchor) + arrowHeight);
    const CGFloat above = (CGRectGetMinY(anchor) - arrowHeight) - CGRectGetMinY(area);
    const bool mayGoDown = (permitted & UIPopoverArrowDirectionUp) != 0; // an arrow pointing up: content below
    const bool mayGoUp = (permitted & UIPopoverArrowDirectionDown) != 0; // an arrow pointing down: content above
    bool placeBelow = mayGoDown && (!mayGoUp || below >= std::min(size.height, above));
    CGFloat room = std::max<CGFloat>(0, placeBelow ? below : above);
    size.height = std::clamp<CGFloat>(size.height, 0, room);
    CGFloat x = std::clamp<CGFloat>(CGRectGetMidX(anchor) - size.width / 2, CGRectGetMinX(area),
                                    std::max(CGRectGetMinX(area), CGRectGetMaxX(area) - size.width));
    CGFloat y = placeBelow ? CGRectGetMaxY(anchor) + arrowHeight : CGRectGetMinY(anchor) - arrowHeight - size.height;
    shownArrow = placeBelow ? UIPopoverArrowDirectionUp : UIPopoverArrowDirectionDown;
    return CGRectMake(x, y, size.width, size.height);
}

// Chrome
// ---------------------------------------------------------------------------------------------------------------

std::shared_ptr<UIView> UIPopoverPresentationController::installChrome(UIWindow& window, const CGRect& contentFrame)
{
    removeChrome();
    dismissing = false;
    backdrop = std::make_shared<UIPopoverBackdropView>(window.bounds(), *this);
    backdrop->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    window.addSubview(backdrop);

    // The background covers the content and the arrow on the side of the source.
    CGRect frame = contentFrame;
    CGFloat offset = 0;
    switch (shownArrow) {
    case UIPopoverArrowDirectionUp:
        frame.origin.y -= arrowHeight;
        frame.size.height += arrowHeight;
        offset = CGRectGetMidX(shownAnchor) - CGRectGetMidX(contentFrame);
        break;
    case UIPopoverArrowDirectionDown:
        frame.size.height += arrowHeight;
        offset = CGRectGetMidX(shownAnchor) - CGRectGetMidX(contentFrame);
        break;
    case UIPopoverArrowDirectionLeft:
        frame.origin.x -= arrowHeight;
        frame.size.width += arrowHeight;
        offset = CGRectGetMidY(shownAnchor) - CGRectGetMidY(contentFrame);
        break;
    case UIPopoverArrowDirectionRight:
        frame.size.width += arrowHeight;
        offset = CGRectGetMidY(shownAnchor) - CGRectGetMidY(contentFrame);
        break;
    default:
        break;
    }
    chrome = std::make_shared<UIPopoverBackgroundView>(frame, background.value_or(UIColor::whiteColor()), shownArrow,
                                                       offset);
    backdrop->addSubview(chrome);
    // The content takes the background's rounded corners.
    if (auto content = controller.view()) {
        content->layer().setCornerRadius(UIPopoverBackgroundView::cornerRadius);
        content->setClipsToBounds(true);
    }
    return backdrop;
}

void UIPopoverPresentationController::removeChrome()
{
    if (backdrop == nullptr)
        return;
    backdrop->detach();
    backdrop->removeFromSuperview();
    backdrop.reset();
    chrome.reset();
    if (auto content = controller.viewIfLoaded()) {
        content->layer().setCornerRadius(0);
        content->setClipsToBounds(false);
    }
}

void UIPopoverPresentationController::dismissFromOutside()
{
    if (dismissing || backdrop == nullptr || controller.presentingViewController() == nullptr)
        return;
    if (popoverDelegate != nullptr && !popoverDelegate->popoverPresentationControllerShouldDismissPopover(*this))
        return;
    dismissing = true;
    // The delegate hears of it after the popover is gone; the controller may be gone by then too.
    std::weak_ptr<UIViewController> presented = controller.weak_from_this();
    const auto hold = presented.lock();
    controller.dismissViewControllerAnimated(true, [this, presented] {
        auto keep = presented.lock();
        if (keep == nullptr)
            return;
        dismissing = false;
        if (popoverDelegate != nullptr)
            popoverDelegate->popoverPresentationControllerDidDismissPopover(*this);
    });
    // Refused (its presenter is still in a transition): a later tap may try again.
    if (!controller.isBeingDismissed() && controller.presentingViewController() != nullptr)
        dismissing = false;
}

// Background ---------------------------------------------------------------------------------------------------------

UIPopoverBackgroundView::UIPopoverBackgroundView(const CGRect& frame, UIColor fill, UIPopoverArrowDirection arrow,
                                                 CGFloat arrowOffset)
    : UIView(frame), colour(fill), direction(arrow), offset(arrowOffset)
{
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

void UIPopoverBackgroundView::drawRect(const CGRect&)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (context == nullptr)
        return;
    const double a = UIPopoverPresentationController::arrowHeight;
    CGRect body = bounds();
    switch (direction) {
    case UIPopoverArrowDirectionUp:
        body.origin.y += a;
        body.size.height -= a;
        break;
    case UIPopoverArrowDirectionDown:
        body.size.height -= a;
        break;
    case UIPopoverArrowDirectionLeft:
        body.origin.x += a;
        body.size.width -= a;
        break;
    case UIPopoverArrowDirectionRight:
        body.size.width -= a;
        break;
    default:
        break;
    }
    const double r = std::min({cornerRadius, body.size.width / 2, body.size.height / 2});
    context->saveGState();
    context->setFillColor(colour);
    context->beginPath();
    const double x0 = CGRectGetMinX(body), x1 = CGRectGetMaxX(body);
    const double y0 = CGRectGetMinY(body), y1 = CGRectGetMaxY(body);
    context->moveToPoint(x0 + r, y0);
    context->addArcToPoint(x1, y0, x1, y0 + r, r);
    context->addArcToPoint(x1, y1, x1 - r, y1, r);
    context->addArcToPoint(x0, y1, x0, y1 - r, r);
    context->addArcToPoint(x0, y0, x0 + r, y0, r);
    context->closePath();
    context->fillPath();

    // The arrow: its tip toward the source, its base kept clear of the rounded corners.
    const double half = arrowBase / 2;
    context->beginPath();
    if (direction == UIPopoverArrowDirectionUp || direction == UIPopoverArrowDirectionDown) {
        const double lo = x0 + r + half, hi = std::max(lo, x1 - r - half);
        const double cx = std::clamp(CGRectGetMidX(body) + offset, lo, hi);
        const double base = direction == UIPopoverArrowDirectionUp ? y0 : y1;
        const double tip = direction == UIPopoverArrowDirectionUp ? y0 - a : y1 + a;
        context->moveToPoint(cx - half, base);
        context->addLineToPoint(cx, tip);
        context->addLineToPoint(cx + half, base);
    } else if (direction == UIPopoverArrowDirectionLeft || direction == UIPopoverArrowDirectionRight) {
        const double lo = y0 + r + half, hi = std::max(lo, y1 - r - half);
        const double cy = std::clamp(CGRectGetMidY(body) + offset, lo, hi);
        const double base = direction == UIPopoverArrowDirectionLeft ? x0 : x1;
        const double tip = direction == UIPopoverArrowDirectionLeft ? x0 - a : x1 + a;
        context->moveToPoint(base, cy - half);
        context->addLineToPoint(tip, cy);
        context->addLineToPoint(base, cy + half);
    }
    if (!context->isPathEmpty()) {
        context->closePath();
        context->fillPath();
    }
    context->restoreGState();
}

// Backdrop -----------------------------------------------------------------------------------------------------------

UIPopoverBackdropView::UIPopoverBackdropView(const CGRect& frame, UIPopoverPresentationController& owner)
    : UIView(frame), popover(&owner)
{
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

bool UIPopoverBackdropView::outsidePopover(const UITouchSet& touches) const
{
    if (popover == nullptr || touches.empty())
        return false;
    const CGPoint p = (*touches.begin())->locationInView(this);
    // Touches the popover's own views let through reach the backdrop too: only those outside it count.
    for (const auto& sub : subviews())
        if (!sub->isHidden() && CGRectContainsPoint(sub->frame(), p))
            return false;
    return true;
}

void UIPopoverBackdropView::touchesBegan(const UITouchSet& touches, UIEvent*)
{
    began = outsidePopover(touches);
}

void UIPopoverBackdropView::touchesEnded(const UITouchSet& touches, UIEvent*)
{
    const bool tapped = began && outsidePopover(touches);
    began = false;
    if (tapped && popover != nullptr)
        popover->dismissFromOutside();
}

void UIPopoverBackdropView::touchesCancelled(const UITouchSet&, UIEvent*)
{
    began = false;
}
