#pragma once
// Tables: a scroll view of rows in sections, each section with an optional header and footer, between an optional
// table header view and table footer view. Only the cells of the rows in sight (and a few waiting for reuse) exist:
// as the content moves, cells that leave the view go to a queue by reuse identifier and the data source fills
// them again for the rows that come in. Plain tables keep the header of the section at the top pinned there until
// the next section pushes it away; grouped tables scroll their headers with the rows. An index bar at the right
// edge (when the data source gives titles) jumps to a section when touched; the rows' content, accessories and delete
// buttons keep left of it. A touch highlights a row and selects it when it lifts; a drag to the left on a row the
// delegate lets be deleted reveals a red "Delete" button, and only a tap on that button commits the deletion.
// Deleted rows fade out while the rows below slide up.
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class UIButton;
class UITableView;

enum UITableViewStyle { UITableViewStylePlain = 0, UITableViewStyleGrouped = 1 };

enum UITableViewRowAnimation { UITableViewRowAnimationFade = 0, UITableViewRowAnimationNone = 5 };

enum UITableViewScrollPosition {
    UITableViewScrollPositionNone = 0,
    UITableViewScrollPositionTop = 1,
    UITableViewScrollPositionMiddle = 2,
    UITableViewScrollPositionBottom = 3
};

/// A height the table works out itself (headers and footers: from their title, or none).
inline constexpr CGFloat UITableViewAutomaticDimension = -1;

class UITableViewDataSource
{
public:
    virtual ~UITableViewDataSource() = default;
    virtual NSInteger numberOfSectionsInTableView(UITableView*) { return 1; }
    virtual NSInteger numberOfRowsInSection(UITableView*, NSInteger section) = 0;
    /// The cell of a row, dequeued with dequeueReusableCellWithIdentifier or made new.
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) = 0;
    /// Title headers and footers drawn by the table when the delegate gives no view.
    virtual std::optional<std::string> titleForHeaderInSection(UITableView*, NSInteger) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooterInSection(UITableView*, NSInteger) { return std::nullopt; }
    /// The index bar's titles; none (the default) shows no index bar.
    virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) { return {}; }
    /// The section an index title jumps to (the default: the section of the same number).
    virtual NSInteger sectionForSectionIndexTitle(UITableView*, const std::string& /*title*/, NSInteger index)
    {
        return index;
    }
    /// Called once when the user taps the revealed "Delete" button of a row.
    virtual void commitEditingStyle(UITableView*, UITableViewCellEditingStyle, const NSIndexPath&) {}
};

class UITableViewDelegate : public UIScrollViewDelegate
{
public:
    /// The table's rowHeight unless overridden.
    virtual CGFloat heightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    /// UITableViewAutomaticDimension (the default): the height of a title header, or none.
    virtual CGFloat heightForHeaderInSection(UITableView*, NSInteger) { return UITableViewAutomaticDimension; }
    virtual CGFloat heightForFooterInSection(UITableView*, NSInteger) { return UITableViewAutomaticDimension; }
    /// A view of the delegate's for a header or footer (null: the title one, or none); sized to the table.
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView*, NSInteger) { return nullptr; }
    virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView*, NSInteger) { return nullptr; }
    virtual void didSelectRowAtIndexPath(UITableView*, const NSIndexPath&) {}
    /// Rows with the delete style can be swiped open to show their "Delete" button; the default is none.
    virtual UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView*, const NSIndexPath&)
    {
        return UITableViewCellEditingStyleNone;
    }
};

class UITableView : public UIScrollView
{
public:
    explicit UITableView(const CGRect& frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);
    ~UITableView() override;
    static std::shared_ptr<UITableView> create(const CGRect& frame = CGRectZero,
                                               UITableViewStyle style = UITableViewStylePlain)
    {
        return std::make_shared<UITableView>(frame, style);
    }

    UITableViewStyle style() const { return tableStyle; }

    UITableViewDataSource* dataSource() const { return source; }
    void setDataSource(UITableViewDataSource* dataSource);
    UITableViewDelegate* delegate() const { return tableDelegate; }
    /// The delegate also hears the scroll view's calls.
    void setDelegate(UITableViewDelegate* delegate);

    CGFloat rowHeight() const { return defaultRowHeight; }
    void setRowHeight(CGFloat height);

