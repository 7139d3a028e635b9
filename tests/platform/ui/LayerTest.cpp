// Layers as animations and custom drawing use them: properties by key, custom keys that redraw, presentation
// copies drawn in place of the model; the drawing context's transform, state stack and arc direction; labels
// and the activity indicator as drawn.
#include "platform/ui/CALayer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewSnapshot.h"

#include <gtest/gtest.h>

#include <numbers>

namespace
{

using platform::ui::ViewSnapshot;

// A bar layer whose fill fraction "value" is a property of its own, as a slider's value layer has.
class ValueBarLayer : public CALayer
{
public:
    double value = 0;
    int draws = 0;

    void drawInContext(CGContext& c) override
    {
        ++draws;
        c.setFillColor(UIColor::redColor());
        c.fillRect(CGRectMake(0, 0, bounds().size.width * value, bounds().size.height));
    }
    std::optional<Value> valueForKey(const std::string& key) const override
    {
        if (key == "value")
            return value;
        return CALayer::valueForKey(key);
    }
    bool setValueForKey(const std::string& key, const Value& v) override
    {
        if (key == "value") {
            const auto* d = std::get_if<double>(&v);
            if (d == nullptr)
                return false;
            value = *d;
            setNeedsDisplay();
            return true;
        }
        return CALayer::setValueForKey(key, v);
    }
    bool needsDisplayForKey(const std::string& key) const override
    {
        return key == "value" || CALayer::needsDisplayForKey(key);
    }
    std::shared_ptr<CALayer> newLayerOfSameClass() const override { return std::make_shared<ValueBarLayer>(); }
    void initWithLayer(const CALayer& other) override
    {
        CALayer::initWithLayer(other);
        if (const auto* o = dynamic_cast<const ValueBarLayer*>(&other))
            value = o->value;
    }
};

TEST(CALayer, PropertiesByKeyIncludeCustomOnes)
{
    auto layer = std::make_shared<ValueBarLayer>();
    EXPECT_TRUE(layer->setValueForKey("opacity", 0.25));
    EXPECT_FLOAT_EQ(layer->opacity(), 0.25f);
    EXPECT_TRUE(layer->setValueForKey("position", CGPoint{3, 4}));
    EXPECT_EQ(layer->position(), (CGPoint{3, 4}));
    EXPECT_FALSE(layer->setValueForKey("position", 1.0)); // wrong kind
    EXPECT_FALSE(layer->setValueForKey("nothing", 1.0));
    EXPECT_TRUE(layer->setValueForKey("value", 0.5));
    EXPECT_EQ(std::get<double>(*layer->valueForKey("value")), 0.5);
    EXPECT_TRUE(layer->needsDisplay());
    EXPECT_TRUE(layer->needsDisplayForKey("value"));
    EXPECT_FALSE(layer->needsDisplayForKey("opacity"));
}

TEST(CALayer, PresentationCopyIsDrawnInPlaceOfTheModel)
{
    auto view = UIView::create(CGRectMake(0, 0, 100, 10));
    auto bar = std::make_shared<ValueBarLayer>();
    bar->setFrame(view->bounds());
    bar->value = 0.2;
    view->layer().addSublayer(bar);
    auto at = [&](double x) { return ViewSnapshot::pixelAt(ViewSnapshot::render(*view, 1), 1, {x, 5}); };
    EXPECT_EQ(at(10), juce::Colours::red);
    EXPECT_EQ(at(50).getAlpha(), 0);
    // An animation shows a copy of the layer with its own value; the model keeps its value.
    auto copy = bar->newLayerOfSameClass();
    copy->initWithLayer(*bar);
    ASSERT_TRUE(copy->setValueForKey("value", 0.8));
    bar->setPresentationLayer(copy);
    EXPECT_EQ(at(50), juce::Colours::red);
    EXPECT_EQ(bar->value, 0.2);
    bar->setPresentationLayer(nullptr);
    EXPECT_EQ(at(50).getAlpha(), 0);
}

TEST(CALayer, CustomDrawingIsClippedToTheBoundsButSublayersAreNot)
{
    auto view = UIView::create(CGRectMake(0, 0, 100, 40));
    auto bar = std::make_shared<ValueBarLayer>();
    bar->setFrame(CGRectMake(0, 0, 50, 10));
    bar->value = 2; // draws 100 points wide: cut at the layer's 50
    view->layer().addSublayer(bar);
    auto child = CALayer::layer();
    child->setFrame(CGRectMake(40, 20, 20, 10)); // beyond the bar's bounds
    child->setBackgroundColor(UIColor::blueColor());
    bar->addSublayer(child);
    const auto image = ViewSnapshot::render(*view, 1);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {45, 5}), juce::Colours::red);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {55, 5}).getAlpha(), 0);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {55, 25}), juce::Colours::blue);
}

