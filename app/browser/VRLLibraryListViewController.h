#pragma once
// The list screen every library list of both browsers is built on: a table of records in sections with the index
// bar, 22-point section headers, an optional count footer, now-playing marks kept up to date while the screen is
// visible, swipe to delete, the swipe that switches between the two libraries, and a tap that plays a song or
// pushes the next screen (one at a time). What the screens differ in (where the records come from, the cell and
// its height, how a row is filled and marked, what a tap does, whether a row can be deleted, the footer) are the
// hooks below; each screen is a small specialisation.
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UINavigationController;
class UISwipeGestureRecognizer;

class VRLLibraryListViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate
{
public:
    static constexpr const char* modeWillSwitchNotification = "VRLBrowserModeWillSwitch";
    static constexpr double kSectionHeaderHeight = 22.0;
    static constexpr double kFooterHeight = 40.0;

    /// Which way the swipe that switches libraries goes (the hi-res lists: right; the media-library lists: left).
    enum class ModeSwipe { None, Right, Left };

    /// What a screen fixes at creation.
    struct Options {
        double rowHeight = 44;
        std::string reuseIdentifier;
        UITableViewCellStyle cellStyle = UITableViewCellStyleSubtitle;
        bool countFooter = false;
        bool nowPlayingMarks = false;
        ModeSwipe modeSwipe = ModeSwipe::None;
        /// The data is built on each appearance and dropped on disappearance.
        bool loadsOnAppearance = false;
    };

    ~VRLLibraryListViewController() override;

    /// The plain table a library page lays over its root view (whose background it sets): clear, sized with the
    /// root, single separator lines from edge to edge, rows of the height, fed by the given source and delegate.
    static std::shared_ptr<UITableView> createTable(UIView& root, double rowHeight, UITableViewDataSource* dataSource,
                                                    UITableViewDelegate* delegate);
    /// The swipe that switches libraries, in its direction on the table; none for ModeSwipe::None.
    static std::shared_ptr<UISwipeGestureRecognizer> addModeSwipe(UITableView& table, ModeSwipe direction,
                                                                  const void* target, std::function<void()> handler);

    UITableView* tableView() const { return table.get(); }
    /// The count footer (screens with one).
    UILabel* totalSongsLabel() const { return footerLabel.get(); }
    const Options& options() const { return opts; }
    /// The screen the last tap pushed, while it exists.
    std::shared_ptr<UIViewController> childVc() const { return child.lock(); }
    /// True while the now-playing notifications are observed (from viewWillAppear to viewDidDisappear).
    bool isObservingNowPlaying() const { return !nowPlayingObservers.empty(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void setEditing(bool editing, bool animated) override;

    /// Builds the view: background, table, footer and the mode swipe.
    void setupOutlets();
    /// Re-marks the cell of every visible row (rows are not reloaded).
    void updateVisibleCells();
    void addObserver();
    void removeObserver();
    /// Posts "VRLBrowserModeWillSwitch" (no object, no user information).
    void handleSwipeFrom();
    /// The tap on a row (and what a selected row calls).
    virtual void selectTableByIndex(const NSIndexPath& indexPath) = 0;
    /// Rebuilds the screen's data (no table reload).
    virtual void loadData() = 0;
    /// Sets the footer's text again.
    void refreshFooter();
    /// True when a library change leaves the navigation stack as it is: the screen on top still shows something
    /// of the library and stays (an album or artist screen with a song left). The stack is taken back to its root
    /// otherwise.
    static bool topStaysOnLibraryChange(UINavigationController& nav);

    // Table data source and delegate.
    NSInteger numberOfSectionsInTableView(UITableView*) override;
    NSInteger numberOfRowsInSection(UITableView*, NSInteger section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override;
    std::optional<std::string> titleForHeaderInSection(UITableView*, NSInteger section) override;
    CGFloat heightForHeaderInSection(UITableView*, NSInteger section) override;
    CGFloat heightForFooterInSection(UITableView*, NSInteger) override { return 0; }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView*, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    void commitEditingStyle(UITableView*, UITableViewCellEditingStyle, const NSIndexPath& indexPath) override;

protected:
    explicit VRLLibraryListViewController(Options options);

    // Hooks: the data.
    virtual NSInteger numberOfSections() const = 0;
    virtual NSInteger numberOfRows(NSInteger section) const = 0;
    /// The heads of the index bar; none for screens without an index.
    virtual std::vector<std::string> indexTitles() const { return {}; }
    /// The head of a section that holds records; none otherwise.
    virtual std::optional<std::string> headTitle(NSInteger section) const = 0;
    /// 22 for a section that holds records, 0 otherwise.
    virtual double headerHeight(NSInteger section) const;
    /// The header view of an existing section: the head over the header background with a line at the bottom.
    virtual std::shared_ptr<UIView> makeHeaderView(NSInteger section);
    /// Drops the data (screens that load on appearance).
    virtual void dropData() {}

    // Hooks: the rows.
    virtual std::shared_ptr<UITableViewCell> makeCell() = 0;
    virtual void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) = 0;
    virtual void setupCellsNowPlaying(UITableViewCell&, const NSIndexPath&) {}
    virtual bool isDeletable(const NSIndexPath&) const { return false; }
    /// Removes the row's item; true when it went (the table then deletes the row).
    virtual bool deleteRow(const NSIndexPath&) { return false; }
    /// After the table has deleted the row of a removed item.
    virtual void didDeleteRow(const NSIndexPath&) {}
    /// Whether this screen, on top of its stack, stays through a library change; the list screens do not.
    virtual bool staysOnLibraryChange() const { return false; }
    virtual std::string footerText() const { return {}; }

    /// Pushes a screen made for a row, titled, unless the screen pushed by the last tap still exists.
    void pushChild(std::shared_ptr<UIViewController> next, const std::string& title);
    /// Takes the navigation stack back to its root without animation (a library change).
    void popToRoot();
    /// The same, unless the screen on top stays through a library change (topStaysOnLibraryChange).
    void popToRootUnlessTopStays();
    /// The table's reload after a data change, with the footer.
    void reloadTable();

private:
    Options opts;
    std::shared_ptr<UITableView> table;
    std::shared_ptr<UILabel> footerLabel;
    std::shared_ptr<UISwipeGestureRecognizer> swipe;
    std::vector<platform::ScopedObserver> nowPlayingObservers;
    std::weak_ptr<UIViewController> child;
};
