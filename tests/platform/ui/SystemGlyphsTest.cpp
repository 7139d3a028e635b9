// The system glyphs rendered at scale 1 and 2 and probed at points computed from their natural geometry: strokes
// where the shape runs, nothing where it does not, fitting into boxes of other sizes and template tinting.
#include "platform/ui/SystemGlyphs.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using platform::ui::SystemGlyph;
using platform::ui::SystemGlyphs;
using platform::ui::ViewSnapshot;

class GlyphLayer : public CALayer
{
public:
    std::function<void(CGContext&)> draw;
    void drawInContext(CGContext& c) override
    {
        if (draw)
            draw(c);
    }
};

std::shared_ptr<UIView> glyphCanvas(double w, double h, std::function<void(CGContext&)> draw)
{
    auto view = UIView::create(CGRectMake(0, 0, w, h));
    auto layer = std::make_shared<GlyphLayer>();
    layer->draw = std::move(draw);
    layer->setFrame(view->bounds());
    view->layer().addSublayer(layer);
    return view;
}

const UIColor red = UIColor::redColor();

// A glyph drawn in red at its natural size with its top-left at (10, 10) of a 40 x 40 glyphCanvas.
juce::Image renderGlyph(SystemGlyph glyph, double scale)
{
    const CGSize n = SystemGlyphs::naturalSize(glyph);
    return ViewSnapshot::render(*glyphCanvas(40, 40,
                                             [glyph, n](CGContext& c) {
                                                 SystemGlyphs::draw(c, glyph, CGRectMake(10, 10, n.width, n.height),
                                                                    red, UIColor::whiteColor());
                                             }),
                                scale);
}

struct Probe {
    double x, y;  // in the glyph's natural coordinates
    bool inked;   // red expected (true) or nothing drawn (false)
    bool white{}; // for the clear button's cross: white expected
};

struct GlyphCase {
    std::string name;
    SystemGlyph glyph;
    std::vector<Probe> probes;
};

class GlyphProbes : public ::testing::TestWithParam<std::tuple<GlyphCase, double>>
{
};

TEST_P(GlyphProbes, InkLiesOnTheShapeOnly)
{
    const auto& [c, scale] = GetParam();
    const auto image = renderGlyph(c.glyph, scale);
    for (const auto& p : c.probes) {
        const auto px = ViewSnapshot::pixelAt(image, scale, {10 + p.x, 10 + p.y});
        if (p.white) {
            EXPECT_GT(px.getRed(), 230) << p.x << "," << p.y;
            EXPECT_GT(px.getGreen(), 230) << p.x << "," << p.y;
        } else if (p.inked) {
            EXPECT_GT(px.getAlpha(), 200) << p.x << "," << p.y;
            EXPECT_GT(px.getRed(), 230) << p.x << "," << p.y;
            EXPECT_LT(px.getGreen(), 30) << p.x << "," << p.y;
        } else {
            EXPECT_EQ(px.getAlpha(), 0) << p.x << "," << p.y;
        }
    }
    // Nothing spills outside the glyph's natural rectangle.
    const CGSize n = SystemGlyphs::naturalSize(c.glyph);
    for (CGPoint outside : {CGPoint{8, 10 + n.height / 2}, CGPoint{12 + n.width, 10 + n.height / 2},
                            CGPoint{10 + n.width / 2, 8}, CGPoint{10 + n.width / 2, 12 + n.height}})
        EXPECT_EQ(ViewSnapshot::pixelAt(image, scale, outside).getAlpha(), 0) << outside.x << "," << outside.y;
}

const GlyphCase glyphCases[] = {
    // The chevron: its tip at the right middle, its arms at the left ends; open on the left in the middle.
    {"DisclosureChevron",
     SystemGlyph::DisclosureChevron,
     {{6.3, 6.5, true}, {2, 2, true}, {2, 11, true}, {1.5, 6.5, false}}},
    // The check: the short arm's bottom and the long arm's middle; the empty top-left and bottom-right.
    {"Checkmark", SystemGlyph::Checkmark, {{5, 9.3, true}, {9, 5.3, true}, {2, 2, false}, {12, 9.5, false}}},
    // The ring's left and top, its empty middle, and the handle.
    {"Magnifier",
     SystemGlyph::Magnifier,
     {{1.1, 5.25, true}, {5.25, 1.1, true}, {5.25, 5.25, false}, {10.5, 10.5, true}, {12, 1.5, false}}},
    // A filled circle with a white cross through the centre; corners empty.
    {"ClearButton",
     SystemGlyph::ClearButton,
     {{7, 7, true, true}, {7, 2, true}, {2, 7, true}, {0.5, 0.5, false}, {9, 9, true, true}}},
    // The plus: both bars, the empty quarters.
    {"Add",
     SystemGlyph::Add,
     {{3, 11, true}, {19, 11, true}, {11, 3, true}, {11, 19, true}, {5, 5, false}, {17, 17, false}}},
    {"Search",
     SystemGlyph::Search,
     {{1.8, 8.2, true}, {8.2, 1.8, true}, {8, 8, false}, {16, 16, true}, {18, 2, false}}},
    // The triangle: filled inside, empty above the slope.
    {"Play", SystemGlyph::Play, {{4, 9, true}, {12, 9, true}, {2, 2.5, true}, {12, 3, false}, {12, 15, false}}},
};

