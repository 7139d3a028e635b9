// Tables in a 375 x 667 window on a manual animation clock, driven through the window's touches and wheel: cells
// are reused while scrolling, section geometry in plain and grouped styles, pinned plain headers, the index bar's
// jumps and colours, the two-step delete, an open row and its button left of the index bar (taps and a render),
// deletions with the rows below sliding up, selection, and a list with kana and Latin sections probed in a snapshot.
#include "platform/ui/AnimationClock.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewSnapshot.h"
#include "tests/support/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

using platform::ui::AnimationClock;
using platform::ui::ViewSnapshot;

namespace
{

std::vector<std::string> numbered(const std::string& prefix, int count)
{
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(prefix + " " + std::to_string(i));
    return rows;
}

// Sections of texts; records what the table asks and reports.
struct Model : UITableViewDataSource, UITableViewDelegate {
    UITableView* table = nullptr;
    std::vector<std::string> heads;
    std::vector<std::vector<std::string>> rows;
    bool titles = true, showIndex = false, deleteOnCommit = true;
    UITableViewCellAccessoryType accessory = UITableViewCellAccessoryNone;
    CGFloat headerHeight = UITableViewAutomaticDimension;
    std::optional<UIColor> customHeaderColour; // set: the delegate gives header views of this colour
    std::set<NSIndexPath> deletable;
    std::vector<NSIndexPath> commits, selections;
    std::map<std::string, NSInteger> indexTargets; // index title -> section, when set
    int created = 0;

    NSInteger numberOfSectionsInTableView(UITableView*) override { return (NSInteger)rows.size(); }
    NSInteger numberOfRowsInSection(UITableView*, NSInteger s) override
    {
        return s >= 0 && s < (NSInteger)rows.size() ? (NSInteger)rows[(size_t)s].size() : 0;
    }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* t, const NSIndexPath& p) override
    {
        auto cell = t->dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            cell = UITableViewCell::create(UITableViewCellStyleDefault, "Row");
            ++created;
        }
        cell->textLabel()->setText(rows[(size_t)p.section()][(size_t)p.row()]);
        cell->setAccessoryType(accessory);
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(UITableView*, NSInteger s) override
    {
        if (!titles || s >= (NSInteger)heads.size() || rows[(size_t)s].empty())
            return std::nullopt;
        return heads[(size_t)s];
    }
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override
    {
        return showIndex ? heads : std::vector<std::string>{};
    }
    NSInteger sectionForSectionIndexTitle(UITableView*, const std::string& title, NSInteger index) override
    {
        auto it = indexTargets.find(title);
        return it != indexTargets.end() ? it->second : index;
    }
    void commitEditingStyle(UITableView* t, UITableViewCellEditingStyle, const NSIndexPath& p) override
    {
        commits.push_back(p);
        if (!deleteOnCommit)
            return;
        auto& section = rows[(size_t)p.section()];
        section.erase(section.begin() + p.row());
        t->deleteRowsAtIndexPaths({p}, UITableViewRowAnimationFade);
    }
    CGFloat heightForHeaderInSection(UITableView*, NSInteger) override { return headerHeight; }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView*, NSInteger) override
    {
        if (!customHeaderColour)
            return nullptr;
        auto v = UIView::create(CGRectMake(0, 0, 320, headerHeight));
        v->setBackgroundColor(*customHeaderColour);
        return v;
    }
    void didSelectRowAtIndexPath(UITableView* t, const NSIndexPath& p) override
    {
        selections.push_back(p);
        (void)t;
    }
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView*, const NSIndexPath& p) override
    {
        return deletable.contains(p) ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
    }
};

// Where a view is on screen now (its animated look while it moves).
CGRect shownFrame(const UIView& v)
{
    const auto p = v.layer().presentationLayer();
    return p ? p->frame() : v.frame();
}
double shownOpacity(const UIView& v)
{
    const auto p = v.layer().presentationLayer();
    return p ? p->opacity() : v.alpha();
}

class TableView : public testing::Test
{
protected:
    void SetUp() override
    {
        AnimationClock::shared().setManual(true, 50);
        window->setRootView(root);
        window->layoutIfNeeded();
    }
    void TearDown() override { AnimationClock::shared().setManual(false); }

    void makeTable(UITableViewStyle style = UITableViewStylePlain)
    {
        table = UITableView::create(CGRectMake(0, 0, 375, 667), style);
        model.table = table.get();
        root->addSubview(table);
        table->setDataSource(&model);
        table->setDelegate(&model);
        window->layoutIfNeeded();
    }

    // Window coordinates of a point of the table's content.
    CGPoint onScreen(CGPoint content) const
    {
        return {content.x - table->contentOffset().x, content.y - table->contentOffset().y};
    }
    CGPoint rowCentre(const NSIndexPath& p) const
    {
        const CGRect r = table->rectForRowAtIndexPath(p);
        return onScreen({CGRectGetMidX(r), CGRectGetMidY(r)});
    }
    void tap(CGPoint p)
    {
        window->sendTouchBegan(p, t += 1);
        window->sendTouchEnded(p, t += 0.05);
    }
    // A drag in `steps` moves 10 ms apart, then (optionally) a pause, then the release.
    void drag(CGPoint from, CGPoint by, int steps, double pause = 0)
    {
        window->sendTouchBegan(from, t += 1);
        CGPoint p = from;
        for (int i = 1; i <= steps; ++i) {
            p = {from.x + by.x * i / steps, from.y + by.y * i / steps};
            window->sendTouchMoved(p, t += 0.01);
        }
        if (pause > 0)
            window->sendTouchMoved(p, t += pause);
        window->sendTouchEnded(p, t += 0.01);
    }
    void settle() { AnimationClock::shared().advance(2); }
    // A drag to the left across a row, from x 300, and the time for its button to settle.
    void swipeLeft(const NSIndexPath& p, CGFloat distance = 120)
    {
        const CGPoint c = rowCentre(p);
        drag({300, c.y}, {-distance, 0}, 12);
        settle();
    }

    UIButton* deleteButtonOf(const NSIndexPath& p)
    {
        auto cell = table->cellForRowAtIndexPath(p);
        if (!cell)
            return nullptr;
        for (auto& v : cell->subviews())
            if (auto* b = dynamic_cast<UIButton*>(v.get()))
                return b;
        return nullptr;
    }

    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIView> root = UIView::create();
    std::shared_ptr<UITableView> table;
    Model model;
    double t = 10;
};

