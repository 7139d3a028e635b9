/*
 * Draws a centred row of page dots and turns a tap into a step of one page. The setters store
 * their value and ask for a redraw. Drawing and tap handling both place the dots through
 * rectForDot, so a tap is measured against the dots as drawn. The current page is kept within the
 * page count, and setting it from code sends no event.
 */
#include "platform/ui/UIPageControl.h"

#include <algorithm>

UIPageControl::Appearance& UIPageControl::appearance()
{
    static Appearance shared;
    return shared;
}

UIPageControl::UIPageControl(const CGRect& frame)
    : UIControl(frame), dotColour(appearance().pageIndicatorTintColor.value_or(UIColor::colorWithWhite(1, 0.2))),
      currentColour(appearance().currentPageIndicatorTintColor.value_or(UIColor::whiteColor()))
{
    setBackgroundColor(std::nullopt);
    setOpaque(false);
}

void UIPageControl::setNumberOfPages(long count)
{
    pages = std::max(0L, count);
    // A smaller count pulls the current page in: with page 4 current, going from 5 pages to 3
    // leaves page 2.
    setCurrentPage(current);
    setNeedsDisplay();
}

void UIPageControl::setCurrentPage(long page)
{
    // The upper bound is held at 0 or more, as std::clamp needs it not below the lower one; with
    // no pages the current page is 0.
    current = std::clamp(page, 0L, std::max(0L, pages - 1));
    setNeedsDisplay();
}

void UIPageControl::setHidesForSinglePage(bool value)
{
    hidesSingle = value;
    setNeedsDisplay();
}

void UIPageControl::setPageIndicatorTintColor(const UIColor& color)
{
    dotColour = color;
    setNeedsDisplay();
}

void UIPageControl::setCurrentPageIndicatorTintColor(const UIColor& color)
{
    currentColour = color;
    setNeedsDisplay();
}

CGSize UIPageControl::sizeForNumberOfPages(long count) const
{
    if (count <= 0)
        return {0, 0};
    // The pitch runs from one dot's left edge to the next: 3 pages take 7 + 2 * 16 = 39.
    return {dotDiameter + (double)(count - 1) * dotPitch, dotDiameter};
}

CGRect UIPageControl::rectForDot(long page) const
{
    const CGRect b = bounds();
    const CGSize row = sizeForNumberOfPages(pages);
    const double x = CGRectGetMidX(b) - row.width / 2 + (double)page * dotPitch;
    const double y = CGRectGetMidY(b) - dotDiameter / 2;
    return CGRectMake(x, y, dotDiameter, dotDiameter);
}

void UIPageControl::drawRect(const CGRect&)
{
    if (pages == 0 || (hidesSingle && pages == 1))
        return;
    auto* context = UIGraphicsGetCurrentContext();
    if (context == nullptr)
        return;
    for (long i = 0; i < pages; ++i) {
        context->setFillColor(i == current ? currentColour : dotColour);
        context->fillEllipseInRect(rectForDot(i));
    }
}

void UIPageControl::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    // Read before the base class handles the touch, which may end the tracking.
    const bool wasTracking = isTracking();
    const bool inside = !touches.empty() && CGRectContainsPoint(bounds(), (*touches.begin())->locationInView(this));
    UIControl::touchesEnded(touches, event);
    if (!wasTracking || !inside || pages == 0 || (hidesSingle && pages == 1))
        return;
    const double x = (*touches.begin())->locationInView(this).x;
    // The split is the middle of the current dot, so a tap on the dot itself turns too.
    const long page = x < CGRectGetMidX(rectForDot(current)) ? current - 1 : current + 1;
    if (page < 0 || page >= pages)
        return;
    current = page;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}
