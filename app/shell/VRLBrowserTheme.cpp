/*
 * Turns whole-number components and grey levels into the theme's colours, and applies the bar
 * colours to a navigation bar. Each call builds its colour afresh, so no state is shared.
 */
#include "app/shell/VRLBrowserTheme.h"

#include "platform/ui/UINavigationBar.h"

namespace
{

/// A component of n/255, computed in single precision.
constexpr double component(int n)
{
    // The quotient is rounded to float before it is widened: 152 gives the float nearest 0.596,
    // which differs slightly from the same division done in double.
    return static_cast<double>(static_cast<float>(n) / 255.0f);
}

constexpr UIColor rgb(int red, int green, int blue, double alpha)
{
    return UIColor::colorWithRed(component(red), component(green), component(blue), alpha);
}

} // namespace

UIColor VRLBrowserTheme::backgroundColor()
{
    return rgb(31, 32, 36, 1.0);
}

UIColor VRLBrowserTheme::tableViewHeaderBackgroundColor()
{
    return rgb(40, 42, 46, 0.95);
}

UIColor VRLBrowserTheme::tableViewSeparatorColor()
{
    return UIColor::colorWithWhite(0.1, 0.4);
}

UIColor VRLBrowserTheme::labelColor(double level)
{
    return UIColor::colorWithWhite(level, 1.0);
}

UIColor VRLBrowserTheme::labelColor()
{
    return labelColor(1.0);
}

UIColor VRLBrowserTheme::descriptionLabelColor()
{
    return labelColor(0.6);
}

UIColor VRLBrowserTheme::navigationBarColor()
{
    return rgb(25, 25, 30, 1.0);
}

UIColor VRLBrowserTheme::navigationBarTitleColor()
{
    // About 0.596, so close to, but not equal to, the 0.6 of descriptionLabelColor().
    return labelColor(component(152));
}

UIColor VRLBrowserTheme::tabBarColor()
{
    return rgb(30, 31, 34, 1.0);
}

void VRLBrowserTheme::styleNavigationBar(UINavigationBar& bar)
{
    bar.setBarTintColor(navigationBarColor());
    bar.setTintColor(navigationBarTitleColor());
    TextAttributes title;
    title.foregroundColor = navigationBarTitleColor();
    bar.setTitleTextAttributes(title);
    bar.setTranslucent(false);
}
