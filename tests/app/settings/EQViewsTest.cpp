/*
 * Checks the equaliser's curve view and its background view in two ways: by the geometry and
 * redraw flags they report, and by pixels read back from headless renders. Expected positions are
 * worked out here from the view size, with bands at elevenths of the width and gains between 8
 * points inside the top and bottom. Rendering also clears a layer's redraw request, so the flag
 * checks depend on where each render stands. The last test stacks both views over black to show
 * that they work together.
 */
#include "app/settings/VRLEQBackgroundView.h"
#include "app/settings/VRLEQCurveView.h"

#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace
{

using platform::ui::ViewSnapshot;

// Rendering and probing must use the same scale, or a point would be looked up at the wrong pixel.
constexpr double kScale = 2;

juce::Colour at(const juce::Image& image, CGFloat x, CGFloat y)
{
    return ViewSnapshot::pixelAt(image, kScale, {x, y});
}

::testing::AssertionResult isRGB(juce::Colour c, int r, int g, int b, int alpha = 255)
{
    // Each channel may be off by 3, which leaves room for rounding: alpha 0.5 of 255 is 127.5 and
    // is expected as 128.
    const int tolerance = 3;
    if (std::abs(c.getRed() - r) <= tolerance && std::abs(c.getGreen() - g) <= tolerance &&
        std::abs(c.getBlue() - b) <= tolerance && std::abs(c.getAlpha() - alpha) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << c.toDisplayString(true) << " is not (" << r << ", " << g << ", "
                                         << b << ", alpha " << alpha << ")";
}

// The height of a gain in the band view: +12 dB 8 points below the top, -12 dB 8 points above the bottom.
double gainHeight(double gain, double top, double height)
{
    // In a 200-point view with top 0, +12 dB gives 8, +6 dB gives 54, 0 dB gives 100 and -12 dB
    // gives 192.
    return top + 8 + (height - 16) * (12 - gain) / 24;
}

struct CurveCase {
    std::string name;
    CGRect frame;
    std::array<float, 10> gains;
    // When set, the gains above are ignored and no setter is called, so the view's initial 6 dB
    // per band is what gets checked.
    bool useDefaults;
};

class CurvePoints : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P(CurvePoints, BandPointsLieAtTheirGainsBetweenTheZeroLevels)
{
    const auto& c = GetParam();
    auto view = VRLEQCurveView::create(c.frame);
    view->setBounds(CGRectMake(7, -3, c.frame.size.width, c.frame.size.height)); // bounds need not start at 0
    if (!c.useDefaults)
        for (size_t band = 0; band < 10; ++band)
            view->setEQGain(c.gains[band], band);
    const auto points = view->outlinePoints();
    // Ten band points, a zero-level point at either end, and a repeat of the first that closes the
    // outline. The check is fatal because the lines below index up to 12.
    ASSERT_EQ(points.size(), 13u);
    const double left = 7, top = -3, width = c.frame.size.width, height = c.frame.size.height;
    const double zero = gainHeight(0, top, height);
    // The outline starts on the 0 dB level directly under band 0, so points 0 and 1 share their x.
    EXPECT_NEAR(points[0].x, left + width / 11, 1e-9);
    EXPECT_NEAR(points[0].y, zero, 1e-9);
    for (size_t i = 0; i < 10; ++i) {
        const double gain = c.useDefaults ? 6.0 : c.gains[i];
        EXPECT_NEAR(points[i + 1].x, left + (i + 1) * width / 11, 1e-9) << "band " << i;
        EXPECT_NEAR(points[i + 1].y, gainHeight(gain, top, height), 1e-4) << "band " << i;
    }
    // Back down to the 0 dB level at band 9's own x, which makes the last side vertical too.
    EXPECT_NEAR(points[11].x, left + 10 * width / 11, 1e-9);
    EXPECT_NEAR(points[11].y, zero, 1e-9);
    EXPECT_EQ(points[12], points[0]);
}

// A width of 330 puts the bands exactly 30 points apart. The ramp uses 355 by 163, where spacing
// and heights are not whole numbers, so rounding to whole points would show up.
const CurveCase kCurveCases[] = {
    {"DefaultsAreSixDecibels", CGRectMake(0, 0, 330, 200), {}, true},
    {"Flat", CGRectMake(10, 20, 330, 200), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},
    {"Extremes", CGRectMake(0, 0, 330, 200), {12, -12, 12, -12, 12, -12, 12, -12, 12, -12}, false},
    {"Ramp", CGRectMake(0, 0, 355, 163), {-12, -9.5f, -7, -4.5f, -1.5f, 0.5f, 3, 5.5f, 8, 11.5f}, false},
};

INSTANTIATE_TEST_SUITE_P(VRLEQCurveView, CurvePoints, ::testing::ValuesIn(kCurveCases), testsupport::byName);

// The calls that must not request a redraw come first, while the flag is clear. Once a real change
// has set it, it stays set until the next render, so later checks would prove nothing.
TEST(VRLEQCurveView, RedrawsOnlyForAChangedValue)
{
    auto view = VRLEQCurveView::create(CGRectMake(0, 0, 330, 200));
    ViewSnapshot::render(*view, 1); // draws, clearing the request
    ASSERT_FALSE(view->layer().needsDisplay());
    // The gain comes first, then the band. Index 10 is one past the last band, and the call must
    // leave band 9 at its initial 6 dB.
    view->setEQGain(3, 10);
    EXPECT_FALSE(view->layer().needsDisplay()) << "band 10 does not exist";
    EXPECT_EQ(view->bandGain()[9], 6.0f);
    view->setEQGain(6, 4);
    EXPECT_FALSE(view->layer().needsDisplay()) << "same gain";
    view->setOn(true);
    EXPECT_FALSE(view->layer().needsDisplay()) << "already on";
    view->setEQGain(-2, 4);
    EXPECT_TRUE(view->layer().needsDisplay());
    EXPECT_EQ(view->bandGain()[4], -2.0f);
    // Clears the request left by the gain change, so that the switch is tested on its own.
    ViewSnapshot::render(*view, 1);
    view->setOn(false);
    EXPECT_TRUE(view->layer().needsDisplay());
    EXPECT_FALSE(view->on());
}

// Band 4 (x = 150 in a 330-point view) at +12 dB lifts the curve to y = 8; the rest stay at 0 dB (y = 100).
TEST(VRLEQCurveView, FillAndOutlineFollowTheSwitch)
{
    auto view = VRLEQCurveView::create(CGRectMake(0, 0, 330, 200));
    for (size_t band = 0; band < 10; ++band)
        view->setEQGain(band == 4 ? 12.0f : 0.0f, band);
    const auto onImage = ViewSnapshot::render(*view, kScale);
    // Inside the raised region: the fill at alpha 0.5.
    EXPECT_TRUE(isRGB(at(onImage, 150, 90), 34, 176, 252, 128));
    // The outline along the 0 dB level far from the raised band: stroked at full strength.
    EXPECT_GE(at(onImage, 280, 100).getAlpha(), 200);
    // x = 280 lies between bands 8 (270) and 9 (300), both at 0 dB. The curve is flat there, so 10
    // points higher nothing is painted.
    EXPECT_EQ(at(onImage, 280, 90).getAlpha(), 0);
    EXPECT_EQ(at(onImage, 150, 120).getAlpha(), 0) << "nothing below the 0 dB level";

    view->setOn(false);
    const auto offImage = ViewSnapshot::render(*view, kScale);
    EXPECT_TRUE(isRGB(at(offImage, 150, 90), 34, 176, 252, 115)); // alpha 0.45
    EXPECT_LE(at(offImage, 280, 100).getAlpha(), 10) << "no outline when off";
}

// Guide line k lies at y = 8 + (H - 16) * k / 8; slot i is centred at x = (i + 1) * W / 11, 8 points wide, from
// y = 6 to H - 6.
void expectBackground(const juce::Image& image, double width, double height, const std::string& when)
{
    SCOPED_TRACE(when);
    const double interval = width / 11;
    // With a width of 330 this is x = 45, clear of the slots that cover 26 to 34 and 56 to 64, so
    // the guides are probed without a slot in the way.
    const double between = interval * 1.5; // halfway between the slots of bands 0 and 1
    for (int k = 0; k <= 8; ++k) {
        const double y = 8 + (height - 16) * k / 8.0;
        EXPECT_TRUE(isRGB(at(image, between, y), 43, 44, 48)) << "guide " << k;
        // Probes at 4.5 and 3 points bracket the guide's start at 4; the probe 3 points from the
        // right edge checks the matching inset there.
        EXPECT_TRUE(isRGB(at(image, 4.5, y), 43, 44, 48)) << "guide " << k << " starts 4 points in";
        EXPECT_EQ(at(image, 3, y).getAlpha(), 0) << "guide " << k;
        EXPECT_EQ(at(image, width - 3, y).getAlpha(), 0) << "guide " << k;
        if (k < 8) {
            // Half a guide interval further down: at height 200 the guides are 23 points apart, so
            // this looks 11.5 below each. The last guide has none after it.
            EXPECT_EQ(at(image, between, y + (height - 16) / 16).getAlpha(), 0) << "between guides " << k;
        }
    }
    for (int i = 0; i < 10; ++i) {
        const double centre = (i + 1) * interval;
        // Guide 4 runs exactly through the middle of the height, so the probe sits 3 points lower
        // to meet the slot's fill and not the line.
        EXPECT_TRUE(isRGB(at(image, centre, height / 2 + 3), 25, 26, 29)) << "slot " << i << " fill";
        EXPECT_TRUE(isRGB(at(image, centre - 4, height / 2 + 3), 33, 32, 39)) << "slot " << i << " left edge";
        EXPECT_TRUE(isRGB(at(image, centre + 4, height / 2 + 3), 33, 32, 39)) << "slot " << i << " right edge";
        EXPECT_TRUE(isRGB(at(image, centre, 6), 33, 32, 39)) << "slot " << i << " top";
        EXPECT_TRUE(isRGB(at(image, centre, height - 6), 33, 32, 39)) << "slot " << i << " bottom";
        EXPECT_EQ(at(image, centre, 4).getAlpha(), 0) << "slot " << i << " above";
        EXPECT_EQ(at(image, centre - 6, height / 2 + 3).getAlpha(), 0) << "slot " << i << " beside";
    }
}

TEST(VRLEQBackgroundView, GuideLinesAndSlotsFollowAResize)
{
    auto view = VRLEQBackgroundView::create(CGRectMake(10, 20, 330, 200));
    ASSERT_NE(view->bgLayer(), nullptr);
    EXPECT_EQ(view->bgLayer()->superlayer(), &view->layer());
    // The view's own origin (10, 20) must not appear here, since the layer is placed in the view's
    // coordinates.
    EXPECT_EQ(view->bgLayer()->frame(), CGRectMake(0, 0, 330, 200));
    expectBackground(ViewSnapshot::render(*view, kScale), 330, 200, "created");

    view->setFrame(CGRectMake(0, 0, 220, 300));
    EXPECT_EQ(view->bgLayer()->frame(), CGRectMake(0, 0, 220, 300));
    // Has to be read before the next render, which clears the request.
    EXPECT_TRUE(view->bgLayer()->needsDisplay()) << "a new size draws the background again";
    expectBackground(ViewSnapshot::render(*view, kScale), 220, 300, "resized");

    view->setFrame(CGRectMake(40, 50, 220, 300));
    EXPECT_FALSE(view->bgLayer()->needsDisplay()) << "a move alone keeps the drawing";
}

// The curve lies over the background: the guide lines and slots show through wherever the curve leaves them.
TEST(VRLEQCurveView, LeavesTheBackgroundVisibleBeneath)
{
    auto root = UIView::create(CGRectMake(0, 0, 330, 200));
    root->setBackgroundColor(UIColor::blackColor());
    // Added before the curve, so it lies underneath. The opaque black root makes every probed
    // pixel fully opaque, as isRGB expects by default.
    root->addSubview(VRLEQBackgroundView::create(root->bounds()));
    auto curve = VRLEQCurveView::create(root->bounds());
    for (size_t band = 0; band < 10; ++band)
        curve->setEQGain(0, band);
    root->addSubview(curve);
    const auto image = ViewSnapshot::render(*root, kScale);
    // With all gains at 0 dB the curve stays at y = 100, far from these probes. Guides lie at 8 +
    // 23k, so y = 150 misses the one at 146 and y = 20 falls between 8 and 31.
    EXPECT_TRUE(isRGB(at(image, 45, 8), 43, 44, 48)) << "the +12 dB guide";
    EXPECT_TRUE(isRGB(at(image, 30, 150), 25, 26, 29)) << "band 0's slot";
    EXPECT_TRUE(isRGB(at(image, 45, 20), 0, 0, 0)) << "the black beneath";
}

} // namespace
