// A window that repaints only where layers changed must end up with the same pixels as a render of all of it: the
// window's repaint pipeline (changes marked through the layer change callback, the marked areas painted into one
// back buffer that keeps everything else) is run without a display on a manual animation clock, through a push and
// a pop of a table screen stepped irregularly (several frames between two paints), a scroll whose indicator goes,
// a moving label whose text changes, a row of a lettered list swiped open and deleted beside the index bar, and
// rows with disclosure chevrons repainted in parts split through the chevrons (directly, and by a pop's last long
// frame), and compared after every paint with ViewSnapshot's full render.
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
        paintParts(areas->take());
    }
    // The given areas (points) painted over what the back buffer holds.
    void paintParts(const juce::RectangleList<int>& parts)
    {
        if (parts.isEmpty())
            return;
        juce::Graphics g(back);
        g.addTransform(juce::AffineTransform::scale(static_cast<float>(scale())));
        g.reduceClipRegion(parts);
        areas->paint(g, *window, scale(), parts);
    }

    // A view rendered whole over black, as a window's first paint shows it.
    static juce::Image fullRender(UIView& view)
    {
        juce::Image full(juce::Image::ARGB, pixels(kWidth), pixels(kHeight), true);
        {
            juce::Graphics g(full);
            g.fillAll(juce::Colours::black);
            g.drawImageAt(ViewSnapshot::render(view, scale()), 0, 0);
        }
        return full;
    }

    // The back buffer against all of the window rendered over black: no channel of any pixel may differ by more
    // than `levels`.
    void expectSameAsFullRender(const std::string& step, int levels = 0)
    {
        expectBackBufferShows(fullRender(*window), "a full render", step, levels);
    }

    void expectBackBufferShows(const juce::Image& expected, const std::string& what, const std::string& step,
                               int levels)
    {
        int differing = 0, most = 0;
        juce::Rectangle<int> where;
        const juce::Image::BitmapData a(back, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b(expected, juce::Image::BitmapData::readOnly);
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
                                << " (device pixels) differ from " << what << " by up to " << most << " levels";
    }

    // Steps the clock by `seconds` (several frames at once when longer than one), then paints and compares. A part
    // rendered on its own may round an antialiased edge one level apart from the whole (JUCE's coordinates are
    // floats, and the part's origin differs); anything more is a fault.
    void step(double seconds, const std::string& what, int levels = 1)
    {
        AnimationClock::shared().advance(seconds);
        paintMarked();
        std::ostringstream name;
        name << what << " at +" << seconds << " s";
        expectSameAsFullRender(name.str(), levels);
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

// Rows with a name, a value and a disclosure chevron, as the settings screen shows them, over a dark background.
struct ValueRows : UITableViewDataSource {
    NSInteger numberOfRowsInSection(UITableView*, NSInteger) override { return 8; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* t, const NSIndexPath& p) override
    {
        auto cell = t->dequeueReusableCellWithIdentifier("Value");
        if (!cell) {
            cell = UITableViewCell::create(UITableViewCellStyleValue1, "Value");
            cell->setBackgroundColor(UIColor::clearColor());
            cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        }
        cell->textLabel()->setText("Setting " + std::to_string(p.row() + 1));
        cell->detailTextLabel()->setText(std::to_string(256 << p.row()) + " Samples");
        return cell;
    }
};

class ValuesScreen : public UIViewController
{
public:
    explicit ValuesScreen(ValueRows& rows) : rows(rows) {}
    void loadView() override
    {
        table = UITableView::create(CGRectMake(0, 0, 375, 667), UITableViewStylePlain);
        table->setBackgroundColor(UIColor::colorWithRed(34 / 255.0, 35 / 255.0, 39 / 255.0, 1));
        table->setDataSource(&rows);
        setView(table);
    }
    /// Where the chevrons are on the screen (in its view): the first visible row's accessory.
    CGRect chevron()
    {
        const auto cells = table->visibleCells();
        if (cells.empty())
            return CGRectNull;
        return cells.front()->convertRectToView(cells.front()->accessoryFrame(), table.get());
    }
    ValueRows& rows;
    std::shared_ptr<UITableView> table;
};

// A window repainted as two parts side by side, split at a column through the rows' chevrons, shows them as a
// full render does: each part is drawn where the whole is (a part drawn into an image of its own rounded the
// chevron's 45-degree strokes otherwise, up to a tenth of full scale apart from the whole).
TEST_P(IncrementalPaint, APaintSplitThroughTheChevronsShowsThemAsAFullRender)
{
    ValueRows rows;
    auto screen = std::make_shared<ValuesScreen>(rows);
    window->setRootViewController(screen);
    areas->addAll();
    paintMarked();
    expectSameAsFullRender("the first paint");
    const CGRect chevron = screen->chevron();
    ASSERT_FALSE(CGRectIsNull(chevron));
    for (int split = (int)CGRectGetMinX(chevron) - 1; split <= (int)CGRectGetMaxX(chevron) + 1; ++split) {
        back.clear(back.getBounds());
        juce::RectangleList<int> parts;
        parts.add(juce::Rectangle<int>(0, 0, split, kHeight));
        parts.add(juce::Rectangle<int>(split, 0, kWidth - split, kHeight));
        paintParts(parts);
        expectSameAsFullRender("a paint split at x = " + std::to_string(split), 1);
    }
}

// The same through a pop that ends in one long frame, as on a busy machine: the screen that comes back (sliding in
// from the left) was last painted short of the window's right edge, and the last frame repaints the window in
// parts, one of them beginning amid the chevrons.
TEST_P(IncrementalPaint, APopEndingInOneLongFramePaintsTheChevronsAsAFullRender)
{
    ValueRows rows;
    auto settings = std::make_shared<ValuesScreen>(rows);
    auto nav = UINavigationController::initWithRootViewController(settings);
    nav->setNavigationBarHidden(true, false); // the settings draw their own title
    window->setRootViewController(nav);
    areas->addAll();
    paintMarked();
    expectSameAsFullRender("the first paint");
    SongRows songs;
    nav->pushViewController(std::make_shared<SongsScreen>(songs), true);
    step(1, "the push settled");

    nav->popViewControllerAnimated(true);
    step(0.215, "the pop's frames but the last");
    // The last frame: the window's repaint comes in parts, one of them beginning amid the chevrons' columns (once
    // the settings are in, they lie at the window's origin).
    AnimationClock::shared().advance(0.3);
    window->layoutIfNeeded();
    const juce::RectangleList<int> parts = areas->take();
    const CGRect chevron = settings->chevron();
    std::string found;
    bool splitThroughChevrons = false;
    for (const auto& r : parts) {
        found += " " + r.toString().toStdString() + ";";
        splitThroughChevrons |= r.getX() > CGRectGetMinX(chevron) && r.getX() < CGRectGetMaxX(chevron);
    }
    ASSERT_TRUE(splitThroughChevrons) << "the last frame's parts:" << found;
    paintParts(parts);
    expectSameAsFullRender("the pop's last frame", 1);
    step(1, "the pop settled");
}

// A lettered list as the library's list screens draw it: rows over the screen's dark background, translucent
// header bands with a faint line, and the index bar of the section heads in translucent white at the right edge,
// over the rows and headers. Every row can be deleted.
class LetteredList : public UITableViewDataSource, public UITableViewDelegate
{
public:
    LetteredList()
    {
        for (char c = 'A'; c <= 'Z'; ++c) {
            heads.emplace_back(1, c);
            rows.emplace_back();
            for (int i = 0; i < (c <= 'C' ? 1 : 2); ++i)
                rows.back().push_back(std::string(1, c) + " album " + std::to_string(i + 1));
        }
    }

    /// A screen's view holding the table, as the list screens set it up.
    std::shared_ptr<UIView> makeScreen(std::shared_ptr<UITableView>& table)
    {
        auto screen = UIView::create(CGRectMake(0, 0, 375, 667));
        screen->setBackgroundColor(UIColor::colorWithRed(31 / 255.0, 32 / 255.0, 36 / 255.0, 1));
        table = UITableView::create(screen->bounds(), UITableViewStylePlain);
        table->setBackgroundColor(UIColor::clearColor());
        table->setSeparatorColor(UIColor::colorWithWhite(0.3, 1));
        table->setSeparatorInset(UIEdgeInsetsZero);
        table->setRowHeight(64);
        table->setSectionIndexColor(UIColor::colorWithWhite(1, 0.75));
        table->setSectionIndexBackgroundColor(UIColor::clearColor());
        table->setSectionIndexTrackingBackgroundColor(UIColor::colorWithWhite(0.4, 0.4));
        table->setDataSource(this);
        table->setDelegate(this);
        screen->addSubview(table);
        return screen;
    }

    NSInteger numberOfSectionsInTableView(UITableView*) override { return (NSInteger)rows.size(); }
    NSInteger numberOfRowsInSection(UITableView*, NSInteger s) override { return (NSInteger)rows[(size_t)s].size(); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* t, const NSIndexPath& p) override
    {
        auto cell = t->dequeueReusableCellWithIdentifier("Album");
        if (!cell) {
            cell = UITableViewCell::create(UITableViewCellStyleDefault, "Album");
            cell->setBackgroundColor(UIColor::clearColor());
            cell->textLabel()->setTextColor(UIColor::colorWithRed(0.35, 0.7, 0.95, 1));
        }
        cell->textLabel()->setText(rows[(size_t)p.section()][(size_t)p.row()]);
        return cell;
    }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override { return heads; }
    CGFloat heightForHeaderInSection(UITableView*, NSInteger s) override { return rows[(size_t)s].empty() ? 0 : 22; }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView*, NSInteger s) override
    {
        const CGFloat h = heightForHeaderInSection(nullptr, s);
        auto header = UIView::create(CGRectMake(0, 0, 375, h));
        header->setBackgroundColor(UIColor::colorWithRed(40 / 255.0, 42 / 255.0, 46 / 255.0, 0.95));
        auto label = UILabel::create(CGRectMake(8, 0, 367, h));
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextColor(UIColor::colorWithWhite(177 / 255.0, 1));
        label->setText(rows[(size_t)s].empty() ? "" : heads[(size_t)s]);
        header->addSubview(label);
        auto line = UIView::create(CGRectMake(0, h - 1, 375, 1));
        line->setBackgroundColor(UIColor::colorWithWhite(0.3, 1));
        line->setAlpha(0.4);
        header->addSubview(line);
        return header;
    }
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView*, const NSIndexPath&) override
    {
        return UITableViewCellEditingStyleDelete;
    }
    void commitEditingStyle(UITableView* t, UITableViewCellEditingStyle, const NSIndexPath& p) override
    {
        auto& section = rows[(size_t)p.section()];
        section.erase(section.begin() + p.row());
        t->deleteRowsAtIndexPaths({p}, UITableViewRowAnimationFade);
    }

private:
    std::vector<std::string> heads;
    std::vector<std::vector<std::string>> rows;
};