INSTANTIATE_TEST_SUITE_P(SystemGlyphs, GlyphProbes,
                         ::testing::Combine(::testing::ValuesIn(glyphCases), ::testing::Values(1.0, 2.0)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_x" + std::to_string((int)std::get<1>(info.param));
                         });

TEST(SystemGlyphs, FittingKeepsTheShapeAndCentres)
{
    // The plus (square) in a wide box: as high as the box, centred across.
    const CGRect r = SystemGlyphs::fittedRect(SystemGlyph::Add, CGRectMake(0, 0, 100, 44));
    EXPECT_DOUBLE_EQ(r.size.width, 44);
    EXPECT_DOUBLE_EQ(r.size.height, 44);
    EXPECT_DOUBLE_EQ(r.origin.x, 28);
    EXPECT_DOUBLE_EQ(r.origin.y, 0);
    // The chevron (8 x 13) in a 16-point square: 13 * k = 16.
    const CGRect c = SystemGlyphs::fittedRect(SystemGlyph::DisclosureChevron, CGRectMake(0, 0, 16, 16));
    EXPECT_NEAR(c.size.width, 8 * 16.0 / 13.0, 1e-9);
    EXPECT_DOUBLE_EQ(c.size.height, 16);
    // An empty box takes nothing and draws nothing.
    const CGRect e = SystemGlyphs::fittedRect(SystemGlyph::Play, CGRectMake(5, 5, 0, 10));
    EXPECT_DOUBLE_EQ(e.size.width, 0);
    const auto image = ViewSnapshot::render(
        *glyphCanvas(20, 20,
                     [](CGContext& c) { SystemGlyphs::draw(c, SystemGlyph::Play, CGRectMake(5, 5, 0, 10), red); }),
        1);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {5, 10}).getAlpha(), 0);
}

TEST(SystemGlyphs, ScaledPlusKeepsItsProportions)
{
    // The plus drawn at twice its size: the bars cross at the box's centre and stay 4 points thick.
    const auto image = ViewSnapshot::render(
        *glyphCanvas(60, 60,
                     [](CGContext& c) { SystemGlyphs::draw(c, SystemGlyph::Add, CGRectMake(8, 8, 44, 44), red); }),
        1);
    EXPECT_GT(ViewSnapshot::pixelAt(image, 1, {30, 30}).getAlpha(), 200);
    EXPECT_GT(ViewSnapshot::pixelAt(image, 1, {30, 12.5}).getAlpha(), 200); // the vertical bar near its top end
    EXPECT_GT(ViewSnapshot::pixelAt(image, 1, {31.5, 20}).getAlpha(), 200); // within 2 points of the bar's axis
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {33, 20}).getAlpha(), 0);     // 3 points off it, nothing
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {30, 10}).getAlpha(), 0);     // before the bar begins
}

TEST(SystemGlyphs, TemplateImageTakesTheTintOfItsView)
{
    auto glyph = SystemGlyphs::templateImage(SystemGlyph::Play, 2);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->renderingMode(), UIImageRenderingModeAlwaysTemplate);
    EXPECT_DOUBLE_EQ(glyph->size().width, 16);
    EXPECT_DOUBLE_EQ(glyph->size().height, 18);
    auto view = std::make_shared<UIImageView>(glyph);
    view->setFrame(CGRectMake(0, 0, 16, 18));
    view->setTintColor(UIColor::greenColor());
    const auto image = ViewSnapshot::render(*view, 2);
    const auto inside = ViewSnapshot::pixelAt(image, 2, {5, 9});
    EXPECT_GT(inside.getGreen(), 230);
    EXPECT_LT(inside.getRed(), 30);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {13, 3}).getAlpha(), 0);
}

TEST(SystemGlyphs, ImageInAColourAtItsNaturalSize)
{
    auto glyph = SystemGlyphs::image(SystemGlyph::Checkmark, UIColor::blueColor(), 1);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->renderingMode(), UIImageRenderingModeAutomatic);
    EXPECT_DOUBLE_EQ(glyph->size().width, 14);
    EXPECT_DOUBLE_EQ(glyph->size().height, 11);
}

TEST(SystemGlyphs, ClearButtonImageHasItsCrossCutOut)
{
    auto glyph = SystemGlyphs::templateImage(SystemGlyph::ClearButton, 2);
    ASSERT_NE(glyph, nullptr);
    auto view = std::make_shared<UIImageView>(glyph);
    view->setFrame(CGRectMake(0, 0, 14, 14));
    view->setTintColor(UIColor::redColor());
    const auto image = ViewSnapshot::render(*view, 2);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {7, 7}).getAlpha(), 0);   // the cross's centre
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {9, 9}).getAlpha(), 0);   // along an arm
    EXPECT_GT(ViewSnapshot::pixelAt(image, 2, {7, 2}).getAlpha(), 200); // the disc between the arms
    EXPECT_GT(ViewSnapshot::pixelAt(image, 2, {7, 2}).getRed(), 230);
}

} // namespace