TEST(IndexPath, OrdersBySectionThenRowAndHashesByValue)
{
    const auto a = NSIndexPath::indexPathForRow(5, 0), b = NSIndexPath::indexPathForRow(0, 1);
    EXPECT_EQ(a.section(), 0);
    EXPECT_EQ(a.row(), 5);
    EXPECT_LT(a, b);
    EXPECT_LT(NSIndexPath::indexPathForRow(1, 1), NSIndexPath::indexPathForRow(2, 1));
    EXPECT_EQ(NSIndexPath::indexPathForRow(3, 2), NSIndexPath(2, 3));
    EXPECT_NE(NSIndexPath(2, 3), NSIndexPath(3, 2));
    std::unordered_set<NSIndexPath> set;
    for (int s = 0; s < 40; ++s)
        for (int r = 0; r < 40; ++r)
            set.insert(NSIndexPath::indexPathForRow(r, s));
    set.insert(NSIndexPath(7, 9)); // already there
    EXPECT_EQ(set.size(), 1600u);
    EXPECT_TRUE(set.contains(NSIndexPath(39, 0)));
    EXPECT_FALSE(set.contains(NSIndexPath(40, 0)));
    EXPECT_EQ(std::hash<NSIndexPath>{}(NSIndexPath(1, 2)), std::hash<NSIndexPath>{}(NSIndexPath(1, 2)));
}

TEST_F(TableView, CellsAreReusedWhileScrollingToTheEnd)
{
    model.rows = {numbered("Song", 1000)};
    model.titles = false;
    makeTable();
    // 667 / 44 = 15.2: sixteen rows meet the view at the top.
    EXPECT_EQ(table->visibleCells().size(), 16u);
    EXPECT_EQ(model.created, 16);
    EXPECT_EQ(table->contentSize().height, 44000);
    const int atStart = model.created;
    for (double y = 0; y <= 44000 - 667; y += 37) {
        table->setContentOffset({0, y});
        window->layoutIfNeeded();
    }
    table->setContentOffset({0, 44000 - 667});
    // Reuse keeps the count of cells at what one screen needs, plus one for a row cut at both edges.
    EXPECT_LE(model.created, atStart + 1);
    const auto rows = table->indexPathsForVisibleRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), NSIndexPath(0, 999));
    EXPECT_EQ(rows.front(), NSIndexPath(0, (44000 - 667) / 44));
    for (const auto& p : rows) {
        auto cell = table->cellForRowAtIndexPath(p);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), "Song " + std::to_string(p.row()));
        EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(p));
        EXPECT_FALSE(cell->isHidden());
        EXPECT_EQ(table->indexPathForCell(cell.get()), p);
    }
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr); // scrolled away
    EXPECT_EQ(table->indexPathForCell(nullptr), std::nullopt);
}

// A table that showed nothing and is reloaded with rows while nothing else in the window changes (a library
// that finished its scan after the screen appeared) asks the window for a repaint, whose layout shows the rows.
TEST_F(TableView, ReloadingAnEmptyTableAsksForTheRepaintThatShowsItsRows)
{
    makeTable();
    ViewSnapshot::render(*window, 1);
    ASSERT_TRUE(table->visibleCells().empty());
    int repaints = 0;
    CALayer::setChangeCallback([&] { ++repaints; });
    model.rows = {numbered("Song", 3)};
    table->reloadData();
    CALayer::setChangeCallback(nullptr);
    EXPECT_GT(repaints, 0) << "nothing would draw the new rows";
    ViewSnapshot::render(*window, 1); // the repaint: it lays out what is due, then draws
    EXPECT_EQ(table->visibleCells().size(), 3u);
}

TEST_F(TableView, ReuseHandsOutPreparedCells)
{
    model.rows = {numbered("Song", 100)};
    makeTable();
    auto first = table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(first);
    first->setHighlighted(true);
    table->setContentOffset({0, 44 * 30});
    window->layoutIfNeeded();
    // The cell of row 0 now shows another row, cleared of its highlight.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
    const auto path = table->indexPathForCell(first.get());
    ASSERT_TRUE(path.has_value());
    EXPECT_GE(path->row(), 30);
    EXPECT_FALSE(first->isHighlighted());
    EXPECT_EQ(first->textLabel()->text(), "Song " + std::to_string(path->row()));
}

struct GeometryCase {
    std::string name;
    UITableViewStyle style;
    CGFloat delegateHeight; // UITableViewAutomaticDimension: title headers
    bool customView;
    CGFloat header, footer; // expected
};

class TableGeometry : public TableView, public testing::WithParamInterface<GeometryCase>
{
};

TEST_P(TableGeometry, SectionsHeadersAndRowsFollowEachOther)
{
    const auto& c = GetParam();
    model.heads = {"A", "B"};
    model.rows = {numbered("a", 3), numbered("b", 3)};
    model.headerHeight = c.delegateHeight;
    if (c.customView)
        model.customHeaderColour = UIColor::redColor();
    model.titles = !c.customView;
    makeTable(c.style);
    table->setTableHeaderView(UIView::create(CGRectMake(0, 0, 375, 50)));
    auto footer = UIView::create(CGRectMake(0, 0, 375, 40));
    table->setTableFooterView(footer);
    window->layoutIfNeeded();

    const CGFloat sectionHeight = c.header + 3 * 44 + c.footer;
    EXPECT_EQ(table->rectForSection(0), CGRectMake(0, 50, 375, sectionHeight));
    EXPECT_EQ(table->rectForSection(1), CGRectMake(0, 50 + sectionHeight, 375, sectionHeight));
    EXPECT_EQ(table->rectForHeaderInSection(1), CGRectMake(0, 50 + sectionHeight, 375, c.header));
    EXPECT_EQ(table->rectForFooterInSection(0), CGRectMake(0, 50 + c.header + 132, 375, c.footer));
    EXPECT_EQ(table->rectForRowAtIndexPath({1, 2}), CGRectMake(0, 50 + sectionHeight + c.header + 88, 375, 44));
    EXPECT_EQ(table->contentSize().height, 50 + 2 * sectionHeight + 40);
    EXPECT_EQ(footer->frame(), CGRectMake(0, 50 + 2 * sectionHeight, 375, 40));
    EXPECT_EQ(table->rectForSection(2), CGRectZero);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), CGRectZero);
    // The header views stand where their rectangles are (nothing is scrolled yet).
    for (NSInteger s = 0; s < 2; ++s) {
        UIView* header = table->headerViewForSection(s);
        ASSERT_NE(header, nullptr) << s;
        EXPECT_EQ(header->frame(), table->rectForHeaderInSection(s));
        if (c.customView) {
            EXPECT_EQ(header->backgroundColor(), UIColor::redColor());
        }
    }
    // Points over a header give no row; points over a row give it.
    EXPECT_EQ(table->indexPathForRowAtPoint({100, 50 + c.header / 2}), std::nullopt);
    EXPECT_EQ(table->indexPathForRowAtPoint({100, 50 + c.header + 50}), NSIndexPath(0, 1));
    EXPECT_EQ(table->indexPathForRowAtPoint({100, 10}), std::nullopt); // the table header view
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(table->numberOfRowsInSection(5), 0);
}

