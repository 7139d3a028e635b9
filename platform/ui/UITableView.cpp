/*
 * Shows a data source's rows with cells for just the stretch of content in sight. computeGeometry
 * asks for the heights and stores running positions; invalidate marks them stale and
 * ensureGeometry rebuilds them at the next query or layout. Scrolling changes the bounds, which
 * requests a layout, and tile then recycles cells that left, fetches those that came in and places
 * headers, footers and the index bar. Touches select rows, and a swipe to the left reveals one
 * shared delete button whose tap goes to the source. The visible map and the selected, touched and
 * revealed paths must be changed together.
 */
#include "platform/ui/UITableView.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
constexpr double rowAnimationDuration = 0.3;
constexpr double revealDuration = 0.2;
// A drag released faster than this (points per second) opens or closes the delete button whatever its extent.
constexpr double swipeFlickVelocity = 300;
constexpr CGFloat indexEntryHeight = 14;
constexpr CGFloat indexVerticalMargin = 4;

const UIColor plainBackground = UIColor::whiteColor();
const UIColor groupedBackground = UIColor::colorWithRed(239 / 255.0, 239 / 255.0, 244 / 255.0, 1);
const UIColor plainHeaderBackground = UIColor::colorWithWhite(247 / 255.0, 1);
const UIColor groupedHeaderText = UIColor::colorWithRed(109 / 255.0, 109 / 255.0, 114 / 255.0, 1);
const UIColor systemBlue = UIColor::colorWithRed(0, 122 / 255.0, 1, 1);
const UIColor deleteRed = UIColor::colorWithRed(1, 59 / 255.0, 48 / 255.0, 1);

// Default heights of headers and footers the table draws from their titles (or, grouped, the gap without one).
constexpr CGFloat plainTitleHeight = 22;
constexpr CGFloat groupedHeaderTitleHeight = 38, groupedFooterTitleHeight = 30;
constexpr CGFloat groupedFirstGap = 35, groupedGap = 17.5;
} // namespace

// A delegate that does not override this gives the same heights as having no delegate.
CGFloat UITableViewDelegate::heightForRowAtIndexPath(UITableView* tableView, const NSIndexPath&)
{
    return tableView->rowHeight();
}

// The index bar: the index titles stacked in the middle of the right edge. A touch (and a drag along it) jumps to
// the section of the title under the finger; while touched the bar shows the tracking background.
class UITableView::IndexBar : public UIView
{
public:
    explicit IndexBar(UITableView& o) : owner(o) { setOpaque(false); }

    void setTitles(const std::vector<std::string>& t)
    {
        // The table passes the titles at each layout, so during scrolling this test saves a redraw
        // per step.
        if (t != titles) {
            titles = t;
            setNeedsDisplay();
        }
    }
    const std::vector<std::string>& entries() const { return titles; }

    // Entries take 14 points each and shrink when they would not fit. With 26 titles, a bar 400
    // points high gives 14, since (400 - 8) / 26 is about 15; one 260 points high gives about 9.7.
    CGFloat entryHeight() const
    {
        if (titles.empty())
            return 0;
        return std::min(indexEntryHeight, (bounds().size.height - 2 * indexVerticalMargin) / (CGFloat)titles.size());
    }
    CGFloat firstEntryTop() const
    {
        // Centres the stack: 26 entries of 14 points in a bar of 400 start at 18.
        return std::round((bounds().size.height - entryHeight() * (CGFloat)titles.size()) / 2);
    }
    /// The entry under a y of the bar (clamped to the first and last).
    NSInteger entryAt(CGFloat y) const
    {
        const CGFloat h = entryHeight();
        // Without titles, or in a bar no higher than its margins, there is no entry to name, and
        // the division below would fail.
        if (h <= 0)
            return -1;
        // With the stack starting at 18 and entries of 14, a y of 50 gives entry 2. A y of 5
        // rounds down to -1 and is clamped to 0, so a finger above or below the letters still
        // picks the nearest.
        const auto i = (NSInteger)std::floor((y - firstEntryTop()) / h);
        return std::clamp<NSInteger>(i, 0, (NSInteger)titles.size() - 1);
    }

    // The colours are read from the table each time and not stored here, so its setters just store
    // a value and call this. Without a tracking colour the bar has no background while touched.
    void refreshColours()
    {
        const auto colour = tracking ? owner.indexTrackingBackground : owner.indexBackground;
        setBackgroundColor(colour);
        setNeedsDisplay();
    }

    void drawRect(const CGRect&) override
    {
        auto* c = UIGraphicsGetCurrentContext();
        if (c == nullptr || titles.empty())
            return;
        const auto font = UIFont::boldSystemFontOfSize(11);
        const UIColor colour = owner.indexColour.value_or(systemBlue);
        const CGFloat h = entryHeight(), top = firstEntryTop(), w = bounds().size.width;
        for (size_t i = 0; i < titles.size(); ++i) {
            const juce::String line = juce::String::fromUTF8(titles[i].c_str());
            platform::ui::TextLayout::drawLines(*c, {line}, *font, colour, CGRectMake(0, top + h * (CGFloat)i, w, h),
                                                NSTextAlignmentCenter, true);
        }
    }

    void touchesBegan(const UITouchSet& touches, UIEvent*) override
    {
        tracking = true;
        refreshColours();
        // Forgets the entry of the previous touch, so touching the same letter again jumps again.
        last = -1;
        follow(touches);
    }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override { follow(touches); }
    void touchesEnded(const UITouchSet&, UIEvent*) override { stop(); }
    void touchesCancelled(const UITouchSet&, UIEvent*) override { stop(); }

    bool isTracking() const { return tracking; }

private:
    void follow(const UITouchSet& touches)
    {
        if (touches.empty())
            return;
        const NSInteger entry = entryAt((*touches.begin())->locationInView(this).y);
        // Moves within one letter are ignored; the table jumps when the finger reaches another
        // entry.
        if (entry >= 0 && entry != last) {
            last = entry;
            owner.indexTouched(entry);
        }
    }
    void stop()
    {
        tracking = false;
        refreshColours();
    }

    UITableView& owner;
    std::vector<std::string> titles;
    bool tracking = false;
    NSInteger last = -1;
};

// The red "Delete" button. Its frame is the part of it a row has revealed so far: the cell places it at the right end
// of its content area (left of the index bar), growing as the content slides away. The title keeps the place it has
// in the whole button and is cut where the revealed part ends, rather than shrinking with it.
class UITableView::DeleteButton : public UIButton
{
public:
    explicit DeleteButton(CGFloat width)
        : UIButton(CGRectMake(0, 0, width, UITableViewCell::defaultHeight), UIButtonTypeCustom), fullWidth(width)
    {
        setClipsToBounds(true);
    }

