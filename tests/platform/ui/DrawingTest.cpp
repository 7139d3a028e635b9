// Pixels of drawn layers probed in snapshots at scale 1 and 2, at points computed from the layout: glows around
// an arc, shadow direction, a shadow cast into a clip from outside it, gradient ends, rounded clipping, tinted
// templates, cleared areas, group opacity and masks.
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace
{

using platform::ui::ViewSnapshot;

// A layer that runs a drawing function.
class DrawnLayer : public CALayer
{
public:
    std::function<void(CGContext&)> draw;
    void drawInContext(CGContext& c) override
    {
        if (draw)
            draw(c);
    }
};

std::shared_ptr<UIView> canvas(double w, double h, std::function<void(CGContext&)> draw)
{
    auto view = UIView::create(CGRectMake(0, 0, w, h));
    auto layer = std::make_shared<DrawnLayer>();
    layer->draw = std::move(draw);
    layer->setFrame(view->bounds());
    view->layer().addSublayer(layer);
    return view;
}

class Drawing : public ::testing::TestWithParam<double>
{
protected:
    double scale() const { return GetParam(); }
    juce::Colour at(const juce::Image& image, double x, double y) const
    {
        return ViewSnapshot::pixelAt(image, scale(), {x, y});
    }
};

// An arc of radius 40 around (60, 60) from 0 to pi, 4 points wide, glowing with blur 10.
void drawArc(CGContext& c, bool glow)
{
    c.setLineWidth(4);
    c.setStrokeColor(UIColor::colorWithRed(0, 0, 1, 1));
    if (glow)
        c.setShadowWithColor({0, 0}, 10, UIColor::colorWithRed(0, 0, 1, 0.95));
    c.beginPath();
    c.addArc(60, 60, 40, 0, std::numbers::pi, false);
    c.strokePath();
}

TEST_P(Drawing, GlowSurroundsTheArc)
{
    const auto plain = ViewSnapshot::render(*canvas(120, 120, [](CGContext& c) { drawArc(c, false); }), scale());
    const auto glowing = ViewSnapshot::render(*canvas(120, 120, [](CGContext& c) { drawArc(c, true); }), scale());
    // The arc runs through the bottom half (angles 0..pi turn clockwise on screen through (60, 100)).
    EXPECT_EQ(at(plain, 60, 100).getBlue(), 255);
    EXPECT_EQ(at(glowing, 60, 100).getBlue(), 255);
    EXPECT_EQ(at(plain, 60, 20).getAlpha(), 0); // the top half stays empty
    // 6 points outside and inside the stroke's edge the glow shows; without it nothing does.
    for (double y : {108.0, 92.0}) {
        EXPECT_EQ(at(plain, 60, y).getAlpha(), 0) << y;
        const auto g = at(glowing, 60, y);
        EXPECT_GT(g.getAlpha(), 20) << y;
        EXPECT_GT(g.getBlue(), 200) << y;
        EXPECT_LT(g.getRed(), 10) << y;
    }
    // The glow fades: far from the arc nothing is drawn.
    EXPECT_EQ(at(glowing, 60, 60).getAlpha(), 0);
    EXPECT_LT(at(glowing, 60, 108).getAlpha(), at(glowing, 60, 104).getAlpha());
}

TEST_P(Drawing, ShadowOffsetMovesTheShadowDown)
{
    const auto image = ViewSnapshot::render(*canvas(60, 60,
                                                    [](CGContext& c) {
                                                        c.setShadowWithColor({0, 4}, 0, UIColor::blackColor());
                                                        c.setFillColor(UIColor::whiteColor());
                                                        c.fillRect(CGRectMake(10, 10, 40, 20));
                                                    }),
                                            scale());
    EXPECT_EQ(at(image, 30, 20), juce::Colours::white);
    EXPECT_EQ(at(image, 30, 32), juce::Colours::black); // below the rectangle, within the 4-point offset
    EXPECT_EQ(at(image, 30, 8).getAlpha(), 0);          // nothing above
}

TEST_P(Drawing, ShapeOutsideTheClipCastsItsShadowIntoIt)
{
    // As a slider's inner shadow: clip to a bar, fill a rectangle just above it with a downward shadow.
    const auto image =
        ViewSnapshot::render(*canvas(100, 40,
                                     [](CGContext& c) {
                                         c.clipToRect(CGRectMake(0, 10, 100, 20));
                                         c.setShadowWithColor({0, 2}, 3, UIColor::colorWithWhite(0, 0.4));
                                         c.setFillColor(UIColor::blackColor());
                                         c.fillRect(CGRectMake(-5, 4, 110, 5));
                                     }),
                             scale());
    EXPECT_EQ(at(image, 50, 6).getAlpha(), 0);     // the shape itself is clipped away
    EXPECT_GT(at(image, 50, 10.5).getAlpha(), 10); // its shadow falls into the top of the bar
    EXPECT_EQ(at(image, 50, 25).getAlpha(), 0);    // and fades before the middle
}

TEST_P(Drawing, GradientLayerShowsItsEndColoursAtItsEnds)
{
    auto view = UIView::create(CGRectMake(0, 0, 40, 100));
    auto gradient = CAGradientLayer::layer();
    gradient->setFrame(view->bounds());
    gradient->setColors({UIColor::redColor(), UIColor::blueColor()});
    view->layer().addSublayer(gradient);
    const auto image = ViewSnapshot::render(*view, scale());
    const auto top = at(image, 20, 0), bottom = at(image, 20, 99.9), middle = at(image, 20, 50);
    EXPECT_GT(top.getRed(), 245);
    EXPECT_LT(top.getBlue(), 10);
    EXPECT_GT(bottom.getBlue(), 245);
    EXPECT_LT(bottom.getRed(), 10);
    EXPECT_NEAR(middle.getRed(), 128, 6);
    EXPECT_NEAR(middle.getBlue(), 128, 6);
    // Horizontal with locations: red holds until 0.5.
    gradient->setStartPoint({0, 0.5});
    gradient->setEndPoint({1, 0.5});
    gradient->setColors({UIColor::redColor(), UIColor::redColor(), UIColor::blueColor()});
    gradient->setLocations({0, 0.5, 1});
    const auto h = ViewSnapshot::render(*view, scale());
    EXPECT_GT(at(h, 15, 50).getRed(), 245);
    EXPECT_GT(at(h, 39.9, 50).getBlue(), 240);
}

TEST_P(Drawing, RoundedCornersClipTheSubviews)
{
    auto outer = UIView::create(CGRectMake(0, 0, 100, 100));
    auto card = UIView::create(CGRectMake(10, 10, 80, 80));
    card->layer().setCornerRadius(20);
    auto fill = UIView::create(card->bounds());
    fill->setBackgroundColor(UIColor::redColor());
    card->addSubview(fill);
    outer->addSubview(card);
    // Without clipping the square subview shows in the corner.
    auto image = ViewSnapshot::render(*outer, scale());
    EXPECT_EQ(at(image, 11, 11), juce::Colours::red);
    card->setClipsToBounds(true);
    image = ViewSnapshot::render(*outer, scale());
    EXPECT_EQ(at(image, 11, 11).getAlpha(), 0); // the corner, outside the radius
    EXPECT_EQ(at(image, 50, 50), juce::Colours::red);
    EXPECT_EQ(at(image, 50, 10.5), juce::Colours::red); // the straight top edge
    EXPECT_EQ(at(image, 10.5, 50), juce::Colours::red);
    // On the corner's diagonal: inside the arc at 0.25 of the radius from its centre's corner-most point.
    EXPECT_EQ(at(image, 30 - 20 * 0.6, 30 - 20 * 0.6), juce::Colours::red);
    EXPECT_EQ(at(image, 30 - 20 * 0.8, 30 - 20 * 0.8).getAlpha(), 0);
}

std::shared_ptr<UIImage> discImage()
{
    UIGraphicsBeginImageContextWithOptions({20, 20}, false, 2);
    UIGraphicsGetCurrentContext()->setFillColor(UIColor::blackColor());
    UIGraphicsGetCurrentContext()->fillEllipseInRect(CGRectMake(0, 0, 20, 20));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

TEST_P(Drawing, TemplateImagesTakeTheTint)
{
    auto plain = UIImageView::createWithImage(discImage());
    auto templ = UIImageView::createWithImage(discImage()->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
    templ->setTintColor(UIColor::greenColor());
    auto root = UIView::create(CGRectMake(0, 0, 60, 20));
    templ->setFrame(CGRectMake(30, 0, 20, 20));
    root->addSubview(plain);
    root->addSubview(templ);
    const auto image = ViewSnapshot::render(*root, scale());
    EXPECT_EQ(at(image, 10, 10), juce::Colours::black);
    EXPECT_EQ(at(image, 40, 10), juce::Colour(0xff00ff00));
    EXPECT_EQ(at(image, 30.5, 0.5).getAlpha(), 0); // outside the disc stays clear
}

TEST_P(Drawing, ClearRectAndClearBlendMakeTransparentHoles)
{
    const auto image = ViewSnapshot::render(*canvas(60, 60,
                                                    [](CGContext& c) {
                                                        c.setFillColor(UIColor::redColor());
                                                        c.fillRect(CGRectMake(0, 0, 60, 60));
                                                        c.clearRect(CGRectMake(0, 0, 10, 10));
                                                        c.setBlendMode(kCGBlendModeClear);
                                                        c.fillEllipseInRect(CGRectMake(20, 20, 20, 20));
                                                    }),
                                            scale());
    EXPECT_EQ(at(image, 5, 5).getAlpha(), 0);
    EXPECT_EQ(at(image, 30, 30).getAlpha(), 0);
    EXPECT_EQ(at(image, 21, 21), juce::Colours::red); // the ellipse's corner region keeps its fill
    EXPECT_EQ(at(image, 50, 50), juce::Colours::red);
}

TEST_P(Drawing, LayerOpacityAppliesToTheGroup)
{
    auto root = UIView::create(CGRectMake(0, 0, 60, 40));
    auto group = UIView::create(root->bounds());
    group->setAlpha(0.5);
    auto a = UIView::create(CGRectMake(0, 0, 40, 40));
    auto b = UIView::create(CGRectMake(20, 0, 40, 40));
    a->setBackgroundColor(UIColor::blackColor());
    b->setBackgroundColor(UIColor::blackColor());
    group->addSubview(a);
    group->addSubview(b);
    root->addSubview(group);
    const auto image = ViewSnapshot::render(*root, scale());
    // Where the two overlap the group is still half transparent (not 0.75 as two separate half-alpha fills).
    EXPECT_NEAR(at(image, 30, 20).getAlpha(), 128, 2);
    EXPECT_NEAR(at(image, 5, 20).getAlpha(), 128, 2);
}

TEST_P(Drawing, MaskLayerCutsTheContent)
{
    auto view = UIView::create(CGRectMake(0, 0, 40, 20));
    view->setBackgroundColor(UIColor::blueColor());
    auto mask = CALayer::layer();
    mask->setFrame(CGRectMake(0, 0, 20, 20));
    mask->setBackgroundColor(UIColor::blackColor());
    view->layer().setMask(mask);
    const auto image = ViewSnapshot::render(*view, scale());
    EXPECT_EQ(at(image, 10, 10), juce::Colours::blue);
    EXPECT_EQ(at(image, 30, 10).getAlpha(), 0);
}

TEST_P(Drawing, LayerShadowFallsOutsideTheBounds)
{
    auto root = UIView::create(CGRectMake(0, 0, 80, 80));
    auto card = UIView::create(CGRectMake(20, 20, 40, 40));
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer().setShadowOpacity(1);
    card->layer().setShadowOffset({0, 6});
    card->layer().setShadowRadius(2);
    root->addSubview(card);
    const auto image = ViewSnapshot::render(*root, scale());
    EXPECT_EQ(at(image, 40, 40), juce::Colours::white);
    const auto below = at(image, 40, 63);
    EXPECT_GT(below.getAlpha(), 128);
    EXPECT_LT(below.getBrightness(), 0.1f);
    EXPECT_EQ(at(image, 40, 12).getAlpha(), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, Drawing, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::string("Scale") + std::to_string((int)info.param);
                         });

} // namespace
