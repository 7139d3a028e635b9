// The theme's palette: each colour against its components out of 255 (divided in single precision) and alpha,
// and a background filled with it renders as those bytes.
#include "app/shell/VRLBrowserTheme.h"

#include "platform/ui/UIView.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

struct ThemeCase {
    const char* name;
    // Holds the function rather than a colour, so the theme is called inside the test body and not
    // while the cases are registered.
    std::function<UIColor()> colour;
    double red, green, blue; // out of 255
    double alpha;
};

// GoogleTest finds this overload through the argument's type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ThemeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ThemeColours : public ::testing::TestWithParam<ThemeCase>
{
};

// Dividing as float and then widening gives a slightly different value from dividing as double, so
// the exact comparisons need the same rounding: 31 / 255 differs between the two.
double singlePrecision(double outOf255)
{
    return static_cast<double>(static_cast<float>(outOf255) / 255.0f);
}

TEST_P(ThemeColours, MatchItsComponents)
{
    const ThemeCase& c = GetParam();
    const UIColor colour = c.colour();
    EXPECT_EQ(colour.red(), singlePrecision(c.red));
    EXPECT_EQ(colour.green(), singlePrecision(c.green));
    EXPECT_EQ(colour.blue(), singlePrecision(c.blue));
    // Alpha is given directly as a fraction, not out of 255, and is compared within a few units of
    // rounding.
    EXPECT_DOUBLE_EQ(colour.alpha(), c.alpha);
}

INSTANTIATE_TEST_SUITE_P(
    Palette, ThemeColours,
    ::testing::Values(ThemeCase{"Background", &VRLBrowserTheme::backgroundColor, 31, 32, 36, 1.0},
                      ThemeCase{"TableViewHeaderBackground", &VRLBrowserTheme::tableViewHeaderBackgroundColor, 40, 42,
                                46, 0.95},
                      ThemeCase{"NavigationBar", &VRLBrowserTheme::navigationBarColor, 25, 25, 30, 1.0},
                      ThemeCase{"NavigationBarTitle", &VRLBrowserTheme::navigationBarTitleColor, 152, 152, 152, 1.0},
                      ThemeCase{"TabBar", &VRLBrowserTheme::tabBarColor, 30, 31, 34, 1.0}),
    testsupport::byName);

TEST(VRLBrowserTheme, GreysAreWhiteLevels)
{
    EXPECT_EQ(VRLBrowserTheme::labelColor(), UIColor::colorWithWhite(1.0, 1.0));
    EXPECT_EQ(VRLBrowserTheme::descriptionLabelColor(), UIColor::colorWithWhite(0.6, 1.0));
    EXPECT_EQ(VRLBrowserTheme::tableViewSeparatorColor(), UIColor::colorWithWhite(0.1, 0.4));
    // Compared exactly: a level such as 0.7 would fail if it passed through single precision on
    // its way to the components.
    for (const double level : {0.0, 0.5, 0.7, 0.8, 1.0}) {
        const UIColor grey = VRLBrowserTheme::labelColor(level);
        EXPECT_EQ(grey.red(), level);
        EXPECT_EQ(grey.green(), level);
        EXPECT_EQ(grey.blue(), level);
        EXPECT_EQ(grey.alpha(), 1.0);
    }
}

TEST(VRLBrowserTheme, ABackgroundRendersAsItsBytes)
{
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 20, 20));
    view->setBackgroundColor(VRLBrowserTheme::backgroundColor());
    const juce::Image image = platform::ui::ViewSnapshot::render(*view, 2.0);
    ASSERT_TRUE(image.isValid());
    // At scale 2 the 20-point view becomes 40 x 40 pixels, so (20, 20) is in the middle, away from
    // any edge effects.
    const juce::Colour pixel = image.getPixelAt(20, 20);
    EXPECT_EQ(pixel.getRed(), 31);
    EXPECT_EQ(pixel.getGreen(), 32);
    EXPECT_EQ(pixel.getBlue(), 36);
    EXPECT_EQ(pixel.getAlpha(), 255);
}

} // namespace