    void layoutSubviews() override
    {
        // The base class lays the label out first; the lines below then override its horizontal
        // place and width.
        UIButton::layoutSubviews();
        UILabel* label = titleLabel();
        const CGRect b = bounds();
        // Takes the whole button's width even when less is revealed. With a full width of 80 and a
        // title 50 wide, the label stays at x 15; at 40 points revealed, clipping shows its first
        // 25 points.
        const CGFloat room = std::max(fullWidth, b.size.width);
        CGRect r = label->frame();
        r.size.width = std::min<CGFloat>(std::ceil(sizeWithAttributes(currentTitle(), label->font()).width), room);
        r.origin.x = b.origin.x + (room - r.size.width) / 2;
        label->setFrame(r);
    }

private:
    const CGFloat fullWidth;
};

// Lets the swipe-to-delete drag begin only where it means something, and keeps it off the index bar.
class UITableView::SwipeDelegate : public UIGestureRecognizerDelegate
{
public:
    explicit SwipeDelegate(UITableView& o) : owner(o) {}
    bool gestureRecognizerShouldBegin(UIGestureRecognizer*) override { return owner.swipeShouldBegin(); }
    using UIGestureRecognizerDelegate::gestureRecognizer;
    bool gestureRecognizer(UIGestureRecognizer*, UITouch* touch) override
    {
        // Uses the same test as scrolling: a touch that began in the index bar is refused, so
        // sliding along the letters cannot open a row.
        return owner.touchesShouldCancelInContentView(touch->view());
    }

private:
    UITableView& owner;
};

// Needs a valid path. rowTops holds one entry more than there are rows, so r + 1 also exists for
// the last row: with tops 72, 116, 160, row 1 lies at 116 and is 44 high.
CGRect UITableView::Geometry::rowRect(const NSIndexPath& p, CGFloat width) const
{
    const Section& s = sections[(size_t)p.section()];
    const auto r = (size_t)p.row();
    return CGRectMake(0, s.rowTops[r], width, s.rowTops[r + 1] - s.rowTops[r]);
}

UITableView::UITableView(const CGRect& frame, UITableViewStyle style)
    : UIScrollView(frame), tableStyle(style), swipe(std::make_shared<UIPanGestureRecognizer>()),
      swipeDelegate(std::make_unique<SwipeDelegate>(*this))
{
    setBackgroundColor(style == UITableViewStyleGrouped ? groupedBackground : plainBackground);
    setAlwaysBounceVertical(true);
    // The table is the key under which the callback is registered; the destructor removes it by
    // the same key.
    swipe->addTarget(this, [this](UIGestureRecognizer*) { handleSwipe(); });
    swipe->setDelegate(swipeDelegate.get());
    addGestureRecognizer(swipe);
}

UITableView::~UITableView()
{
    // The recognizer and the button are shared objects that may outlive the table, and their
    // callbacks hold a plain pointer to it, so they are detached here.
    swipe->setDelegate(nullptr);
    swipe->removeTarget(this);
    if (deleteButton)
        deleteButton->removeTarget(this, UIControlEventTouchUpInside);
}

// Configuration.

void UITableView::setDataSource(UITableViewDataSource* dataSource)
{
    source = dataSource;
    // Cells, heights and titles all came from the previous source, so nothing is kept.
    reloadData();
}

void UITableView::setDelegate(UITableViewDelegate* d)
{
    tableDelegate = d;
    // The scroll view gets the same object for its scrolling callbacks; the typed pointer above is
    // what the table itself asks for heights, views and selection.
    UIScrollView::setDelegate(d);
    reloadData();
}

void UITableView::setRowHeight(CGFloat height)
{
    defaultRowHeight = std::max<CGFloat>(0, height);
    // Heights feed the stored positions, so they must be computed again; the separator setters
    // below change no height and just ask for a layout, in which placeCell applies them.
    invalidate();
}

void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style)
{
    separators = style;
    setNeedsLayout();
}

void UITableView::setSeparatorColor(const UIColor& color)
{
    separatorColour = color;
    setNeedsLayout();
}

void UITableView::setSeparatorInset(const UIEdgeInsets& insets)
{
    // Until this is set, cells keep the separator inset they have themselves.
    separatorInsets = insets;
    setNeedsLayout();
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> view)
{
    if (background)
        background->removeFromSuperview();
    background = std::move(view);
    // Index 0 puts it behind all other subviews. The table header and footer go in at 1 when there
    // is a background, to stay in front of it.
    if (background)
        insertSubview(background, 0);
    setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view)
{
    if (tableHeader)
        tableHeader->removeFromSuperview();
    tableHeader = std::move(view);
    if (tableHeader)
        insertSubview(tableHeader, background ? 1 : 0);
    // The header's height shifts all sections down, so the positions are stale.
    invalidate();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view)
{
    if (tableFooter)
        tableFooter->removeFromSuperview();
    tableFooter = std::move(view);
    if (tableFooter)
        insertSubview(tableFooter, background ? 1 : 0);
    invalidate();
}

void UITableView::setSectionIndexColor(std::optional<UIColor> color)
{
    indexColour = color;
    if (indexBar)
        indexBar->refreshColours();
}

void UITableView::setSectionIndexBackgroundColor(std::optional<UIColor> color)
{
    indexBackground = color;
    if (indexBar)
        indexBar->refreshColours();
}

void UITableView::setSectionIndexTrackingBackgroundColor(std::optional<UIColor> color)
{
    indexTrackingBackground = color;
    if (indexBar)
        indexBar->refreshColours();
}

UIView* UITableView::sectionIndexView() const
{
    // A hidden bar counts as none, so placeCell gives the rows their full width back when the
    // index titles go away.
    return indexBar && !indexBar->isHidden() ? indexBar.get() : nullptr;
}

void UITableView::setAllowsSelection(bool value)
{
    selectionAllowed = value;
    // Turning selection off drops a touch in progress, which then selects nothing when the finger
    // lifts. A row that is selected already stays so.
    if (!value && touchedPath) {
        if (auto it = visible.find(*touchedPath); it != visible.end())
            it->second->setHighlighted(false);
        touchedPath.reset();
    }
}

void UITableView::setEditing(bool value, bool)
{
    // Either change closes an open delete button; while editing is on, swipeShouldBegin refuses to
    // open another.
    editing = value;
    hideDeleteButton();
}

// Geometry.

void UITableView::invalidate()
{
    // Nothing is asked of the source here, so several changes in a row cost one computation, at
    // the next query or layout.
    geometryValid = false;
    setNeedsLayout();
}

CGFloat UITableView::headerHeightFor(NSInteger section)
{
    const CGFloat h = tableDelegate != nullptr ? tableDelegate->heightForHeaderInSection(this, section)
                                               : UITableViewAutomaticDimension;
    // A height of 0 or more from the delegate is final, and 0 removes the header even if it has a
    // title. A negative one leaves the choice to the title: on a grouped table 38 with one, else
    // 35 before section 0 and 17.5 before the others.
    if (h >= 0)
        return h;
    const bool titled = source != nullptr && source->titleForHeaderInSection(this, section).has_value();
    if (tableStyle == UITableViewStylePlain)
        return titled ? plainTitleHeight : 0;
    return titled ? groupedHeaderTitleHeight : (section == 0 ? groupedFirstGap : groupedGap);
}

