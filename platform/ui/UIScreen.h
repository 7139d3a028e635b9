#pragma once
// The screen: bounds in points (the program window's content size; 375 x 667 until a window sets it) and the
// scale (device pixels per point: the display's scale when a window is shown, else 2).
#include "platform/ui/CGGeometry.h"

class UIScreen
{
public:
    static UIScreen& mainScreen();

    CGRect bounds() const { return screenBounds; }
    CGFloat scale() const { return screenScale; }

    /// Set by the window host (and by tests and tools that render at another size or scale).
    void setBounds(const CGRect& bounds) { screenBounds = bounds; }
    void setScale(CGFloat scale) { screenScale = scale > 0 ? scale : 1; }

private:
    CGRect screenBounds = CGRectMake(0, 0, 375, 667);
    CGFloat screenScale = 2;
};