INSTANTIATE_TEST_SUITE_P(Styles, TableGeometry,
                         testing::Values(GeometryCase{"PlainTitle", UITableViewStylePlain,
                                                      UITableViewAutomaticDimension, false, 22, 0},
                                         GeometryCase{"PlainCustom22", UITableViewStylePlain, 22, true, 22, 0},
                                         GeometryCase{"PlainCustom24", UITableViewStylePlain, 24, true, 24, 0},
                                         GeometryCase{"PlainCustom28", UITableViewStylePlain, 28, true, 28, 0},
                                         GeometryCase{"PlainCustom96", UITableViewStylePlain, 96, true, 96, 0},
                                         GeometryCase{"GroupedTitle", UITableViewStyleGrouped,
                                                      UITableViewAutomaticDimension, false, 38, 17.5},
                                         GeometryCase{"GroupedCustom28", UITableViewStyleGrouped, 28, true, 28, 17.5},
                                         GeometryCase{"GroupedCustom96", UITableViewStyleGrouped, 96, true, 96, 17.5}),
                         testsupport::byName);

TEST_F(TableView, PlainHeadersStayAtTheTopUntilTheNextSectionPushesThem)
{
    model.heads = {"A", "B", "C"};
    model.rows = {numbered("a", 20), numbered("b", 20), numbered("c", 20)};
    makeTable();
    const CGRect b = table->rectForSection(1);
    ASSERT_EQ(b, CGRectMake(0, 902, 375, 902));
    table->setContentOffset({0, 1000});
    ASSERT_NE(table->headerViewForSection(1), nullptr);
    EXPECT_EQ(table->headerViewForSection(1)->frame(), CGRectMake(0, 1000, 375, 22));
    EXPECT_EQ(table->headerViewForSection(0), nullptr); // its section is out of sight
    // The pinned header lies above the rows that pass under it.
    auto under = table->cellForRowAtIndexPath(*table->indexPathForRowAtPoint({10, 1005}));
    ASSERT_TRUE(under);
    const auto& subviews = table->subviews();
    auto position = [&](const UIView* v) {
        return std::find_if(subviews.begin(), subviews.end(), [&](auto& s) { return s.get() == v; }) - subviews.begin();
    };
    EXPECT_GT(position(table->headerViewForSection(1)), position(under.get()));
    // Ten points before the section ends, the next section's header has pushed it up.
    table->setContentOffset({0, 1804 - 10});
    EXPECT_EQ(table->headerViewForSection(1)->frame(), CGRectMake(0, 1804 - 22, 375, 22));
    ASSERT_NE(table->headerViewForSection(2), nullptr);
    EXPECT_EQ(table->headerViewForSection(2)->frame(), CGRectMake(0, 1804, 375, 22));
    // The rendered view shows the pinned header's grey band at the top.
    table->setContentOffset({0, 1000});
    const auto image = ViewSnapshot::render(*table, 2);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {300, 10}), juce::Colour(247, 247, 247));
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {300, 40}), juce::Colours::white);
}

TEST_F(TableView, GroupedHeadersScrollWithTheirRows)
{
    model.heads = {"A", "B", "C"};
    model.rows = {numbered("a", 20), numbered("b", 20), numbered("c", 20)};
    makeTable(UITableViewStyleGrouped);
    const CGRect h1 = table->rectForHeaderInSection(1);
    table->setContentOffset({0, h1.origin.y + 100});
    EXPECT_EQ(table->headerViewForSection(1), nullptr); // scrolled off the top
    table->setContentOffset({0, h1.origin.y - 100});
    ASSERT_NE(table->headerViewForSection(1), nullptr);
    EXPECT_EQ(table->headerViewForSection(1)->frame(), h1);
}

class IndexBarTest : public TableView
{
protected:
    void SetUp() override
    {
        TableView::SetUp();
        model.heads = {"A", "B", "C", "D", "E"};
        for (int s = 0; s < 5; ++s)
            model.rows.push_back(numbered(model.heads[(size_t)s], 20));
        model.showIndex = true;
        makeTable();
        table->setSectionIndexColor(UIColor::redColor());
        table->setSectionIndexBackgroundColor(UIColor::blueColor());
        table->setSectionIndexTrackingBackgroundColor(UIColor::greenColor());
    }
    // The centre of an index entry in window coordinates: entries are 14 points high, centred in the bar.
    CGPoint entryCentre(int entry)
    {
        window->layoutIfNeeded();
        const CGRect bar = table->sectionIndexView()->frame();
        const CGFloat top = std::round((bar.size.height - 14 * 5) / 2);
        return onScreen({CGRectGetMidX(bar), bar.origin.y + top + 14 * entry + 7});
    }
};

TEST_F(IndexBarTest, TouchJumpsToTheSectionOfTheTitle)
{
    ASSERT_NE(table->sectionIndexView(), nullptr);
    EXPECT_EQ(table->sectionIndexView()->frame(), CGRectMake(360, 0, 15, 667));
    window->sendTouchBegan(entryCentre(2), t += 1);
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(2).origin.y);
    window->sendTouchEnded(entryCentre(2), t += 0.05);
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(2).origin.y);
    // A drag along the bar follows the titles; the content does not follow the finger.
    const CGPoint from = entryCentre(0);
    window->sendTouchBegan(from, t += 1);
    EXPECT_EQ(table->contentOffset().y, 0);
    for (int i = 1; i <= 14; ++i)
        window->sendTouchMoved({from.x, from.y + i * 2}, t += 0.01); // 28 points: two entries down
    EXPECT_FALSE(table->isDragging());
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(2).origin.y);
    window->sendTouchEnded({from.x, from.y + 28}, t += 0.01);
    settle();
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(2).origin.y);
    // A last section shorter than the view: the jump stops at the end of the content.
    model.rows[4] = numbered("E", 3);
    table->reloadData();
    tap(entryCentre(4));
    EXPECT_EQ(table->contentSize().height, 4 * 902 + 22 + 3 * 44);
    EXPECT_EQ(table->contentOffset().y, table->contentSize().height - 667);
    EXPECT_TRUE(model.selections.empty());
}