CGFloat UITableView::footerHeightFor(NSInteger section)
{
    const CGFloat h = tableDelegate != nullptr ? tableDelegate->heightForFooterInSection(this, section)
                                               : UITableViewAutomaticDimension;
    // Same rule as for headers, but the first section is no exception: an untitled grouped footer
    // is 17.5, so two untitled sections lie 35 apart, footer plus header.
    if (h >= 0)
        return h;
    const bool titled = source != nullptr && source->titleForFooterInSection(this, section).has_value();
    if (tableStyle == UITableViewStylePlain)
        return titled ? plainTitleHeight : 0;
    return titled ? groupedFooterTitleHeight : groupedGap;
}

// Walks the content from top to bottom, adding heights to y. With a table header of 50, a section
// header of 22 and two rows of 44, the section's top is 50 and its rowTops are 72, 116 and 160;
// without a footer the next section starts at 160. Negative counts and heights are taken as 0, so
// positions do not run backwards, which the binary searches rely on.
UITableView::Geometry UITableView::computeGeometry()
{
    Geometry g;
    CGFloat y = tableHeader ? tableHeader->frame().size.height : 0;
    g.headerHeight = y;
    const NSInteger count = source != nullptr ? std::max<NSInteger>(0, source->numberOfSectionsInTableView(this)) : 0;
    g.sections.resize((size_t)count);
    for (NSInteger s = 0; s < count; ++s) {
        Section& sec = g.sections[(size_t)s];
        sec.top = y;
        sec.header = std::max<CGFloat>(0, headerHeightFor(s));
        y += sec.header;
        const NSInteger rows = std::max<NSInteger>(0, source->numberOfRowsInSection(this, s));
        sec.rowTops.reserve((size_t)rows + 1);
        for (NSInteger r = 0; r < rows; ++r) {
            sec.rowTops.push_back(y);
            const CGFloat h =
                tableDelegate != nullptr ? tableDelegate->heightForRowAtIndexPath(this, {s, r}) : defaultRowHeight;
            y += std::max<CGFloat>(0, h);
        }
        // The closing entry is the end of the rows. It is added for an empty section too, so
        // rowTops has a first and a last element in every section.
        sec.rowTops.push_back(y);
        sec.footer = std::max<CGFloat>(0, footerHeightFor(s));
        y += sec.footer;
    }
    g.contentHeight = y + (tableFooter ? tableFooter->frame().size.height : 0);
    // The index titles are fetched together with the heights, so a change to them shows after the
    // next invalidation.
    indexTitles = source != nullptr ? source->sectionIndexTitlesForTableView(this) : std::vector<std::string>{};
    return g;
}

void UITableView::ensureGeometry()
{
    if (geometryValid)
        return;
    geometry = computeGeometry();
    // Marked valid before the content size is set, so a query made from inside that call reads
    // these positions and does not start another computation.
    geometryValid = true;
    const CGSize size{bounds().size.width, geometry.contentHeight};
    if (contentSize() != size)
        setContentSize(size);
}

// Checks against the stored positions as they are; callers run ensureGeometry first.
bool UITableView::validPath(const NSIndexPath& p) const
{
    return p.section() >= 0 && p.section() < (NSInteger)geometry.sections.size() && p.row() >= 0 &&
           p.row() < geometry.sections[(size_t)p.section()].rows();
}

NSInteger UITableView::numberOfSections()
{
    ensureGeometry();
    return (NSInteger)geometry.sections.size();
}

NSInteger UITableView::numberOfRowsInSection(NSInteger section)
{
    ensureGeometry();
    // An unknown section counts as empty, and the rect queries below answer it with a zero
    // rectangle.
    if (section < 0 || section >= (NSInteger)geometry.sections.size())
        return 0;
    return geometry.sections[(size_t)section].rows();
}

CGRect UITableView::rectForSection(NSInteger section)
{
    ensureGeometry();
    if (section < 0 || section >= (NSInteger)geometry.sections.size())
        return CGRectZero;
    const Section& s = geometry.sections[(size_t)section];
    return CGRectMake(0, s.top, bounds().size.width, s.bottom() - s.top);
}

CGRect UITableView::rectForHeaderInSection(NSInteger section)
{
    ensureGeometry();
    if (section < 0 || section >= (NSInteger)geometry.sections.size())
        return CGRectZero;
    const Section& s = geometry.sections[(size_t)section];
    return CGRectMake(0, s.top, bounds().size.width, s.header);
}

CGRect UITableView::rectForFooterInSection(NSInteger section)
{
    ensureGeometry();
    if (section < 0 || section >= (NSInteger)geometry.sections.size())
        return CGRectZero;
    const Section& s = geometry.sections[(size_t)section];
    return CGRectMake(0, s.rowsEnd(), bounds().size.width, s.footer);
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath)
{
    ensureGeometry();
    return validPath(indexPath) ? geometry.rowRect(indexPath, bounds().size.width) : CGRectZero;
}

// Two binary searches, first for the section and then for the row. Just y is looked at, so a point
// beside a row still finds it, while one in a header, a footer or outside the sections gives no
// path.
std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point)
{
    ensureGeometry();
    const auto& secs = geometry.sections;
    // The last section whose header starts at or above the point.
    auto it =
        std::upper_bound(secs.begin(), secs.end(), point.y, [](CGFloat y, const Section& s) { return y < s.top; });
    if (it == secs.begin())
        return std::nullopt;
    --it;
    const Section& s = *it;
    if (s.rows() == 0 || point.y < s.rowTops.front() || point.y >= s.rowsEnd())
        return std::nullopt;
    // Finds the last row that starts at or above the point. With tops 72, 116 and 160, a y of 116
    // belongs to row 1, not row 0. Rows without height are passed over: with 72, 72 and 116, a y
    // of 80 gives row 1.
    const auto r = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), point.y) - s.rowTops.begin() - 1;
    return NSIndexPath((NSInteger)(it - secs.begin()), (NSInteger)r);
}

