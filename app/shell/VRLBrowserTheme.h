#pragma once
// The dark theme's palette shared by the browsers, lists, table cells, settings, equaliser and player screens.
// Components are whole numbers out of 255 divided in single precision, so every screen gets the same values.
#include "platform/ui/UIColor.h"

class UINavigationBar;

class VRLBrowserTheme
{
public:
    VRLBrowserTheme() = delete;

    /// Screen and table backgrounds: 31, 32, 36.
    static UIColor backgroundColor();
    /// Table section headers: 40, 42, 46 at alpha 0.95.
    static UIColor tableViewHeaderBackgroundColor();
    /// Table separators: grey 0.1 at alpha 0.4.
    static UIColor tableViewSeparatorColor();
    /// Grey text of the given level (0 black .. 1 white), opaque.
    static UIColor labelColor(double level);
    /// Primary text: white.
    static UIColor labelColor();
    /// Secondary text: grey 0.6.
    static UIColor descriptionLabelColor();
    /// Navigation bars: 25, 25, 30.
    static UIColor navigationBarColor();
    /// Navigation bar titles and tint: grey 152/255.
    static UIColor navigationBarTitleColor();
    /// The browsers' tab bars: 30, 31, 34.
    static UIColor tabBarColor();

    /// Dresses a navigation bar in the theme: its colour, grey tint and titles, opaque.
    static void styleNavigationBar(UINavigationBar& bar);
};