TEST_F(IndexBarTest, DataSourceChoosesTheSectionOfATitle)
{
    model.indexTargets["B"] = 3;
    tap(entryCentre(1));
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(3).origin.y);
    model.indexTargets["C"] = 17; // no such section: nothing moves
    tap(entryCentre(2));
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(3).origin.y);
}

TEST_F(IndexBarTest, DrawsItsColoursAndTheTrackingBackgroundWhileTouched)
{
    auto redPixels = [&](const juce::Image& image, int entry) {
        const CGPoint c = entryCentre(entry);
        int count = 0;
        for (double y = c.y - 7; y < c.y + 7; y += 0.5)
            for (double x = 360; x < 375; x += 0.5) {
                const auto p = ViewSnapshot::pixelAt(image, 2, {x, y});
                count += p.getRed() > 150 && p.getGreen() < 90 && p.getBlue() < 150;
            }
        return count;
    };
    // Within a step of the colour (the renderer's blending rounds).
    auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 3 && std::abs(a.getGreen() - b.getGreen()) <= 3 &&
               std::abs(a.getBlue() - b.getBlue()) <= 3;
    };
    const auto idle = ViewSnapshot::render(*window, 2);
    EXPECT_TRUE(near(ViewSnapshot::pixelAt(idle, 2, {374.5, 5}), juce::Colours::blue));
    EXPECT_EQ(ViewSnapshot::pixelAt(idle, 2, {350, 100}), juce::Colours::white); // a row, not the bar
    for (int e = 0; e < 5; ++e)
        EXPECT_GT(redPixels(idle, e), 10) << "entry " << e;
    window->sendTouchBegan(entryCentre(0), t += 1);
    const auto touched = ViewSnapshot::render(*window, 2);
    EXPECT_TRUE(near(ViewSnapshot::pixelAt(touched, 2, {374.5, 5}), juce::Colour(0, 255, 0)));
    window->sendTouchEnded(entryCentre(0), t += 0.05);
    EXPECT_TRUE(near(ViewSnapshot::pixelAt(ViewSnapshot::render(*window, 2), 2, {374.5, 5}), juce::Colours::blue));
}

class DeleteTest : public TableView
{
protected:
    void SetUp() override
    {
        TableView::SetUp();
        model.rows = {numbered("Song", 40)};
        model.titles = false;
        for (int r = 0; r < 40; ++r)
            if (r != 5)
                model.deletable.insert({0, r});
        makeTable();
    }
};

TEST_F(DeleteTest, DragRevealsTheButtonAndOnlyItsTapCommits)
{
    swipeLeft({0, 2});
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), NSIndexPath(0, 2));
    EXPECT_TRUE(model.commits.empty());
    EXPECT_EQ(table->contentOffset().y, 0); // the drag did not scroll
    UIButton* button = deleteButtonOf({0, 2});
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), "Delete");
    EXPECT_EQ(button->currentTitle(), UITableView::deleteButtonTitle());
    const CGRect inWindow = button->convertRectToView(button->bounds(), nullptr);
    EXPECT_NEAR(CGRectGetMaxX(inWindow), 375, 0.01);
    // The content slid left by the button's width.
    auto cell = table->cellForRowAtIndexPath({0, 2});
    EXPECT_NEAR(cell->contentView()->frame().origin.x, -inWindow.size.width, 0.01);
    const auto image = ViewSnapshot::render(*window, 2);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {CGRectGetMinX(inWindow) + 3, CGRectGetMinY(inWindow) + 3}),
              juce::Colour(255, 59, 48));

    tap({CGRectGetMidX(inWindow), CGRectGetMidY(inWindow)});
    ASSERT_EQ(model.commits.size(), 1u);
    EXPECT_EQ(model.commits[0], NSIndexPath(0, 2));
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    // A second tap where the button was (the row fades) commits nothing more and selects nothing.
    tap({CGRectGetMidX(inWindow), CGRectGetMidY(inWindow)});
    EXPECT_EQ(model.commits.size(), 1u);
    settle();
    EXPECT_EQ(table->numberOfRowsInSection(0), 39);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->textLabel()->text(), "Song 3");
}

TEST_F(DeleteTest, DragsAloneNeverCommit)
{
    // A long, fast drag across the whole row only opens the button.
    const CGPoint c = rowCentre({0, 1});
    drag({370, c.y}, {-360, 0}, 6);
    settle();
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), NSIndexPath(0, 1));
    // A short slow drag springs back closed.
    table->reloadData();
    drag({300, c.y}, {-20, 0}, 4, 0.3);
    settle();
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    // A row whose editing style is none does not open.
    swipeLeft({0, 5});
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    EXPECT_EQ(deleteButtonOf({0, 5}), nullptr);
    // Nor does a drag to the right.
    const CGPoint c3 = rowCentre({0, 3});
    drag({100, c3.y}, {120, 0}, 12);
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    EXPECT_TRUE(model.commits.empty());
    EXPECT_TRUE(model.selections.empty());
}

TEST_F(DeleteTest, ScrollTapElsewhereOrDragBackHideTheButton)
{
    swipeLeft({0, 2});
    ASSERT_TRUE(table->indexPathForRevealedDeleteButton());
    EXPECT_TRUE(window->sendScrollWheel({200, 300}, 0, -30));
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    EXPECT_EQ(deleteButtonOf({0, 2}), nullptr);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->contentView()->frame().origin.x, 0);

    swipeLeft({0, 3});
    ASSERT_TRUE(table->indexPathForRevealedDeleteButton());
    tap(rowCentre({0, 8})); // closes the button; does not select
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    EXPECT_TRUE(model.selections.empty());

    swipeLeft({0, 4});
    ASSERT_TRUE(table->indexPathForRevealedDeleteButton());
    const CGPoint c = rowCentre({0, 4});
    drag({150, c.y}, {120, 0}, 12);
    settle();
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);

    swipeLeft({0, 6});
    ASSERT_TRUE(table->indexPathForRevealedDeleteButton());
    drag({200, 400}, {0, -200}, 10); // a scroll by the finger
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    EXPECT_TRUE(model.commits.empty());
}