class DrawnView : public UIView
{
public:
    using UIView::UIView;
    std::function<void(CGContext&)> draw;
    void drawRect(const CGRect&) override { draw(*UIGraphicsGetCurrentContext()); }
};

TEST(CGContext, TransformAndStateStack)
{
    auto view = std::make_shared<DrawnView>(CGRectMake(0, 0, 100, 100));
    view->draw = [](CGContext& c) {
        c.saveGState();
        c.translateCTM(50, 50);
        c.scaleCTM(2, 2);
        c.setFillColor(UIColor::redColor());
        c.fillRect(CGRectMake(0, 0, 10, 10)); // lands on 50..70
        c.restoreGState();
        c.fillRect(CGRectMake(0, 0, 10, 10)); // back to identity and the black default
        // clockwise (in the y-up sense) from 0 to pi sweeps through decreasing angles: the upper half on screen.
        c.setFillColor(UIColor::blueColor());
        c.beginPath();
        c.moveToPoint(25, 75);
        c.addArc(25, 75, 20, 0, std::numbers::pi, true);
        c.closePath();
        c.fillPath();
    };
    for (double scale : {1.0, 2.0}) {
        const auto image = ViewSnapshot::render(*view, scale);
        auto at = [&](double x, double y) { return ViewSnapshot::pixelAt(image, scale, {x, y}); };
        EXPECT_EQ(at(65, 65), juce::Colours::red);
        EXPECT_EQ(at(45, 45).getAlpha(), 0);
        EXPECT_EQ(at(5, 5), juce::Colours::black);
        EXPECT_EQ(at(25, 65), juce::Colours::blue);
        EXPECT_EQ(at(25, 85).getAlpha(), 0);
    }
}

TEST(UILabel, AlignmentPlacesTheMeasuredText)
{
    auto label = UILabel::create(CGRectMake(0, 0, 200, 30));
    label->setFont(UIFont::fontWithName("HelveticaNeue-Bold", 17));
    label->setTextColor(UIColor::blackColor());
    label->setText("MMMM");
    const double w = sizeWithAttributes("MMMM", label->font()).width;
    // The columns holding ink lie within the text's measured span for each alignment.
    auto inkSpan = [&](NSTextAlignment a) {
        label->setTextAlignment(a);
        const auto image = ViewSnapshot::render(*label, 1);
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt(x, y).getAlpha() > 128) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return std::pair<int, int>{first, last};
    };
    const auto left = inkSpan(NSTextAlignmentLeft);
    const auto centre = inkSpan(NSTextAlignmentCenter);
    const auto right = inkSpan(NSTextAlignmentRight);
    EXPECT_GE(left.first, 0);
    EXPECT_LE(left.second, (int)w);
    EXPECT_GE(centre.first, (int)((200 - w) / 2));
    EXPECT_LE(centre.second, (int)((200 + w) / 2) + 1);
    EXPECT_GE(right.first, (int)(200 - w));
    // The same glyphs move by the difference in offset.
    EXPECT_NEAR(right.first - left.first, 200 - w, 1.5);
}

