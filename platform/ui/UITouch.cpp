/*
 * Touch locations are stored in window coordinates and converted at each request, so the answer
 * follows a view that has since moved.
 */
#include "platform/ui/UITouch.h"

#include "platform/ui/UIView.h"

namespace
{
CGPoint fromWindow(CGPoint p, const UIView* view)
{
    return view == nullptr ? p : view->convertPointFromView(p, nullptr);
}
} // namespace

CGPoint UITouch::locationInView(const UIView* view) const
{
    return fromWindow(windowLocation, view);
}
CGPoint UITouch::previousLocationInView(const UIView* view) const
{
    return fromWindow(previousWindowLocation, view);
}