TEST_F(DeleteTest, RefusedDeletionClosesTheButtonAndKeepsTheRow)
{
    model.deleteOnCommit = false;
    swipeLeft({0, 2});
    UIButton* button = deleteButtonOf({0, 2});
    ASSERT_NE(button, nullptr);
    const CGRect r = button->convertRectToView(button->bounds(), nullptr);
    tap({CGRectGetMidX(r), CGRectGetMidY(r)});
    EXPECT_EQ(model.commits.size(), 1u);
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    EXPECT_EQ(table->numberOfRowsInSection(0), 40);
}

// Rows beside the index bar, every one deletable, with a chevron: the row's content, its accessory and its "Delete"
// button keep left of the bar, and the whole button takes the tap.
class DeleteBesideTheIndex : public TableView
{
protected:
    void SetUp() override
    {
        TableView::SetUp();
        model.heads = {"A", "B", "C", "D", "E"};
        for (int s = 0; s < 5; ++s) {
            model.rows.push_back(numbered(model.heads[(size_t)s], 20));
            for (int r = 0; r < 20; ++r)
                model.deletable.insert({s, r});
        }
        model.showIndex = true;
        model.accessory = UITableViewCellAccessoryDisclosureIndicator;
        makeTable();
    }
    // The index bar in table (content) coordinates.
    CGRect bar()
    {
        window->layoutIfNeeded();
        return table->sectionIndexView()->frame();
    }
    // The centre of an index entry in window coordinates: entries are 14 points high, centred in the bar.
    CGPoint entryCentre(int entry)
    {
        const CGRect b = bar();
        const CGFloat top = std::round((b.size.height - 14 * 5) / 2);
        return onScreen({CGRectGetMidX(b), b.origin.y + top + 14 * entry + 7});
    }
    // The row level with the bar's middle letter.
    NSIndexPath rowBesideTheLetters()
    {
        const CGRect b = bar();
        const auto path = table->indexPathForRowAtPoint({CGRectGetMidX(b), CGRectGetMidY(b)});
        return path.value_or(NSIndexPath(0, 0));
    }
    // The open row's button in table coordinates.
    CGRect buttonInTable(const NSIndexPath& p)
    {
        UIButton* button = deleteButtonOf(p);
        return button != nullptr ? button->convertRectToView(button->bounds(), table.get()) : CGRectZero;
    }
};

struct ButtonTapCase {
    std::string name;
    double across; // where on the button, from its left end (0) to its right end (1)
};

void PrintTo(const ButtonTapCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeleteButtonTap : public DeleteBesideTheIndex, public testing::WithParamInterface<ButtonTapCase>
{
};

TEST_P(DeleteButtonTap, TheOpenRowLiesLeftOfTheIndexAndATapOnItsButtonDeletes)
{
    const NSIndexPath path = rowBesideTheLetters();
    ASSERT_NE(table->indexPathForRowAtPoint({0, CGRectGetMidY(bar())}), std::nullopt) << "a row beside the letters";
    swipeLeft(path);
    ASSERT_EQ(table->indexPathForRevealedDeleteButton(), path);
    const CGRect index = bar();
    const CGRect button = buttonInTable(path);
    const CGRect row = table->rectForRowAtIndexPath(path);
    // The button ends where the bar begins and keeps its whole width.
    EXPECT_NEAR(CGRectGetMaxX(button), CGRectGetMinX(index), 0.01);
    EXPECT_GE(button.size.width, 74);
    EXPECT_EQ(button.origin.y, row.origin.y);
    EXPECT_EQ(button.size.height, row.size.height);
    // The content and the chevron slid left of the button.
    auto cell = table->cellForRowAtIndexPath(path);
    UIView* content = cell->contentView();
    const CGRect contentInTable = content->convertRectToView(content->bounds(), table.get());
    const CGRect chevron = cell->convertRectToView(cell->accessoryFrame(), table.get());
    EXPECT_GT(chevron.size.width, 0);
    EXPECT_LE(CGRectGetMaxX(contentInTable), CGRectGetMinX(button) + 0.01);
    EXPECT_LE(CGRectGetMaxX(chevron), CGRectGetMinX(button) + 0.01);

    // The tap, by touches, where the case says.
    const CGPoint at = onScreen(
        {CGRectGetMinX(button) + std::clamp(GetParam().across * button.size.width, 0.5, button.size.width - 0.5),
         CGRectGetMidY(button)});
    tap(at);
    ASSERT_EQ(model.commits, std::vector<NSIndexPath>{path});
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    settle();
    EXPECT_EQ(table->numberOfRowsInSection(path.section()), 19);
    EXPECT_TRUE(model.selections.empty());

    // The bar is still the index: a tap on a letter jumps to its section.
    tap(entryCentre(3));
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(3).origin.y);
    EXPECT_TRUE(model.selections.empty());
}

INSTANTIATE_TEST_SUITE_P(Places, DeleteButtonTap,
                         testing::Values(ButtonTapCase{"LeftEnd", 0}, ButtonTapCase{"Middle", 0.5},
                                         ButtonTapCase{"RightEnd", 1}),
                         testsupport::byName);