// A row swiped open and deleted fades while the rows and headers below slide up under the index bar. Every paint
// must show what a full render shows, and once the list is at rest the window must look as a list freshly made of
// the remaining rows looks: the index bar's letters above the headers that moved under them.
TEST_P(IncrementalPaint, ASwipeDeletedRowBesideTheIndexPaintsWhatAFreshListShows)
{
    LetteredList albums;
    std::shared_ptr<UITableView> table;
    window->setRootView(albums.makeScreen(table));
    areas->addAll();
    paintMarked();
    expectSameAsFullRender("the first paint");
    ASSERT_NE(table->sectionIndexView(), nullptr);

    // The lone row of section C, beside the index's first letters: the headers below move up under them.
    const NSIndexPath doomed(2, 0);
    const CGFloat y = CGRectGetMidY(table->rectForRowAtIndexPath(doomed)) - table->contentOffset().y;
    const CGRect index = table->sectionIndexView()->convertRectToView(table->sectionIndexView()->bounds(), nullptr);
    ASSERT_TRUE(y > CGRectGetMinY(index) && y < CGRectGetMaxY(index)) << "the row lies beside the index";
    // While the row slides open and fades, its content stands at fractional places inside a translucent group:
    // an antialiased edge is rounded once in the group and once as the group is blended, so a part rendered on
    // its own may land two levels from the whole there.
    double t = 0;
    window->sendTouchBegan({300, y}, t += 1);
    for (int i = 1; i <= 10; ++i) {
        window->sendTouchMoved({300 - 12.0 * i, y}, t += 0.01);
        if (i % 3 == 0)
            step(0.01, "the swipe", 2);
    }
    window->sendTouchEnded({180, y}, t += 0.01);
    for (double s : kIrregularSteps)
        step(s, "the delete button opening", 2);
    ASSERT_EQ(table->indexPathForRevealedDeleteButton(), doomed);
    window->sendTouchBegan({330, y}, t += 1);
    window->sendTouchEnded({330, y}, t += 0.05);
    ASSERT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt) << "the tap on Delete committed";
    for (double s : kIrregularSteps)
        step(s, "the row fading", 2);
    step(1.5, "the deletion settled", 1);

    // The same rows in a list made anew, at the same place.
    auto freshWindow = UIWindow::create(CGRectMake(0, 0, kWidth, kHeight));
    std::shared_ptr<UITableView> freshTable;
    freshWindow->setRootView(albums.makeScreen(freshTable));
    freshTable->setContentOffset(table->contentOffset());
    freshWindow->layoutIfNeeded();
    expectBackBufferShows(fullRender(*freshWindow), "a list made anew", "the deletion settled", 1);
    // The lists go before their data source does.
    window->setRootView(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scales, IncrementalPaint, testing::Values(1.0, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return "x" + std::to_string(static_cast<int>(info.param));
                         });

} // namespace