    UITableViewCellSeparatorStyle separatorStyle() const { return separators; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    UIColor separatorColor() const { return separatorColour; }
    void setSeparatorColor(const UIColor& color);
    /// Given to every cell the table shows.
    std::optional<UIEdgeInsets> separatorInset() const { return separatorInsets; }
    void setSeparatorInset(const UIEdgeInsets& insets);

    std::shared_ptr<UIView> backgroundView() const { return background; }
    /// Fills the table behind every row, fixed while the content moves.
    void setBackgroundView(std::shared_ptr<UIView> view);

    std::shared_ptr<UIView> tableHeaderView() const { return tableHeader; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> tableFooterView() const { return tableFooter; }
    void setTableFooterView(std::shared_ptr<UIView> view);

    std::optional<UIColor> sectionIndexColor() const { return indexColour; }
    void setSectionIndexColor(std::optional<UIColor> color);
    std::optional<UIColor> sectionIndexBackgroundColor() const { return indexBackground; }
    void setSectionIndexBackgroundColor(std::optional<UIColor> color);
    std::optional<UIColor> sectionIndexTrackingBackgroundColor() const { return indexTrackingBackground; }
    void setSectionIndexTrackingBackgroundColor(std::optional<UIColor> color);
    /// The index bar (null while the data source gives no index titles).
    UIView* sectionIndexView() const;
    static constexpr CGFloat sectionIndexWidth = 15;

    bool allowsSelection() const { return selectionAllowed; }
    void setAllowsSelection(bool value);
    bool isEditing() const { return editing; }
    /// Leaving editing closes a row's revealed "Delete" button.
    void setEditing(bool value, bool animated);

    // Data.
    /// Asks the data source for everything again; the visible rows are made anew.
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void reloadSections(const std::vector<NSInteger>& sections, UITableViewRowAnimation animation);
    /// The data source has already dropped the rows: they fade out while the rows below slide up.
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    NSInteger numberOfSections();
    NSInteger numberOfRowsInSection(NSInteger section);

    // Cells.
    /// A cell waiting for reuse under the identifier (prepared for reuse); null when none waits.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    /// The cell showing a row; null when the row is not in sight.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell);
    /// The rows in sight, in order.
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    /// The row under a point of the content; none over headers, footers or empty space.
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);

    // Geometry (content coordinates).
    CGRect rectForSection(NSInteger section);
    CGRect rectForHeaderInSection(NSInteger section);
    CGRect rectForFooterInSection(NSInteger section);
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    /// The header view shown for a section now (null when not in sight).
    UIView* headerViewForSection(NSInteger section);
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated);

    // Selection.
    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selectedPath; }
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);

    /// The row whose "Delete" button is out (none when no button shows).
    std::optional<NSIndexPath> indexPathForRevealedDeleteButton() const { return revealedPath; }
    /// The text of the delete button: "Delete" from the localized strings when they have it.
    static std::string deleteButtonTitle();

    void layoutSubviews() override;
    void setBounds(const CGRect& bounds) override;
    UIView* hitTest(CGPoint point, UIEvent* event) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
    /// Drags that begin on the index bar move along the index instead of scrolling.
    bool touchesShouldCancelInContentView(UIView* view) override;

private:
    class IndexBar;
    class DeleteButton;
    class SwipeDelegate;
    struct Section {
        CGFloat top = 0; // the header's top
        CGFloat header = 0, footer = 0;
        std::vector<CGFloat> rowTops; // content y of each row, then the end of the last
        NSInteger rows() const { return (NSInteger)rowTops.size() - 1; }
        CGFloat rowsEnd() const { return rowTops.back(); }
        CGFloat bottom() const { return rowTops.back() + footer; }
    };
    struct Geometry {
        std::vector<Section> sections;
        CGFloat headerHeight = 0; // the table header view
        CGFloat contentHeight = 0;
        CGRect rowRect(const NSIndexPath& p, CGFloat width) const;
    };

    void invalidate();
    void ensureGeometry();
    Geometry computeGeometry();
    CGFloat headerHeightFor(NSInteger section);
    CGFloat footerHeightFor(NSInteger section);
    bool validPath(const NSIndexPath& p) const;
    void tile();
    void placeCell(UITableViewCell& cell, const NSIndexPath& path, bool fresh);
    void refresh();
    std::shared_ptr<UIView> makeSupplementaryView(NSInteger section, bool header);
    void placeSupplementaryViews(const CGRect& visible);
    void placeTableViews();
    void updateIndexBar();
    void recycle(const std::shared_ptr<UITableViewCell>& cell);
    void dropVisibleCells();
    void dropSupplementaryViews();
    std::shared_ptr<UITableViewCell> cellContaining(UIView* view) const;

    // Index bar.
    void indexTouched(NSInteger entry);

    // Swipe to delete.
    void handleSwipe();
    bool swipeShouldBegin();
    void revealDelete(const NSIndexPath& path, CGFloat offset, bool animated);
    void hideDeleteButton();
    void deleteTapped();
    CGFloat deleteButtonWidth() const;

    UITableViewStyle tableStyle;
    UITableViewDataSource* source = nullptr;
    UITableViewDelegate* tableDelegate = nullptr;
    CGFloat defaultRowHeight = UITableViewCell::defaultHeight;
    UITableViewCellSeparatorStyle separators = UITableViewCellSeparatorStyleSingleLine;
    UIColor separatorColour = UIColor::colorWithRed(200 / 255.0, 199 / 255.0, 204 / 255.0, 1);
    std::optional<UIEdgeInsets> separatorInsets;
    std::shared_ptr<UIView> background, tableHeader, tableFooter;
    std::optional<UIColor> indexColour, indexBackground, indexTrackingBackground;
    std::shared_ptr<IndexBar> indexBar;
    bool selectionAllowed = true, editing = false;
    std::vector<std::string> indexTitles;
    bool tiling = false;

    Geometry geometry;
    bool geometryValid = false;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible;
    std::map<NSInteger, std::shared_ptr<UIView>> headers, footers;
    std::unordered_map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reusable;
    // Cells of deleted rows while they fade out.
    std::vector<std::shared_ptr<UITableViewCell>> vanishing;

    std::optional<NSIndexPath> selectedPath;
    // The row a touch went down on (highlighted until the touch ends, moves off or is cancelled).
    std::optional<NSIndexPath> touchedPath;
    bool touchSwallowed = false;
    CGPoint touchStart; // window coordinates

    std::shared_ptr<UIPanGestureRecognizer> swipe;
    std::unique_ptr<SwipeDelegate> swipeDelegate;
    std::optional<NSIndexPath> swipePath, revealedPath;
    CGFloat swipeStartOffset = 0;
    std::shared_ptr<UIButton> deleteButton;
    bool committing = false;
};