// Rendered at scale 2, while the row is dragged open and once it is open: the bar's column beside the row shows the
// index's blue letters and no red; the red button ends just left of it.
TEST_F(DeleteBesideTheIndex, TheIndexLettersAndTheRedButtonDoNotOverlapInTheRender)
{
    const NSIndexPath path = rowBesideTheLetters();
    const CGRect index = bar();
    const CGRect rowOnScreen = [&] {
        const CGRect r = table->rectForRowAtIndexPath(path);
        const CGPoint o = onScreen(r.origin);
        return CGRectMake(o.x, o.y, r.size.width, r.size.height);
    }();
    struct Ink {
        int red = 0, blue = 0;
    };
    // The bar's column over the row's height.
    auto inkBesideTheRow = [&](const juce::Image& image) {
        Ink ink;
        for (double y = CGRectGetMinY(rowOnScreen); y < CGRectGetMaxY(rowOnScreen); y += 0.5)
            for (double x = CGRectGetMinX(index); x < CGRectGetMaxX(index); x += 0.5) {
                const juce::Colour c = ViewSnapshot::pixelAt(image, 2, {x, y});
                ink.red += c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() < 120;
                ink.blue += c.getBlue() > 200 && c.getRed() < 120;
            }
        return ink;
    };
    auto isRed = [](juce::Colour c) { return c.getRed() > 240 && c.getGreen() < 80 && c.getBlue() < 80; };
    const double justLeft = CGRectGetMinX(index) - 0.5, nearTop = CGRectGetMinY(rowOnScreen) + 2;

    // Half open, the finger still down.
    const CGPoint from{300, CGRectGetMidY(rowOnScreen)};
    window->sendTouchBegan(from, t += 1);
    for (int i = 1; i <= 8; ++i)
        window->sendTouchMoved({from.x - 6.0 * i, from.y}, t += 0.01);
    auto cell = table->cellForRowAtIndexPath(path);
    ASSERT_GT(cell->contentView()->frame().origin.x, -60) << "not yet fully open";
    ASSERT_LT(cell->contentView()->frame().origin.x, -20) << "partly open";
    const auto dragging = ViewSnapshot::render(*window, 2);
    EXPECT_TRUE(isRed(ViewSnapshot::pixelAt(dragging, 2, {justLeft, nearTop})));
    const Ink whileDragging = inkBesideTheRow(dragging);
    EXPECT_EQ(whileDragging.red, 0);
    EXPECT_GT(whileDragging.blue, 20);

    // Open.
    window->sendTouchEnded({from.x - 48, from.y}, t += 0.01);
    settle();
    ASSERT_EQ(table->indexPathForRevealedDeleteButton(), path);
    const CGRect button = buttonInTable(path);
    const auto open = ViewSnapshot::render(*window, 2);
    ASSERT_TRUE(ViewSnapshot::writePNG(open, testing::TempDir() + "table-delete-beside-index.png"));
    EXPECT_TRUE(isRed(ViewSnapshot::pixelAt(open, 2, {justLeft, nearTop})));
    EXPECT_TRUE(isRed(ViewSnapshot::pixelAt(open, 2, {CGRectGetMinX(button) + 0.5, nearTop})));
    const Ink whileOpen = inkBesideTheRow(open);
    EXPECT_EQ(whileOpen.red, 0);
    EXPECT_GT(whileOpen.blue, 20);
    EXPECT_EQ(whileOpen.blue, whileDragging.blue) << "the letters are drawn alike";
    // The title is drawn whole in the button: white ink in its middle.
    int white = 0;
    for (double x = CGRectGetMinX(button); x < CGRectGetMaxX(button); x += 0.5)
        white += ViewSnapshot::pixelAt(open, 2, {x, CGRectGetMidY(rowOnScreen)}).getBrightness() > 0.9f;
    EXPECT_GT(white, 4);
}

// Released half open, the button goes on opening from where the drag left it: on screen it only widens to the left,
// its right end staying at the index bar, until it is whole.
TEST_F(DeleteBesideTheIndex, ReleasedHalfOpenTheButtonWidensFromWhereTheDragLeftIt)
{
    const NSIndexPath path = rowBesideTheLetters();
    const CGPoint from = {300, rowCentre(path).y};
    window->sendTouchBegan(from, t += 1);
    for (int i = 1; i <= 8; ++i)
        window->sendTouchMoved({from.x - 6.0 * i, from.y}, t += 0.01);
    UIButton* button = deleteButtonOf(path);
    ASSERT_NE(button, nullptr);
    const CGFloat edge = CGRectGetMinX(bar());
    const CGRect dragged = shownFrame(*button);
    EXPECT_NEAR(CGRectGetMaxX(dragged), edge, 0.01);
    window->sendTouchEnded({from.x - 48, from.y}, t += 0.01);
    const CGRect open = button->frame();
    ASSERT_LT(open.origin.x, dragged.origin.x - 10) << "it opens further";
    CGFloat left = dragged.origin.x;
    for (int i = 0; i < 20; ++i) {
        AnimationClock::shared().advance(0.02);
        const CGRect shown = shownFrame(*button);
        EXPECT_LE(shown.origin.x, left + 0.01) << "step " << i;
        EXPECT_GE(shown.origin.x, open.origin.x - 0.01) << "step " << i;
        EXPECT_NEAR(CGRectGetMaxX(shown), edge, 0.01) << "step " << i;
        left = shown.origin.x;
    }
    EXPECT_EQ(shownFrame(*button), open);
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), path);
}

TEST_F(TableView, VisibleRowsAfterDeletionsSlideUp)
{
    model.rows = {numbered("Song", 30)};
    model.titles = false;
    makeTable();
    table->setContentOffset({0, 100});
    window->layoutIfNeeded();
    auto doomed = table->cellForRowAtIndexPath({0, 4});
    auto below = table->cellForRowAtIndexPath({0, 9});
    ASSERT_TRUE(doomed && below);
    const CGRect belowBefore = below->frame();

    model.rows[0].erase(model.rows[0].begin() + 7);
    model.rows[0].erase(model.rows[0].begin() + 4);
    table->deleteRowsAtIndexPaths({{0, 4}, {0, 7}}, UITableViewRowAnimationFade);
    // At once: the model and the visible rows are the new ones, rows 9 and on moved up by two.
    EXPECT_EQ(table->numberOfRowsInSection(0), 28);
    EXPECT_EQ(table->indexPathForCell(below.get()), NSIndexPath(0, 7));
    EXPECT_EQ(table->indexPathForCell(doomed.get()), std::nullopt);
    EXPECT_EQ(below->frame(), CGRectOffset(belowBefore, 0, -88));
    // On screen the row glides up from where it was; the deleted row fades.
    AnimationClock::shared().advance(0.15);
    const double midway = shownFrame(*below).origin.y;
    EXPECT_LT(midway, belowBefore.origin.y);
    EXPECT_GT(midway, belowBefore.origin.y - 88);
    EXPECT_LT(shownOpacity(*doomed), 1);
    settle();
    EXPECT_TRUE(doomed->isHidden());
    const auto rows = table->indexPathsForVisibleRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), NSIndexPath(0, 2));
    EXPECT_EQ(rows.back(), NSIndexPath(0, (100 + 667) / 44));
    std::vector<std::string> expected = numbered("Song", 30);
    expected.erase(expected.begin() + 7);
    expected.erase(expected.begin() + 4);
    for (const auto& p : rows) {
        auto cell = table->cellForRowAtIndexPath(p);
        EXPECT_EQ(cell->textLabel()->text(), expected[(size_t)p.row()]);
        EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(p));
        EXPECT_EQ(cell->alpha(), 1);
    }
    EXPECT_EQ(table->visibleCells().size(), rows.size());
}