TEST(UIActivityIndicatorView, ShowsOnlyWhileAnimating)
{
    auto spinner = UIActivityIndicatorView::create(UIActivityIndicatorViewStyleWhiteLarge);
    EXPECT_EQ(spinner->bounds().size, (CGSize{37, 37}));
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    const auto first = ViewSnapshot::render(*spinner, 2);
    spinner->advance();
    EXPECT_EQ(spinner->phase(), 1);
    const auto second = ViewSnapshot::render(*spinner, 2);
    // The brightest spoke moved: the top spoke (at step 0 the brightest) dims.
    const CGPoint topSpoke{18.5, 18.5 - 14};
    EXPECT_GT(ViewSnapshot::pixelAt(first, 2, topSpoke).getAlpha(),
              ViewSnapshot::pixelAt(second, 2, topSpoke).getAlpha());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    spinner->setHidesWhenStopped(false);
    EXPECT_FALSE(spinner->isHidden());
}

} // namespace

namespace
{

TEST(CGContext, RadialGradientRunsFromTheCentreToTheRadius)
{
    auto view = std::make_shared<DrawnView>(CGRectMake(0, 0, 80, 80));
    int options = 0;
    view->draw = [&](CGContext& c) {
        const CGGradient g({UIColor::whiteColor(), UIColor::blackColor()}, {});
        c.drawRadialGradient(g, {40, 40}, 0, {40, 40}, 20, options);
    };
    auto image = ViewSnapshot::render(*view, 2);
    auto at = [&](double x, double y) { return ViewSnapshot::pixelAt(image, 2, {x, y}); };
    EXPECT_GT(at(40, 40).getRed(), 245);
    EXPECT_NEAR(at(50, 40).getRed(), 128, 10); // half way out
    EXPECT_LT(at(59.5, 40).getRed(), 12);
    EXPECT_EQ(at(70, 40).getAlpha(), 0); // beyond the end radius nothing without the option
    options = kCGGradientDrawsAfterEndLocation;
    image = ViewSnapshot::render(*view, 2);
    EXPECT_EQ(at(70, 40), juce::Colours::black);
}

} // namespace

namespace
{

TEST(CGContext, RectanglesAreSeparateSubpaths)
{
    // Two rectangles in one path, filled: nothing joins the first's corner to the second.
    auto view = std::make_shared<DrawnView>(CGRectMake(0, 0, 60, 60));
    view->draw = [](CGContext& c) {
        c.beginPath();
        c.moveToPoint(0, 0);
        c.addLineToPoint(10, 0);
        c.addRect(CGRectMake(40, 40, 10, 10));
        c.addRect(CGRectMake(0, 40, 10, 10));
        c.setStrokeColor(UIColor::redColor());
        c.setLineWidth(2);
        c.strokePath();
    };
    const auto image = ViewSnapshot::render(*view, 1);
    // A joining line from (10, 0) to (40, 40) would cross (25, 20).
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {25, 20}).getAlpha(), 0);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {45, 40}), juce::Colours::red);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {5, 0}), juce::Colours::red);
}

TEST(CGContext, ShadowedShapesLandWhereTheTransformPutsThemAtAnyStateDepth)
{
    // Each shadowed fill is drawn in a group that saves the state once more; the stack grows (and moves in
    // memory) as the depth rises, and every fill must still use its own transform.
    auto view = std::make_shared<DrawnView>(CGRectMake(0, 0, 200, 20));
    view->draw = [](CGContext& c) {
        c.setFillColor(UIColor::redColor());
        c.setShadowWithColor(CGSizeMake(0, 0), 2, UIColor::colorWithWhite(0, 0.5));
        for (int depth = 0; depth < 17; ++depth) {
            c.saveGState();
            c.fillRect(CGRectMake(2, 5, 6, 10));
            c.translateCTM(10, 0);
        }
        for (int depth = 0; depth < 17; ++depth)
            c.restoreGState();
    };
    const auto image = ViewSnapshot::render(*view, 1);
    for (int depth = 0; depth < 17; ++depth)
        EXPECT_EQ(ViewSnapshot::pixelAt(image, 1, {5.0 + 10 * depth, 10}), juce::Colours::red) << depth;
}
} // namespace