// Cells.

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto it = reusable.find(identifier);
    if (it == reusable.end() || it->second.empty())
        return nullptr;
    // The cell leaves the pool here, so it cannot be handed out twice. It may still be a hidden
    // subview of the table; placeCell shows it again.
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void UITableView::recycle(const std::shared_ptr<UITableViewCell>& cell)
{
    // Cells with an identifier stay in the table as hidden subviews, which saves removing and
    // inserting them while scrolling. Those without one could not be asked for again and are taken
    // out.
    cell->setHidden(true);
    if (cell->isHighlighted())
        cell->setHighlighted(false);
    if (cell->reuseIdentifier().empty()) {
        cell->removeFromSuperview();
        return;
    }
    reusable[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::dropVisibleCells()
{
    for (auto& [path, cell] : visible)
        recycle(cell);
    visible.clear();
}

// Headers and footers are not pooled; the next layout makes the ones in sight again.
void UITableView::dropSupplementaryViews()
{
    for (auto* views : {&headers, &footers}) {
        for (auto& [section, view] : *views)
            view->removeFromSuperview();
        views->clear();
    }
}

// Brings the visible map up to date before it is read. When a data source asks from inside tile,
// the layout is skipped and the answer comes from the map as filled so far.
void UITableView::refresh()
{
    ensureGeometry();
    if (needsLayout() && !tiling)
        layoutIfNeeded();
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath)
{
    refresh();
    auto it = visible.find(indexPath);
    // Null for a row out of sight, also when the path itself is valid.
    return it != visible.end() ? it->second : nullptr;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell)
{
    refresh();
    for (const auto& [path, c] : visible)
        if (c.get() == cell)
            return path;
    return std::nullopt;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows()
{
    refresh();
    // The map is ordered by path, so the result runs from the top row down.
    std::vector<NSIndexPath> paths;
    paths.reserve(visible.size());
    for (const auto& [path, cell] : visible)
        paths.push_back(path);
    return paths;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells()
{
    refresh();
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    cells.reserve(visible.size());
    for (const auto& [path, cell] : visible)
        cells.push_back(cell);
    return cells;
}

UIView* UITableView::headerViewForSection(NSInteger section)
{
    refresh();
    auto it = headers.find(section);
    return it != headers.end() ? it->second.get() : nullptr;
}

std::shared_ptr<UITableViewCell> UITableView::cellContaining(UIView* view) const
{
    // Climbs from the touched view to the table's direct subview and looks that up among the
    // visible cells. A header, the index bar or a deleted cell that is still fading is not in the
    // map and gives null.
    for (UIView* v = view; v != nullptr && v != this; v = v->superview())
        if (v->superview() == this)
            for (const auto& [path, cell] : visible)
                if (cell.get() == v)
                    return cell;
    return nullptr;
}

// Layout.

void UITableView::setBounds(const CGRect& b)
{
    const CGRect old = bounds();
    if (b.origin != old.origin)
        setNeedsLayout(); // before the scroll delegate hears of it, so what it asks for is current
    UIScrollView::setBounds(b);
    // Scrolling closes an open row. During a commit the button is left alone, because deleteTapped
    // decides about it when the source returns.
    if (b.origin.y != old.origin.y && revealedPath && !committing)
        hideDeleteButton();
    // The content size takes its width from the bounds, and a delegate may base row heights on the
    // width.
    if (b.size.width != old.size.width)
        invalidate();
}

void UITableView::layoutSubviews()
{
    ensureGeometry();
    const CGRect b = bounds();
    // Bounds move with the scroll offset, so following them keeps the background still on screen.
    if (background)
        background->setFrame(b);
    tile();
}

// Puts a cell on its row and passes on the table's settings. It runs for each visible row at each
// layout, so the frame and hidden state are written just when they differ. The fresh flag marks a
// cell the source has just supplied.
void UITableView::placeCell(UITableViewCell& cell, const NSIndexPath& path, bool fresh)
{
    const CGRect r = geometry.rowRect(path, bounds().size.width);
    if (cell.superview() != this) {
        // Cells lie under every other view of the table.
        size_t below = 0;
        for (const auto& v : {background, tableHeader, tableFooter})
            if (v && v->superview() == this)
                ++below;
        // The index counts the background, table header and table footer: with all three present
        // the cell goes in at 3, directly in front of them.
        insertSubview(cell.shared_from_this(), below);
    }
    if (cell.isHidden())
        cell.setHidden(false);
    if (cell.frame() != r)
        cell.setFrame(r);
    const bool grouped = tableStyle == UITableViewStyleGrouped;
    const NSInteger rows = geometry.sections[(size_t)path.section()].rows();
    if (separatorInsets && cell.separatorInset() != *separatorInsets)
        cell.setSeparatorInset(*separatorInsets);
    // The two flags mark the first and last row of a grouped section; a section with a single row
    // gets both.
    cell.setSeparator(separators, separatorColour, grouped && path.row() == 0, grouped && path.row() == rows - 1);
    // Rows keep their content, accessory and delete button left of the index bar.
    const UIView* index = sectionIndexView();
    cell.setTrailingInset(index != nullptr ? index->frame().size.width : 0);
    if (fresh) {
        // A reused cell may carry the selection of its former row, and a selected row that scrolls
        // back gets a cell that knows nothing of it, so the state is set from selectedPath.
        const bool isSelected = selectedPath == path;
        if (cell.isSelected() != isSelected)
            cell.setSelected(isSelected, false);
        cell.layoutIfNeeded();
    }
}

void UITableView::tile()
{
    // The calls to the source below can lead back into layout, and a nested run would change the
    // visible map while this one works on it.
    if (tiling)
        return;
    tiling = true;
    const CGRect b = bounds();
    const CGFloat top = b.origin.y, bottom = b.origin.y + b.size.height;
    // Comes before the rows are placed, because placeCell reads the bar's width.
    updateIndexBar();

    // The rows that meet the visible rectangle.
    std::vector<NSIndexPath> wanted;
    for (size_t s = 0; s < geometry.sections.size(); ++s) {
        const Section& sec = geometry.sections[s];
        if (sec.rowsEnd() <= top || sec.rowTops.front() >= bottom || sec.rows() == 0)
            continue;
        // The row that contains the top edge: with tops 72, 116 and 160, a top of 100 gives row 0.
        // A top of 0 gives -1, raised to 0 in the loop. Rows without height are left out, so no
        // cell is fetched for them.
        auto first = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), top) - sec.rowTops.begin() - 1;
        for (auto r = std::max<std::ptrdiff_t>(0, first);
             r < (std::ptrdiff_t)sec.rows() && sec.rowTops[(size_t)r] < bottom; ++r)
            if (sec.rowTops[(size_t)r + 1] > sec.rowTops[(size_t)r])
                wanted.emplace_back((NSInteger)s, (NSInteger)r);
    }
    const std::set<NSIndexPath> wantedSet(wanted.begin(), wanted.end());
    // Departing rows are handled before new ones are fetched, so the source can dequeue their
    // cells in this same pass.
    for (auto it = visible.begin(); it != visible.end();) {
        if (!wantedSet.contains(it->first)) {
            // Must come before the erase: the button is closed through the cell, which is looked
            // up in this map.
            if (revealedPath == it->first)
                hideDeleteButton();
            if (touchedPath == it->first)
                touchedPath.reset();
            recycle(it->second);
            it = visible.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& path : wanted) {
        auto it = visible.find(path);
        if (it != visible.end()) {
            placeCell(*it->second, path, false);
            continue;
        }
        auto cell = source != nullptr ? source->cellForRowAtIndexPath(this, path) : nullptr;
        if (!cell)
            continue; // a data source without a cell for the row leaves it empty
        // A cell handed out for one row while still showing another moves to the new row.
        for (auto other = visible.begin(); other != visible.end(); ++other)
            if (other->second == cell) {
                // Without this the cell would stand in the map under two rows and be recycled for
                // one while showing the other.
                visible.erase(other);
                break;
            }
        visible[path] = cell;
        placeCell(*cell, path, true);
    }
    placeSupplementaryViews(b);
    placeTableViews();
    tiling = false;
}

// The delegate's own view wins over the source's title. A null result is not remembered, so a
// section that has a height but neither view nor title is asked about again at each layout.
std::shared_ptr<UIView> UITableView::makeSupplementaryView(NSInteger section, bool header)
{
    std::shared_ptr<UIView> view;
    if (tableDelegate != nullptr)
        view = header ? tableDelegate->viewForHeaderInSection(this, section)
                      : tableDelegate->viewForFooterInSection(this, section);
    if (view)
        return view;
    if (source == nullptr)
        return nullptr;
    const auto title =
        header ? source->titleForHeaderInSection(this, section) : source->titleForFooterInSection(this, section);
    if (!title)
        return nullptr;
    // The table's own title views: a grey band with dark bold text on plain tables; small grey text (capitals in
    // headers) near the section on grouped ones.
    const CGFloat w = bounds().size.width;
    const CGFloat h = header ? headerHeightFor(section) : footerHeightFor(section);
    view = UIView::create(CGRectMake(0, 0, w, h));
    auto label = UILabel::create();
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    label->setBackgroundColor(std::nullopt);
    if (tableStyle == UITableViewStylePlain) {
        view->setBackgroundColor(plainHeaderBackground);
        label->setFont(UIFont::boldSystemFontOfSize(14));
        label->setTextColor(UIColor::colorWithWhite(0.13, 1));
        label->setText(*title);
        label->setFrame(CGRectMake(15, 0, std::max<CGFloat>(0, w - 30), h));
    } else {
        view->setBackgroundColor(std::nullopt);
        const auto font = UIFont::systemFontOfSize(13);
        label->setFont(font);
        label->setTextColor(groupedHeaderText);
        label->setText(header ? juce::String::fromUTF8(title->c_str()).toUpperCase().toStdString() : *title);
        const CGFloat lh = std::ceil(font->lineHeight());
        // Headers sit low and footers high, each 7 points from their rows: in a header of 38 with
        // a line height of 16 the label starts at 15 and ends at 31.
        label->setFrame(
            CGRectMake(15, header ? std::max<CGFloat>(0, h - 7 - lh) : 7, std::max<CGFloat>(0, w - 30), lh));
    }
    view->addSubview(label);
    return view;
}

void UITableView::placeSupplementaryViews(const CGRect& b)
{
    const CGFloat w = b.size.width;
    const CGFloat top = b.origin.y, bottom = b.origin.y + b.size.height;
    // Headers pin below the content inset, while the visibility tests use the whole bounds, so
    // what lies in the inset area is still drawn.
    const CGFloat pinTop = top + contentInset().top;
    const bool sticky = tableStyle == UITableViewStylePlain;
    std::set<NSInteger> wantedHeaders, wantedFooters;
    for (size_t i = 0; i < geometry.sections.size(); ++i) {
        const auto s = (NSInteger)i;
        const Section& sec = geometry.sections[i];
        if (sec.header > 0) {
            CGFloat y = sec.top;
            // A pinned header follows the top edge but does not leave its section. With a section
            // from 100 to 300 and a header of 22, a pin line at 50 gives 100, one at 150 gives
            // 150, and one at 290 gives 278, where the next section pushes it out.
            if (sticky)
                y = std::max(sec.top, std::min(pinTop, sec.bottom() - sec.header));
            if (y < bottom && y + sec.header > top) {
                auto it = headers.find(s);
                if (it == headers.end()) {
                    auto view = makeSupplementaryView(s, true);
                    if (view) {
                        addSubview(view);
                        // Kept in the map while in sight, so the delegate or source is asked once
                        // and later passes just move the view.
                        it = headers.emplace(s, view).first;
                    }
                }
                if (it != headers.end()) {
                    wantedHeaders.insert(s);
                    const CGRect r = CGRectMake(0, y, w, sec.header);
                    if (it->second->frame() != r)
                        it->second->setFrame(r);
                }
            }
        }
        if (sec.footer > 0) {
            const CGFloat y = sec.rowsEnd();
            if (y < bottom && y + sec.footer > top) {
                auto it = footers.find(s);
                if (it == footers.end()) {
                    auto view = makeSupplementaryView(s, false);
                    if (view) {
                        addSubview(view);
                        it = footers.emplace(s, view).first;
                    }
                }
                if (it != footers.end()) {
                    wantedFooters.insert(s);
                    const CGRect r = CGRectMake(0, y, w, sec.footer);
                    if (it->second->frame() != r)
                        it->second->setFrame(r);
                }
            }
        }
    }
    // Views not wanted in this pass scrolled out of sight or lost their height; they are removed
    // and forgotten.
    for (auto [views, wanted] : {std::pair{&headers, &wantedHeaders}, std::pair{&footers, &wantedFooters}})
        for (auto it = views->begin(); it != views->end();) {
            if (!wanted->contains(it->first)) {
                it->second->removeFromSuperview();
                it = views->erase(it);
            } else {
                ++it;
            }
        }
    // Pinned headers stay above the rows that pass under them, and the index bar above every header: a header
    // placed here (also by a deletion's slide, which lays out nothing else) would otherwise cover its letters.
    if (sticky)
        for (auto& [s, view] : headers)
            bringSubviewToFront(view.get());
    if (indexBar && !indexBar->isHidden())
        bringSubviewToFront(indexBar.get());
}

void UITableView::placeTableViews()
{
    const CGFloat w = bounds().size.width;
    if (tableHeader) {
        // Uses the height that computeGeometry read, since the rows were placed after it. A new
        // height takes effect when the geometry is next computed.
        const CGRect r = CGRectMake(0, 0, w, geometry.headerHeight);
        if (tableHeader->frame() != r)
            tableHeader->setFrame(r);
    }
    if (tableFooter) {
        // The footer keeps its own height and is set against the end of the content.
        const CGFloat h = tableFooter->frame().size.height;
        const CGRect r = CGRectMake(0, geometry.contentHeight - h, w, h);
        if (tableFooter->frame() != r)
            tableFooter->setFrame(r);
    }
}

void UITableView::updateIndexBar()
{
    if (indexTitles.empty()) {
        // The bar is hidden and kept, so titles that come back later find it in place.
        if (indexBar)
            indexBar->setHidden(true);
        return;
    }
    if (!indexBar) {
        indexBar = std::make_shared<IndexBar>(*this);
        indexBar->refreshColours();
        addSubview(indexBar);
    }
    indexBar->setHidden(false);
    indexBar->setTitles(indexTitles);
    const CGRect b = bounds();
    const UIEdgeInsets in = contentInset();
    // Placed relative to the bounds, so it stands still on screen while the content moves: at
    // offset 200 with a top inset of 64 its y is 264.
    const CGRect r = CGRectMake(b.origin.x + b.size.width - sectionIndexWidth, b.origin.y + in.top, sectionIndexWidth,
                                std::max<CGFloat>(0, b.size.height - in.top - in.bottom));
    if (indexBar->frame() != r)
        indexBar->setFrame(r);
}

void UITableView::indexTouched(NSInteger entry)
{
    if (source == nullptr || entry < 0 || entry >= (NSInteger)indexTitles.size())
        return;
    const NSInteger section = source->sectionForSectionIndexTitle(this, indexTitles[(size_t)entry], entry);
    ensureGeometry();
    // An answer outside the sections means no jump.
    if (section < 0 || section >= (NSInteger)geometry.sections.size())
        return;
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    // Brings the section's top to the lower edge of the inset: a top of 500 with an inset of 64
    // gives offset 436. A section near the end cannot get that high and stops at the largest
    // offset.
    const CGFloat y = std::clamp(geometry.sections[(size_t)section].top - contentInset().top, lo.y, hi.y);
    setContentOffset(CGPointMake(contentOffset().x, y), false);
    // The bar moves with the view at once, so the finger's next move is read against where the bar now is.
    layoutIfNeeded();
}

bool UITableView::touchesShouldCancelInContentView(UIView* view)
{
    // False for touches in the index bar, so a drag along it is not taken over for scrolling. The
    // swipe delegate asks this too.
    return !(indexBar && view != nullptr && view->isDescendantOfView(indexBar.get()));
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                                         bool animated)
{
    ensureGeometry();
    if (!validPath(indexPath))
        return;
    const CGRect r = geometry.rowRect(indexPath, bounds().size.width);
    const UIEdgeInsets in = contentInset();
    const CGFloat now = contentOffset().y;
    // In plain tables the pinned header covers the top of the view: rows line up below it.
    const CGFloat cover =
        tableStyle == UITableViewStylePlain ? geometry.sections[(size_t)indexPath.section()].header : 0;
    const CGFloat viewTop = in.top + cover;
    // The height a row can be seen in. With bounds of 568, a top inset of 64, no bottom inset and
    // a header of 22, viewTop is 86 and this is 482. A row at 1000 that is 44 high then has atTop
    // 914 and atBottom 476.
    const CGFloat viewHeight = bounds().size.height - in.top - in.bottom - cover;
    const CGFloat atTop = r.origin.y - viewTop;
    const CGFloat atBottom = r.origin.y + r.size.height - viewHeight - viewTop;
    CGFloat y = now;
    switch (position) {
    case UITableViewScrollPositionTop:
        y = atTop;
        break;
    case UITableViewScrollPositionMiddle:
        y = r.origin.y + r.size.height / 2 - viewHeight / 2 - viewTop;
        break;
    case UITableViewScrollPositionBottom:
        y = atBottom;
        break;
    case UITableViewScrollPositionNone:
        // Moves no further than needed: a row partly above the clear area goes to its top, one
        // partly below to its bottom, and one fully in view stays where it is.
        if (r.origin.y < now + viewTop)
            y = atTop;
        else if (r.origin.y + r.size.height > now + viewTop + viewHeight)
            y = atBottom;
        break;
    }
    const CGPoint lo = minimumContentOffset(), hi = maximumContentOffset();
    y = std::clamp(y, lo.y, hi.y);
    if (y != now)
        setContentOffset(CGPointMake(contentOffset().x, y), animated);
}

// Reloading and deleting.

void UITableView::reloadData()
{
    // Has to come before the cells are dropped, because the button is taken off through the
    // visible map.
    hideDeleteButton();
    touchedPath.reset();
    // The selection does not survive a reload, as its path may mean another row afterwards.
    selectedPath.reset();
    dropVisibleCells();
    dropSupplementaryViews();
    invalidate();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation)
{
    for (const auto& path : indexPaths) {
        // Rows out of sight need nothing here, since their cells are fetched when they scroll in.
        auto it = visible.find(path);
        if (it == visible.end())
            continue;
        if (revealedPath == path)
            hideDeleteButton();
        if (touchedPath == path)
            touchedPath.reset();
        recycle(it->second);
        visible.erase(it);
    }
    // All heights are asked for again, not just those of the given rows. The selection stays and
    // placeCell applies it to the new cells.
    invalidate();
}

void UITableView::reloadSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation)
{
    const std::set<NSInteger> which(sections.begin(), sections.end());
    // The paths are collected first, because reloadRowsAtIndexPaths erases from the map being
    // walked here.
    std::vector<NSIndexPath> paths;
    for (const auto& [path, cell] : visible)
        if (which.contains(path.section()))
            paths.push_back(path);
    for (NSInteger s : which)
        for (auto* views : {&headers, &footers})
            if (auto it = views->find(s); it != views->end()) {
                it->second->removeFromSuperview();
                views->erase(it);
            }
    reloadRowsAtIndexPaths(paths, UITableViewRowAnimationNone);
}

// The source must already have dropped the rows when this is called, because the new counts and
// heights are read from it below. The paths are those from before the deletion.
void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation)
{
    ensureGeometry();
    // A copy of the old positions, from which rows that slide into sight get their starting
    // frames.
    const Geometry old = geometry;
    const CGFloat width = bounds().size.width;
    const std::set<NSIndexPath> gone(indexPaths.begin(), indexPaths.end());

    // Old row -> new row for the rows that stay, section by section.
    auto newPathOf = [&](const NSIndexPath& p) -> std::optional<NSIndexPath> {
        if (gone.contains(p))
            return std::nullopt;
        // Counts deleted rows of the same section that lie before this one: with rows 1 and 3
        // gone, row 4 becomes row 2.
        NSInteger before = 0;
        for (auto it = gone.lower_bound({p.section(), 0}); it != gone.end() && *it < p; ++it)
            ++before;
        return NSIndexPath(p.section(), p.row() - before);
    };

    // An open row that stays is closed. One that is being deleted keeps its button, and just the
    // path is forgotten, so the button fades with the cell.
    if (revealedPath && !gone.contains(*revealedPath))
        hideDeleteButton();
    revealedPath.reset();
    touchedPath.reset();
    // The selection moves with its row and is cleared when that row is deleted.
    if (selectedPath)
        selectedPath = newPathOf(*selectedPath);

    // The cells of deleted rows leave the visible set; the others move to their new rows.
    std::vector<std::shared_ptr<UITableViewCell>> leaving;
    // A new map is built because renumbering in place would overwrite rows not yet moved.
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> moved;
    std::map<UITableViewCell*, CGRect> startFrames;
    for (auto& [path, cell] : visible) {
        if (auto to = newPathOf(path)) {
            moved[*to] = cell;
            startFrames[cell.get()] = cell->frame();
        } else {
            leaving.push_back(cell);
        }
    }
    visible = std::move(moved);

    // Held, not just pointed at: laying out the new arrangement may let a header or footer go that scrolled
    // out of sight.
    std::map<std::shared_ptr<UIView>, CGRect> supplementaryStart;
    for (auto* views : {&headers, &footers})
        for (auto& [s, view] : *views)
            supplementaryStart[view] = view->frame();
    if (tableFooter)
        supplementaryStart[tableFooter] = tableFooter->frame();

    geometryValid = false;
    ensureGeometry();
    const CGPoint hi = maximumContentOffset();
    // The content may now end above the current offset, so the view is pulled back to the new end,
    // though not past the smallest offset.
    if (contentOffset().y > hi.y)
        setContentOffset(CGPointMake(contentOffset().x, std::max(hi.y, minimumContentOffset().y)));

    const bool animate = animation != UITableViewRowAnimationNone && UIView::areAnimationsEnabled();
    if (!animate) {
        for (auto& cell : leaving)
            recycle(cell);
        setNeedsLayout();
        layoutIfNeeded();
        return;
    }

    // Lay out the new arrangement at once, then move every view from where it was (or, for rows that come into
    // sight, from where their row was) to where it now is, while the deleted rows fade.
    UIView::performWithoutAnimation([&] {
        // Fetches cells for rows that come into sight and puts everything at its final place; the
        // loops after it set the starting frames back, without animation.
        tile();
        for (auto& [path, cell] : visible) {
            auto it = startFrames.find(cell.get());
            if (it != startFrames.end()) {
                cell->setFrame(it->second);
                continue;
            }
            // A row that came into sight: it was `removedAbove` rows further down.
            NSInteger removedAbove = 0;
            // The deleted rows are walked in ascending order and each hit pushes the limit down by
            // one. With rows 1 and 2 gone, new row 1 counts both and was row 3.
            for (const auto& g : gone)
                if (g.section() == path.section() && g.row() <= path.row() + removedAbove)
                    ++removedAbove;
            const NSIndexPath was(path.section(), path.row() + removedAbove);
            // If the source has more rows than the deletion explains, there may be no such old
            // row; the cell then stays at its final place.
            if (was.section() < (NSInteger)old.sections.size() &&
                was.row() < old.sections[(size_t)was.section()].rows())
                cell->setFrame(old.rowRect(was, width));
        }
        for (auto& [view, frame] : supplementaryStart)
            if (view->superview() == this)
                view->setFrame(frame);
    });
    // These cells have left the visible map, so touches and tile pass them by; this list holds
    // them until the fade ends.
    for (auto& cell : leaving)
        vanishing.push_back(cell);
    UIView::animateWithDuration(
        rowAnimationDuration,
        [&] {
            for (auto& [path, cell] : visible)
                cell->setFrame(geometry.rowRect(path, width));
            placeSupplementaryViews(bounds());
            placeTableViews();
            for (auto& cell : leaving)
                cell->setAlpha(0);
        },
        [weak = weak_from_this(), this, leaving](bool) {
            if (weak.expired())
                return; // the table is gone, and its cells with it
            for (auto& cell : leaving) {
                auto it = std::find(vanishing.begin(), vanishing.end(), cell);
                if (it == vanishing.end())
                    continue;
                vanishing.erase(it);
                // The button and the transparency are undone before the cell goes to the pool, or
                // the next row to use it would show them.
                if (cell->deleteReveal() > 0)
                    cell->setDeleteReveal(0, nullptr);
                cell->setAlpha(1);
                recycle(cell);
            }
        });
}

// Touches: highlight and selection.

UIView* UITableView::hitTest(CGPoint point, UIEvent* event)
{
    UIView* hit = UIScrollView::hitTest(point, event);
    if (hit == nullptr || !revealedPath || !deleteButton)
        return hit;
    // While a "Delete" button is out, only the button takes touches; any other touch on the table closes it.
    if (hit->isDescendantOfView(deleteButton.get()))
        return hit;
    // Naming the table as the target sends the touch to touchesBegan below, and not to a control
    // inside some cell.
    return this;
}

void UITableView::touchesBegan(const UITouchSet& touches, UIEvent*)
{
    touchSwallowed = false;
    touchedPath.reset();
    if (touches.empty())
        return;
    const auto& touch = *touches.begin();
    if (revealedPath) {
        // Remembered until the finger lifts: this touch closes the button and selects nothing.
        touchSwallowed = true;
        const CGPoint p = touch->locationInView(this);
        // A touch on the open row may still drag it closed; elsewhere the button closes at once.
        if (!CGRectContainsPoint(rectForRowAtIndexPath(*revealedPath), p))
            hideDeleteButton();
        return;
    }
    if (!selectionAllowed)
        return;
    auto cell = cellContaining(touch->view());
    if (!cell || !cell->isUserInteractionEnabled())
        return;
    touchedPath = indexPathForCell(cell.get());
    // Measured in window coordinates, so content scrolling under a still finger does not count as
    // the finger moving.
    touchStart = touch->locationInView(nullptr);
    if (touchedPath)
        cell->setHighlighted(true, false);
}

void UITableView::touchesMoved(const UITouchSet& touches, UIEvent*)
{
    if (!touchedPath || touches.empty())
        return;
    const auto& touch = *touches.begin();
    const CGPoint p = touch->locationInView(this), w = touch->locationInView(nullptr);
    // A finger that wanders further than a tap may is not choosing the row.
    const bool wandered =
        std::hypot(w.x - touchStart.x, w.y - touchStart.y) > UITapGestureRecognizer::allowableMovement;
    // The second test uses table coordinates and also fails when the row itself moves away from
    // under the finger.
    if (wandered || !CGRectContainsPoint(rectForRowAtIndexPath(*touchedPath), p)) {
        if (auto it = visible.find(*touchedPath); it != visible.end())
            it->second->setHighlighted(false, false);
        touchedPath.reset();
    }
}

void UITableView::touchesEnded(const UITouchSet&, UIEvent*)
{
    if (touchSwallowed) {
        touchSwallowed = false;
        hideDeleteButton();
        return;
    }
    if (!touchedPath)
        return;
    const NSIndexPath path = *touchedPath;
    touchedPath.reset();
    auto it = visible.find(path);
    // The row may have scrolled out of sight or been reloaded since the touch began.
    if (it == visible.end())
        return;
    // Holds the cell, as the map may change during the calls below.
    auto cell = it->second;
    cell->setHighlighted(false, false);
    // Just a cell in sight needs clearing; one that scrolled away gets its state from selectedPath
    // when it is next placed.
    if (selectedPath && *selectedPath != path)
        if (auto old = visible.find(*selectedPath); old != visible.end())
            old->second->setSelected(false, false);
    selectedPath = path;
    cell->setSelected(true, false);
    // The delegate is told last, when paths and cells agree, so it may deselect the row or reload
    // the table from here. A tap on the row already selected is reported as well.
    if (tableDelegate != nullptr)
        tableDelegate->didSelectRowAtIndexPath(this, path);
}

void UITableView::touchesCancelled(const UITouchSet&, UIEvent*)
{
    touchSwallowed = false;
    if (!touchedPath)
        return;
    if (auto it = visible.find(*touchedPath); it != visible.end())
        it->second->setHighlighted(false, false);
    touchedPath.reset();
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated)
{
    // The path is forgotten just when it is the selected one; the cell is cleared either way. The
    // delegate is not told.
    if (selectedPath == indexPath)
        selectedPath.reset();
    if (auto it = visible.find(indexPath); it != visible.end())
        it->second->setSelected(false, animated);
}

// Swipe to delete.

std::string UITableView::deleteButtonTitle()
{
    return platform::Bundle::mainBundle().localizedString("Delete", "Delete");
}

CGFloat UITableView::deleteButtonWidth() const
{
    const auto font = UIFont::systemFontOfSize(17);
    // At least 74 points, else the title plus 30: a title 40 wide gives 74, one 44.2 wide gives 45
    // + 30 = 75.
    return std::max<CGFloat>(74, std::ceil(sizeWithAttributes(deleteButtonTitle(), font).width) + 30);
}

bool UITableView::swipeShouldBegin()
{
    if (editing || source == nullptr)
        return false;
    const CGPoint t = swipe->translationInView(this);
    // A drag that is as much vertical as horizontal is left to scrolling.
    if (std::fabs(t.x) <= std::fabs(t.y))
        return false;
    const CGPoint now = swipe->locationInView(this);
    // Subtracting the translation gives the point where the finger came down, so the row is the
    // one first touched: a finger now at (200, 110) after moving (-20, 8) started at (220, 102).
    const auto path = indexPathForRowAtPoint({now.x - t.x, now.y - t.y});
    if (!path)
        return false;
    if (revealedPath == path)
        return true; // the open row may be dragged either way
    if (t.x >= 0)
        return false; // a drag to the right on a closed row is someone else's gesture
    auto cell = cellForRowAtIndexPath(*path);
    if (!cell || !cell->isUserInteractionEnabled())
        return false;
    // Without a delegate, or with one that gives another editing style for this row, there is no
    // swipe.
    return tableDelegate != nullptr &&
           tableDelegate->editingStyleForRowAtIndexPath(this, *path) == UITableViewCellEditingStyleDelete;
}

void UITableView::handleSwipe()
{
    const CGFloat width = deleteButtonWidth();
    switch (swipe->state()) {
    case UIGestureRecognizerStateBegan: {
        const CGPoint t = swipe->translationInView(this), now = swipe->locationInView(this);
        swipePath = indexPathForRowAtPoint({now.x - t.x, now.y - t.y});
        if (revealedPath && revealedPath != swipePath)
            hideDeleteButton();
        // How far the row was open when the drag began, so an open row follows the finger from
        // where it is.
        swipeStartOffset = 0;
        if (swipePath && revealedPath == swipePath)
            if (auto cell = cellForRowAtIndexPath(*swipePath))
                swipeStartOffset = cell->deleteReveal();
        // The movement needed to recognise the drag is discarded, so the row does not jump at the
        // start. It must follow the location arithmetic above, which still needs that movement.
        swipe->setTranslation({0, 0}, this);
        break;
    }
    case UIGestureRecognizerStateChanged: {
        if (!swipePath)
            break;
        // With a width of 80, a closed row dragged by -30 shows 30 points and one dragged by -100
        // stops at 80; an open row dragged by 30 goes back to 50.
        const CGFloat offset = std::clamp(swipeStartOffset - swipe->translationInView(this).x, 0.0, width);
        revealDelete(*swipePath, offset, false);
        break;
    }
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled: {
        if (!swipePath)
            break;
        const NSIndexPath path = *swipePath;
        swipePath.reset();
        auto cell = cellForRowAtIndexPath(path);
        if (!cell)
            break;
        const CGFloat offset = cell->deleteReveal();
        // More than half open stays open: with a width of 80, 41 does and 40 does not. A fast
        // release overrules this in its own direction, and a cancelled drag closes the row
        // whatever its extent.
        bool open = offset > width / 2;
        if (swipe->state() == UIGestureRecognizerStateEnded) {
            const double v = swipe->velocityInView(this).x;
            if (v < -swipeFlickVelocity)
                open = true;
            else if (v > swipeFlickVelocity)
                open = false;
        } else {
            open = false;
        }
        if (open)
            revealDelete(path, width, true);
        else
            hideDeleteButton();
        break;
    }
    default:
        break;
    }
}

void UITableView::revealDelete(const NSIndexPath& path, CGFloat offset, bool animated)
{
    auto cell = cellForRowAtIndexPath(path);
    if (!cell)
        return;
    // Dragged back to nothing, the row counts as closed, and other touches work again.
    if (offset <= 0) {
        if (revealedPath == path)
            hideDeleteButton();
        return;
    }
    // Made at the first reveal and then shared by all rows, which is why at most one row can be
    // open.
    if (!deleteButton) {
        deleteButton = std::make_shared<DeleteButton>(deleteButtonWidth());
        deleteButton->setBackgroundColor(deleteRed);
        deleteButton->setTitle(deleteButtonTitle(), UIControlStateNormal);
        deleteButton->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        deleteButton->titleLabel()->setFont(UIFont::systemFontOfSize(17));
        deleteButton->addTarget(
            this, [this](UIControl*, UIEvent*) { deleteTapped(); }, UIControlEventTouchUpInside);
    }
    if (revealedPath && revealedPath != path)
        hideDeleteButton();
    revealedPath = path;
    // Animated for the final snap open; during a drag the row has to follow the finger directly.
    if (animated)
        UIView::animateWithDuration(revealDuration, [&] { cell->setDeleteReveal(offset, deleteButton); });
    else
        UIView::performWithoutAnimation([&] { cell->setDeleteReveal(offset, deleteButton); });
}

void UITableView::hideDeleteButton()
{
    if (!revealedPath)
        return;
    const NSIndexPath path = *revealedPath;
    // Cleared before the cell is touched, so a nested call finds nothing to close. If the row's
    // cell is out of sight, forgetting the path is all that happens.
    revealedPath.reset();
    if (auto it = visible.find(path); it != visible.end())
        UIView::performWithoutAnimation([&] { it->second->setDeleteReveal(0, nullptr); });
}

void UITableView::deleteTapped()
{
    if (!revealedPath || committing || source == nullptr)
        return;
    // A copy, because deleteRowsAtIndexPaths clears revealedPath while the source is still at
    // work.
    const NSIndexPath path = *revealedPath;
    // Blocks a second tap during the commit and keeps scrolling in setBounds from closing the
    // button.
    committing = true;
    source->commitEditingStyle(this, UITableViewCellEditingStyleDelete, path);
    committing = false;
    // A data source that kept the row: the button closes.
    if (revealedPath == path)
        hideDeleteButton();
}