TEST_F(TableView, TapSelectsAndDeselectRemovesTheMark)
{
    model.rows = {numbered("Song", 30)};
    model.titles = false;
    makeTable();
    const CGPoint c = rowCentre({0, 3});
    window->sendTouchBegan(c, t += 1);
    auto cell = table->cellForRowAtIndexPath({0, 3});
    EXPECT_TRUE(cell->isHighlighted());
    const auto pressed = ViewSnapshot::render(*window, 2);
    EXPECT_EQ(ViewSnapshot::pixelAt(pressed, 2, {300, c.y}), juce::Colour(217, 217, 217));
    window->sendTouchEnded(c, t += 0.05);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isSelected());
    ASSERT_EQ(model.selections, std::vector<NSIndexPath>{NSIndexPath(0, 3)});
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(0, 3));

    table->deselectRowAtIndexPath({0, 3}, true);
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    settle();
    EXPECT_EQ(ViewSnapshot::pixelAt(ViewSnapshot::render(*window, 2), 2, {300, c.y}), juce::Colours::white);

    // A touch that becomes a scroll selects nothing and leaves no highlight.
    drag(rowCentre({0, 6}), {0, -150}, 10);
    settle();
    EXPECT_EQ(model.selections.size(), 1u);
    for (auto& v : table->visibleCells())
        EXPECT_FALSE(v->isHighlighted());
}

TEST_F(TableView, SelectionCanBeRefusedByTheTableOrTheCell)
{
    model.rows = {numbered("Song", 30)};
    makeTable();
    table->setAllowsSelection(false);
    tap(rowCentre({0, 1}));
    EXPECT_TRUE(model.selections.empty());
    table->setAllowsSelection(true);
    table->cellForRowAtIndexPath({0, 2})->setUserInteractionEnabled(false);
    tap(rowCentre({0, 2}));
    EXPECT_TRUE(model.selections.empty());
    tap(rowCentre({0, 1}));
    EXPECT_EQ(model.selections, std::vector<NSIndexPath>{NSIndexPath(0, 1)});
    // A cell with no selection style is selected without the grey mark.
    auto cell = table->cellForRowAtIndexPath({0, 4});
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    tap(rowCentre({0, 4}));
    EXPECT_TRUE(cell->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
    EXPECT_EQ(ViewSnapshot::pixelAt(ViewSnapshot::render(*window, 2), 2, {300, rowCentre({0, 4}).y}),
              juce::Colours::white);
}

struct ScrollCase {
    std::string name;
    UITableViewScrollPosition position;
    CGFloat start;
    CGFloat expected; // offset for row 50 (y 2200 .. 2244) in a 667-point view
};

class ScrollToRow : public TableView, public testing::WithParamInterface<ScrollCase>
{
};

TEST_P(ScrollToRow, PlacesTheRow)
{
    model.rows = {numbered("Song", 200)};
    model.titles = false;
    makeTable();
    table->setContentOffset({0, GetParam().start});
    table->scrollToRowAtIndexPath({0, 50}, GetParam().position, false);
    EXPECT_EQ(table->contentOffset().y, GetParam().expected);
    // Animated, the same place is reached on the clock.
    table->setContentOffset({0, GetParam().start});
    table->scrollToRowAtIndexPath({0, 50}, GetParam().position, true);
    settle();
    EXPECT_NEAR(table->contentOffset().y, GetParam().expected, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Positions, ScrollToRow,
                         testing::Values(ScrollCase{"Top", UITableViewScrollPositionTop, 0, 2200},
                                         ScrollCase{"Middle", UITableViewScrollPositionMiddle, 0, 2222 - 333.5},
                                         ScrollCase{"Bottom", UITableViewScrollPositionBottom, 0, 2244 - 667},
                                         ScrollCase{"NoneBelow", UITableViewScrollPositionNone, 0, 2244 - 667},
                                         ScrollCase{"NoneAbove", UITableViewScrollPositionNone, 4000, 2200},
                                         ScrollCase{"NoneInSight", UITableViewScrollPositionNone, 2000, 2000}),
                         testsupport::byName);

TEST_F(TableView, ReloadingRowsAndSectionsAsksTheDataSourceAgain)
{
    model.heads = {"A", "B"};
    model.rows = {numbered("a", 3), numbered("b", 3)};
    makeTable();
    model.rows[0][1] = "changed";
    model.rows[1][0] = "also changed";
    table->reloadRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimationNone);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "changed");
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->textLabel()->text(), "b 0"); // not reloaded yet
    model.heads[1] = "Z";
    table->reloadSections({1}, UITableViewRowAnimationNone);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0})->textLabel()->text(), "also changed");
    model.rows[1].push_back("new");
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(1), 4);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 3})->textLabel()->text(), "new");
}

TEST_F(TableView, SeparatorsFollowTheTablesStyleColourAndInset)
{
    model.rows = {numbered("Song", 30)};
    model.titles = false;
    makeTable();
    table->setSeparatorColor(UIColor::redColor());
    auto image = ViewSnapshot::render(*table, 2);
    // The line is the last pixel row of each row, from the default 15-point inset to the edge.
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {100, 43.75}), juce::Colours::red);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {100, 43.25}), juce::Colours::white);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {5, 43.75}), juce::Colours::white);
    table->setSeparatorInset(UIEdgeInsetsZero);
    window->layoutIfNeeded();
    image = ViewSnapshot::render(*table, 2);
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {5, 43.75}), juce::Colours::red);
    table->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    window->layoutIfNeeded();
    EXPECT_EQ(ViewSnapshot::pixelAt(ViewSnapshot::render(*table, 2), 2, {100, 43.75}), juce::Colours::white);
}

TEST_F(TableView, GroupedSectionsHaveEdgeLinesAndCapitalisedTitles)
{
    model.heads = {"Playback Setting", "Other"};
    model.rows = {numbered("a", 3), numbered("b", 2)};
    makeTable(UITableViewStyleGrouped);
    table->setSeparatorColor(UIColor::redColor());
    window->layoutIfNeeded();
    const auto image = ViewSnapshot::render(*table, 2);
    const CGRect first = table->rectForRowAtIndexPath({0, 0}), last = table->rectForRowAtIndexPath({0, 2});
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {5, first.origin.y + 0.25}), juce::Colours::red);         // top edge
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {5, CGRectGetMaxY(first) - 0.25}), juce::Colours::white); // inset
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {5, CGRectGetMaxY(last) - 0.25}), juce::Colours::red);    // bottom edge
    // Between the sections the grouped background shows.
    EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {100, CGRectGetMaxY(last) + 5}), juce::Colour(239, 239, 244));
    UIView* header = table->headerViewForSection(0);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->subviews().size(), 1u);
    auto* label = dynamic_cast<UILabel*>(header->subviews()[0].get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "PLAYBACK SETTING");
    EXPECT_LE(CGRectGetMaxY(label->frame()), header->bounds().size.height);
}

