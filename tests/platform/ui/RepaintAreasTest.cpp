// A window that repaints only where layers changed must end up with the same pixels as a render of all of it: the
// window's repaint pipeline (changes marked through the layer change callback, the marked areas painted into one
// back buffer that keeps everything else) is run without a display on a manual animation clock, through a push and
// a pop of a table screen stepped irregularly (several frames between two paints), a scroll whose indicator goes,
// and a moving label whose text changes, and compared after every paint with ViewSnapshot's full render.
#include "platform/ui/RepaintAreas.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using platform::ui::AnimationClock;
using platform::ui::RepaintAreas;
using platform::ui::ViewSnapshot;

namespace
{

struct SongRows : UITableViewDataSource {
    NSInteger numberOfRowsInSection(UITableView*, NSInteger) override { return 60; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* t, const NSIndexPath& p) override
    {
        auto cell = t->dequeueReusableCellWithIdentifier("Row");
        if (!cell)
            cell = UITableViewCell::create(UITableViewCellStyleDefault, "Row");
        cell->textLabel()->setText("Song " + std::to_string(p.row() + 1));
        return cell;
    }
};

class SongsScreen : public UIViewController
{
public:
    explicit SongsScreen(SongRows& rows) : rows(rows) { setTitle("Songs"); }
    void loadView() override
    {
        table = UITableView::create(CGRectMake(0, 0, 375, 667), UITableViewStylePlain);
        table->setDataSource(&rows);
        setView(table);
    }
    SongRows& rows;
    std::shared_ptr<UITableView> table;
};

class IncrementalPaint : public testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 200.0);
        UIView::setAnimationsEnabled(true);
        window = UIWindow::create(CGRectMake(0, 0, kWidth, kHeight));
        areas = std::make_unique<RepaintAreas>(window->layer(), juce::Rectangle<int>(0, 0, kWidth, kHeight));
        CALayer::setLayerChangeCallback(
            [this](const CALayer& layer, CALayerChange change) { areas->layerChanged(layer, change); });
        back = juce::Image(juce::Image::ARGB, pixels(kWidth), pixels(kHeight), true);
    }
    void TearDown() override
    {
        CALayer::setLayerChangeCallback(nullptr);
        areas.reset();
        window.reset();
        AnimationClock::shared().setManual(false);
    }

    static double scale() { return GetParam(); }
    static int pixels(int points) { return static_cast<int>(points * scale()); }

    // What the window's host does for a frame: the layout that is due, then only the marked areas painted over
    // what the back buffer already holds.
    void paintMarked()
    {
        window->layoutIfNeeded();
        const auto marked = areas->take();
        if (marked.isEmpty())
            return;
        juce::Graphics g(back);
        g.addTransform(juce::AffineTransform::scale(static_cast<float>(scale())));
        g.reduceClipRegion(marked);
        RepaintAreas::paint(g, *window, scale(), marked);
    }

    // The back buffer against all of the window rendered over black: no channel of any pixel may differ by more
    // than `levels`.
    void expectSameAsFullRender(const std::string& step, int levels = 0)
    {
        juce::Image full(juce::Image::ARGB, back.getWidth(), back.getHeight(), true);
        {
            juce::Graphics g(full);
            g.fillAll(juce::Colours::black);
            g.drawImageAt(ViewSnapshot::render(*window, scale()), 0, 0);
        }
        int differing = 0, most = 0;
        juce::Rectangle<int> where;
        const juce::Image::BitmapData a(back, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b(full, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < back.getHeight(); ++y) {
            const auto* p = reinterpret_cast<const uint8_t*>(a.getLinePointer(y));
            const auto* q = reinterpret_cast<const uint8_t*>(b.getLinePointer(y));
            for (int x = 0; x < back.getWidth(); ++x) {
                int d = 0;
                for (int c = 0; c < 4; ++c)
                    d = std::max(d, std::abs(p[x * 4 + c] - q[x * 4 + c]));
                if (d > levels) {
                    ++differing;
                    most = std::max(most, d);
                    where = where.getUnion(juce::Rectangle<int>(x, y, 1, 1));
                }
            }
        }
        EXPECT_EQ(differing, 0) << "after " << step << ": pixels in " << where.toString()
                                << " (device pixels) differ from a full render by up to " << most << " levels";
    }

    // Steps the clock by `seconds` (several frames at once when longer than one), then paints and compares. A part
    // rendered on its own may round an antialiased edge one level apart from the whole (JUCE's coordinates are
    // floats, and the part's origin differs); anything more is a fault.
    void step(double seconds, const std::string& what)
    {
        AnimationClock::shared().advance(seconds);
        paintMarked();
        std::ostringstream name;
        name << what << " at +" << seconds << " s";
        expectSameAsFullRender(name.str(), 1);
    }

    static constexpr int kWidth = 375, kHeight = 667;
    std::shared_ptr<UIWindow> window;
    std::unique_ptr<RepaintAreas> areas;
    juce::Image back;
};

// Irregular steps: a frame, less than one, several at once.
constexpr double kIrregularSteps[] = {1.0 / 60, 0.004, 0.07, 1.0 / 60, 0.033, 0.0125, 0.09, 0.2};

TEST_P(IncrementalPaint, PushScrollAndPopPaintTheSamePixelsAsAFullRender)
{
    auto home = std::make_shared<UIViewController>();
    home->setTitle("Library");
    auto nav = UINavigationController::initWithRootViewController(home);
    window->setRootViewController(nav);
    // A title that moves by fractions of a point and changes its text, as a scrolling line does.
    auto line = UILabel::create(CGRectMake(20.3, 200.6, 240, 21));
    line->setText("Now playing");
    home->view()->addSubview(line);
    areas->addAll();
    paintMarked();
    expectSameAsFullRender("the first paint");

    SongRows rows;
    auto songs = std::make_shared<SongsScreen>(rows);
    nav->pushViewController(songs, true);
    for (double s : kIrregularSteps)
        step(s, "a push");
    step(UINavigationController::transitionDuration, "the push settled");

    songs->table->setContentOffset(CGPointMake(0, 333.7), true);
    for (double s : kIrregularSteps)
        step(s, "a scroll");
    const UIView* indicator = songs->table->verticalScrollIndicator();
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->isHidden()) << "the indicator shows while the table scrolls";
    // The indicator lingers, then goes.
    for (int i = 0; i < 6; ++i)
        step(0.15, "the indicator going");
    EXPECT_TRUE(indicator->isHidden());

    nav->popViewControllerAnimated(true);
    int n = 0;
    for (double s : kIrregularSteps) {
        line->setText("Now playing " + std::to_string(++n));
        line->setFrame(CGRectOffset(line->frame(), -0.37 * n, 0));
        step(s, "a pop");
    }
    step(1, "the pop settled");
    // The line alone moves by fractions and changes its text.
    for (int i = 1; i <= 4; ++i) {
        line->setText(std::string(i, '*') + " playing");
        line->setFrame(CGRectOffset(line->frame(), 0.3 * i, 0.45));
        step(1.0 / 60, "the line changing");
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, IncrementalPaint, testing::Values(1.0, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return "x" + std::to_string(static_cast<int>(info.param));
                         });

} // namespace
