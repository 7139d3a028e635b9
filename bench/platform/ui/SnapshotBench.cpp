// Rendering a screen-sized view tree at scale 2, as the window does for every repaint and virelo-shots for every
// shot: a 375 x 667 view with a table-like column of labels (Latin and Japanese), rounded clipping cards with
// gradients, and a custom layer that strokes a glowing arc.
#include "platform/ui/CAGradientLayer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewSnapshot.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <numbers>
#include <string>

namespace
{

class GlowArcLayer : public CALayer
{
public:
    void drawInContext(CGContext& c) override
    {
        const CGRect b = bounds();
        c.setLineWidth(3);
        c.setStrokeColor(UIColor::colorWithRed(120.0 / 255, 207.0 / 255, 247.0 / 255, 1));
        c.setShadowWithColor({0, 0}, 10, UIColor::colorWithRed(120.0 / 255, 207.0 / 255, 247.0 / 255, 0.95));
        c.beginPath();
        c.addArc(CGRectGetMidX(b), CGRectGetMidY(b), b.size.width / 2 - 14, std::numbers::pi * 0.75,
                 std::numbers::pi * 1.9, false);
        c.strokePath();
    }
};

std::shared_ptr<UIView> makeScreen(bool glow)
{
    auto root = UIView::create(CGRectMake(0, 0, 375, 667));
    root->setBackgroundColor(UIColor::colorWithWhite(0.08, 1));
    auto font = UIFont::fontWithName("HelveticaNeue", 15);
    for (int i = 0; i < 12; ++i) {
        auto label = UILabel::create(CGRectMake(16, 20 + i * 44, 343, 22));
        label->setFont(font);
        label->setTextColor(UIColor::whiteColor());
        label->setText(i % 3 == 0 ? "交響曲第9番 ニ短調 作品125 — Track " + std::to_string(i)
                                  : "Symphony No. 9 in D minor, Op. 125 — Track " + std::to_string(i));
        root->addSubview(label);
    }
    for (int i = 0; i < 3; ++i) {
        auto card = UIView::create(CGRectMake(16 + i * 118, 560, 106, 90));
        card->layer().setCornerRadius(10);
        card->setClipsToBounds(true);
        auto gradient = CAGradientLayer::layer();
        gradient->setFrame(card->bounds());
        gradient->setColors({UIColor::redColor(), UIColor::blueColor()});
        card->layer().addSublayer(gradient);
        root->addSubview(card);
    }
    if (glow) {
        auto arc = std::make_shared<GlowArcLayer>();
        arc->setFrame(CGRectMake(100, 200, 175, 175));
        root->layer().addSublayer(arc);
    }
    return root;
}

void renderScreen(benchmark::State& state)
{
    // JUCE stays up until the process ends: other benchmarks of this program leave worker threads that may still
    // post to the message queue, which must not be torn down under them at exit.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    (void)juce;
    auto screen = makeScreen(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::ui::ViewSnapshot::render(*screen, 2));
}

BENCHMARK(renderScreen)->ArgName("glow")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
