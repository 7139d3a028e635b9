#pragma once
// The touches a person makes to delete a row: a drag to the left over it, which shows its Delete button, then a
// tap on that button. Sent to the window as the mouse's touches are, so the table's own gesture handling decides.
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWindow.h"

namespace browsertest
{

/// Drags the row (its frame in the window) to the left far enough to show its Delete button; `t` is the touch
/// clock, moved on past the drag.
inline void swipeRowOpen(UIWindow& window, const CGRect& row, double& t)
{
    const CGPoint from{300, CGRectGetMidY(row)};
    window.sendTouchBegan(from, t += 1);
    for (int i = 1; i <= 12; ++i)
        window.sendTouchMoved({from.x - 10.0 * i, from.y}, t += 0.01);
    window.sendTouchEnded({from.x - 120, from.y}, t += 0.01);
}

/// The button a swiped cell shows (null when none).
inline UIButton* revealedButton(const UIView& cell)
{
    UIButton* button = nullptr;
    for (const auto& view : cell.subviews())
        if (auto* found = dynamic_cast<UIButton*>(view.get()))
            button = found;
    return button;
}

/// A tap in the middle of the view.
inline void tapCentre(UIWindow& window, const UIView& view, double& t)
{
    const CGRect inWindow = view.convertRectToView(view.bounds(), nullptr);
    const CGPoint centre{CGRectGetMidX(inWindow), CGRectGetMidY(inWindow)};
    window.sendTouchBegan(centre, t += 1);
    window.sendTouchEnded(centre, t += 0.05);
}

} // namespace browsertest