TEST_F(TableView, BackgroundViewStaysWhileTheRowsMove)
{
    model.rows = {numbered("Song", 60)};
    makeTable();
    auto backdrop = UIView::create();
    table->setBackgroundView(backdrop);
    table->setContentOffset({0, 300});
    window->layoutIfNeeded();
    EXPECT_EQ(backdrop->frame(), table->bounds());
    EXPECT_EQ(table->subviews().front(), backdrop); // behind every row
}

TEST_F(TableView, ASwipeRecogniserOnTheTableStillHearsSwipesTheOtherWay)
{
    model.rows = {numbered("Song", 30)};
    model.titles = false;
    for (int r = 0; r < 30; ++r)
        model.deletable.insert({0, r});
    makeTable();
    int swipes = 0;
    auto modeSwipe = std::make_shared<UISwipeGestureRecognizer>(nullptr, [&](UIGestureRecognizer*) { ++swipes; });
    modeSwipe->setDirection(UISwipeGestureRecognizerDirectionRight);
    table->addGestureRecognizer(modeSwipe);
    const CGPoint c = rowCentre({0, 2});
    drag({60, c.y}, {150, 0}, 10);
    EXPECT_EQ(swipes, 1);
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), std::nullopt);
    drag({300, c.y}, {-150, 0}, 10);
    settle();
    EXPECT_EQ(swipes, 1);
    EXPECT_EQ(table->indexPathForRevealedDeleteButton(), NSIndexPath(0, 2));
    EXPECT_TRUE(model.selections.empty());
}

// A list screen's shape: a controller whose view is the table, the controller its data source and delegate.
class ListController : public UIViewController, public Model
{
public:
    void loadView() override
    {
        auto tableView = UITableView::create(CGRectMake(0, 0, 375, 667));
        tableView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        tableView->setDataSource(this);
        tableView->setDelegate(this);
        setView(tableView);
    }
    void didSelectRowAtIndexPath(UITableView* t, const NSIndexPath& p) override
    {
        Model::didSelectRowAtIndexPath(t, p);
        t->deselectRowAtIndexPath(p, true);
    }
};

TEST_F(TableView, AControllerOwnsTheTableAsItsView)
{
    auto controller = std::make_shared<ListController>();
    controller->rows = {numbered("Song", 40)};
    controller->titles = false;
    auto view = controller->view();
    auto* tableView = dynamic_cast<UITableView*>(view.get());
    ASSERT_NE(tableView, nullptr);
    EXPECT_EQ(tableView->nextResponder(), controller.get());
    root->addSubview(view);
    window->layoutIfNeeded();
    EXPECT_EQ(tableView->visibleCells().size(), 16u);
    tap({100, 44 * 2 + 22});
    EXPECT_EQ(controller->selections, std::vector<NSIndexPath>{NSIndexPath(0, 2)});
    EXPECT_EQ(tableView->indexPathForSelectedRow(), std::nullopt); // deselected at once, fading on the clock
    settle();
    EXPECT_FALSE(tableView->cellForRowAtIndexPath({0, 2})->isSelected());
}

TEST_F(TableView, KanaAndLatinSectionsRenderTheirHeadsAndIndex)
{
    model.heads = {"あ", "か", "A", "B"};
    model.rows = {{"あめ", "いぬ"}, {"かさ"}, {"Apple"}, {"Bear", "Bird"}};
    model.showIndex = true;
    makeTable();
    table->setSectionIndexColor(UIColor::blackColor());
    const auto image = ViewSnapshot::render(*table, 2);
    ASSERT_TRUE(ViewSnapshot::writePNG(image, testing::TempDir() + "table-kana.png"));

    // Every head's band is grey with dark text at its left; the text's pixels differ between heads.
    std::vector<std::vector<bool>> glyphs;
    for (NSInteger s = 0; s < 4; ++s) {
        const CGRect h = table->rectForHeaderInSection(s);
        EXPECT_EQ(ViewSnapshot::pixelAt(image, 2, {300, h.origin.y + 2}), juce::Colour(247, 247, 247)) << s;
        std::vector<bool> ink;
        int dark = 0;
        for (double y = h.origin.y; y < h.origin.y + h.size.height; y += 0.5)
            for (double x = 15; x < 35; x += 0.5) {
                const bool d = ViewSnapshot::pixelAt(image, 2, {x, y}).getBrightness() < 0.5f;
                ink.push_back(d);
                dark += d;
            }
        EXPECT_GT(dark, 15) << s;
        glyphs.push_back(ink);
    }
    for (size_t a = 0; a < glyphs.size(); ++a)
        for (size_t b = a + 1; b < glyphs.size(); ++b)
            EXPECT_NE(glyphs[a], glyphs[b]) << a << " " << b;
    // The rows' texts are drawn (Japanese from the fallback face).
    const CGRect row = table->rectForRowAtIndexPath({0, 0});
    int dark = 0;
    for (double x = 15; x < 60; x += 0.5)
        dark += ViewSnapshot::pixelAt(image, 2, {x, CGRectGetMidY(row)}).getBrightness() < 0.5f;
    EXPECT_GT(dark, 3);
    // The index bar shows the four heads; touching the kana "か" jumps to its section.
    const CGRect bar = table->sectionIndexView()->frame();
    const CGFloat top = std::round((bar.size.height - 14 * 4) / 2);
    for (int e = 0; e < 4; ++e) {
        int ink = 0;
        for (double y = top + 14 * e; y < top + 14 * (e + 1); y += 0.5)
            for (double x = 360; x < 375; x += 0.5)
                ink += ViewSnapshot::pixelAt(image, 2, {x, y}).getBrightness() < 0.5f;
        EXPECT_GT(ink, 5) << e;
    }
    model.rows[3] = numbered("B", 40);
    table->reloadData();
    tap({367, top + 14 + 7});
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(1).origin.y);
}

} // namespace
