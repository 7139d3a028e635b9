/*
 * Drives a table screen whose content comes from subclasses: the table asks this class, which
 * checks sections and forwards to hooks such as numberOfRows, setupCell and deleteRow. The options
 * decide whether rows are loaded on each appearance and dropped on disappearance, and whether
 * there is a footer, a mode swipe or now-playing marks. Child screens are pushed one at a time,
 * and static helpers for popping decide whether a library change may clear the stack. The table
 * exists only after viewDidLoad, so methods that can run earlier check it for null.
 */
#include "app/browser/VRLLibraryListViewController.h"

#include "app/host/VRLHost.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UINavigationController.h"

VRLLibraryListViewController::VRLLibraryListViewController(Options options) : opts(std::move(options))
{
    // Pushed screens show a bare back arrow.
    navigationItem().setBackBarButtonItem(UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, nullptr));
}

VRLLibraryListViewController::~VRLLibraryListViewController()
{
    // A delayed call still pending would otherwise run on a destroyed object.
    cancelPreviousPerformRequests();
    // The table holds plain pointers to this object and can outlive it while a view still owns it,
    // so both are cleared.
    if (table != nullptr) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
}

void VRLLibraryListViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupOutlets();
}

void VRLLibraryListViewController::setupOutlets()
{
    const std::shared_ptr<UIView> root = view();
    table = createTable(*root, opts.rowHeight, this, this);
    table->setSectionIndexColor(UIColor::colorWithWhite(1.0, 0.75));
    table->setSectionIndexBackgroundColor(UIColor::clearColor());
    table->setSectionIndexTrackingBackgroundColor(UIColor::colorWithWhite(0.4, 0.4));

    if (opts.countFooter) {
        const double width = root->bounds().size.width;
        footerLabel = UILabel::create(CGRectMake(0, 0, width, kFooterHeight));
        footerLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        footerLabel->setTextAlignment(NSTextAlignmentCenter);
        footerLabel->setBackgroundColor(UIColor::clearColor());
        footerLabel->setFont(UIFont::boldSystemFontOfSize(16));
        footerLabel->setTextColor(VRLBrowserTheme::labelColor(0.7));
        // A hairline along the top edge of the footer, separating it from the last row.
        auto line = UIView::create(CGRectMake(0, 0, width, 1));
        line->setBackgroundColor(VRLBrowserTheme::tableViewSeparatorColor());
        line->setAlpha(0.4);
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        footerLabel->addSubview(line);
        table->setTableFooterView(footerLabel);
        // Gives the label its first text; later ones come from reloadTable and viewWillAppear.
        refreshFooter();
    }

    swipe = addModeSwipe(*table, opts.modeSwipe, this, [this] { handleSwipeFrom(); });
}

std::shared_ptr<UITableView> VRLLibraryListViewController::createTable(UIView& root, double rowHeight,
                                                                       UITableViewDataSource* dataSource,
                                                                       UITableViewDelegate* delegate)
{
    // Works only on its arguments. The table does not own the data source or delegate, so the
    // caller has to clear them before they go away, as the destructor above does.
    root.setBackgroundColor(VRLBrowserTheme::backgroundColor());
    std::shared_ptr<UITableView> table = UITableView::create(root.bounds(), UITableViewStylePlain);
    table->setBackgroundColor(UIColor::clearColor());
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLine);
    table->setSeparatorColor(VRLBrowserTheme::tableViewSeparatorColor());
    table->setDataSource(dataSource);
    table->setDelegate(delegate);
    table->setRowHeight(rowHeight);
    table->setSeparatorInset(UIEdgeInsetsZero);
    root.addSubview(table);
    return table;
}

std::shared_ptr<UISwipeGestureRecognizer> VRLLibraryListViewController::addModeSwipe(UITableView& table,
                                                                                     ModeSwipe direction,
                                                                                     const void* target,
                                                                                     std::function<void()> handler)
{
    // Null tells the caller that no recognizer was added to the table.
    if (direction == ModeSwipe::None)
        return nullptr;
    auto swipe = std::make_shared<UISwipeGestureRecognizer>(
        target, [handler = std::move(handler)](UIGestureRecognizer*) { handler(); });
    swipe->setDirection(direction == ModeSwipe::Right ? UISwipeGestureRecognizerDirectionRight
                                                      : UISwipeGestureRecognizerDirectionLeft);
    table.addGestureRecognizer(swipe);
    return swipe;
}

void VRLLibraryListViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    navigationItem().setTitle(title());
    // The bar is hidden on the root screen, where the stack holds one controller, and shown from
    // the second one on, where the back arrow is needed.
    if (UINavigationController* nav = navigationController())
        nav->setNavigationBarHidden(nav->viewControllers().size() < 2, animated);
    if (opts.loadsOnAppearance) {
        // The data must be complete before the table is told to ask for it.
        loadData();
        reloadTable();
    } else {
        // The rows stay as they are, but the footer text may have changed while the screen was
        // away.
        refreshFooter();
    }
    if (opts.nowPlayingMarks) {
        // Track changes were not observed while the screen was hidden, so the marks are brought up
        // to date once right after observing starts.
        addObserver();
        updateVisibleCells();
    }
}

void VRLLibraryListViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // Editing may have been switched on before the table existed, when setEditing could only
    // record it.
    if (table != nullptr)
        table->setEditing(isEditing(), animated);
}

void VRLLibraryListViewController::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    if (opts.loadsOnAppearance) {
        // The table is reloaded straight after the drop; otherwise it would keep its old row count
        // and could ask for rows that are gone.
        dropData();
        if (table != nullptr)
            table->reloadData();
    }
    // Harmless without marks, as the list of observers is then empty.
    removeObserver();
}

void VRLLibraryListViewController::setEditing(bool editing, bool animated)
{
    UIViewController::setEditing(editing, animated);
    if (table != nullptr)
        table->setEditing(editing, animated);
}

void VRLLibraryListViewController::refreshFooter()
{
    if (footerLabel != nullptr)
        footerLabel->setText(footerText());
}

void VRLLibraryListViewController::reloadTable()
{
    if (table == nullptr)
        return;
    table->reloadData();
    refreshFooter();
}

void VRLLibraryListViewController::popToRoot()
{
    UINavigationController* nav = navigationController();
    if (nav == nullptr)
        return;
    // This screen may be among the popped ones (an albums list pushed from the genres list) while its own
    // library-change handler is running: the popped screens are released only after the current main-queue
    // block has finished.
    std::vector<std::shared_ptr<UIViewController>> popped = nav->popToRootViewControllerAnimated(false);
    if (!popped.empty())
        dispatch::mainQueue().async([popped = std::move(popped)] {});
}

bool VRLLibraryListViewController::topStaysOnLibraryChange(UINavigationController& nav)
{
    // The cast gives null both for an empty stack and for a top screen of another kind, and
    // neither stays.
    const auto* top = dynamic_cast<const VRLLibraryListViewController*>(nav.topViewController());
    // A root screen on its own never counts as staying: there must be at least two controllers, so
    // that something is there to be kept.
    return top != nullptr && nav.viewControllers().size() > 1 && top->staysOnLibraryChange();
}

void VRLLibraryListViewController::popToRootUnlessTopStays()
{
    UINavigationController* nav = navigationController();
    if (nav == nullptr || topStaysOnLibraryChange(*nav))
        return;
    popToRoot();
}

void VRLLibraryListViewController::updateVisibleCells()
{
    if (table == nullptr || !opts.nowPlayingMarks)
        return;
    // Only rows on screen are touched; the others get their mark in cellForRowAtIndexPath when
    // they scroll in.
    for (const NSIndexPath& path : table->indexPathsForVisibleRows()) {
        if (std::shared_ptr<UITableViewCell> cell = table->cellForRowAtIndexPath(path))
            setupCellsNowPlaying(*cell, path);
    }
}

void VRLLibraryListViewController::addObserver()
{
    // viewWillAppear can come twice without viewDidDisappear between, for instance when a swipe
    // back is begun and cancelled. Without this check each notification would then be handled
    // twice.
    if (!nowPlayingObservers.empty())
        return;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The callbacks capture this object, so the registrations are kept in a member and end when
    // that list is cleared or destroyed.
    for (const char* name : {VRLHost::playerStatusChangedNotification, VRLHost::curPlayTrackChangedNotification})
        nowPlayingObservers.emplace_back(
            center,
            center.addObserver(name, [this](const std::string&, const void*, const auto&) { updateVisibleCells(); }));
}

void VRLLibraryListViewController::removeObserver()
{
    nowPlayingObservers.clear();
}

void VRLLibraryListViewController::handleSwipeFrom()
{
    // Only announces the wish to switch; the screen changes nothing itself and leaves the switch
    // to whoever observes the notification.
    platform::NotificationCenter::defaultCenter().post(modeWillSwitchNotification);
}

void VRLLibraryListViewController::pushChild(std::shared_ptr<UIViewController> next, const std::string& title)
{
    // A second tap while the pushed screen exists (during its push, or while it shows) is ignored.
    if (next == nullptr || child.lock() != nullptr)
        return;
    UINavigationController* nav = navigationController();
    if (nav == nullptr)
        return;
    next->setTitle(title);
    // Remembered before the push, because next is empty once it has been moved from. The reference
    // does not keep the screen alive, so after it is popped and released a new tap can push again.
    child = next;
    nav->pushViewController(std::move(next), true);
}

double VRLLibraryListViewController::headerHeight(NSInteger section) const
{
    // An empty section keeps its number but takes no header space, so the list shows no heading
    // without rows.
    return numberOfRows(section) > 0 ? kSectionHeaderHeight : 0.0;
}

std::shared_ptr<UIView> VRLLibraryListViewController::makeHeaderView(NSInteger section)
{
    const double width = view()->bounds().size.width;
    const double height = headerHeight(section);
    auto header = UIView::create(CGRectMake(0, 0, width, height));
    header->setBackgroundColor(VRLBrowserTheme::tableViewHeaderBackgroundColor());
    header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    // The label starts 8 points in and is 8 narrower than the view, so it ends at the right edge:
    // 320 points wide gives 312.
    auto label = UILabel::create(CGRectMake(8, 0, CGRectGetMaxX(view()->bounds()) - 8, height));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setTextAlignment(NSTextAlignmentLeft);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::boldSystemFontOfSize(16));
    label->setTextColor(UIColor::colorWithWhite(177 / 255.0, 1));
    label->setText(headTitle(section).value_or(""));
    header->addSubview(label);

    // The line fills the last point of the header: at a height of 24 it lies at 23.
    auto line = UIView::create(CGRectMake(0, height - 1, width, 1));
    line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    line->setBackgroundColor(VRLBrowserTheme::tableViewSeparatorColor());
    line->setAlpha(0.4);
    header->addSubview(line);
    return header;
}

NSInteger VRLLibraryListViewController::numberOfSectionsInTableView(UITableView*)
{
    return numberOfSections();
}

NSInteger VRLLibraryListViewController::numberOfRowsInSection(UITableView*, NSInteger section)
{
    // A section outside the range, such as -1 or the section count itself, has no rows, so
    // subclasses are asked only about sections they have.
    return section >= 0 && section < numberOfSections() ? numberOfRows(section) : 0;
}

std::vector<std::string> VRLLibraryListViewController::sectionIndexTitlesForTableView(UITableView*)
{
    return indexTitles();
}

std::optional<std::string> VRLLibraryListViewController::titleForHeaderInSection(UITableView*, NSInteger section)
{
    return headTitle(section);
}

CGFloat VRLLibraryListViewController::heightForHeaderInSection(UITableView*, NSInteger section)
{
    // The same range check as for rows, since a header height may itself ask for the number of
    // rows.
    return section >= 0 && section < numberOfSections() ? headerHeight(section) : 0.0;
}

std::shared_ptr<UIView> VRLLibraryListViewController::viewForHeaderInSection(UITableView*, NSInteger section)
{
    if (section < 0 || section >= numberOfSections())
        return nullptr;
    return makeHeaderView(section);
}

std::shared_ptr<UITableViewCell> VRLLibraryListViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                                     const NSIndexPath& indexPath)
{
    std::shared_ptr<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(opts.reuseIdentifier);
    // These looks are the same for all rows, so they are set once when a cell is created and
    // survive its reuse.
    if (cell == nullptr) {
        cell = makeCell();
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setAccessoryType(UITableViewCellAccessoryNone);
        cell->setSeparatorInset(UIEdgeInsetsZero);
    }
    // Runs for new and reused cells alike, so a subclass has to overwrite whatever the former row
    // left behind.
    setupCell(*cell, indexPath);
    if (opts.nowPlayingMarks)
        setupCellsNowPlaying(*cell, indexPath);
    return cell;
}

void VRLLibraryListViewController::didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // The row's action runs first; the highlight then fades whether or not it opened or played
    // anything.
    selectTableByIndex(indexPath);
    tableView->deselectRowAtIndexPath(indexPath, true);
}

UITableViewCellEditingStyle VRLLibraryListViewController::editingStyleForRowAtIndexPath(UITableView*,
                                                                                        const NSIndexPath& indexPath)
{
    // Rows that may not be deleted get no delete control, neither by swipe nor in editing mode.
    return isDeletable(indexPath) ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

void VRLLibraryListViewController::commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle,
                                                      const NSIndexPath& indexPath)
{
    // The data goes first, because UIKit compares the counts when the row is removed: a section of
    // 5 rows must already report 4. If deletion fails, the table stays untouched.
    if (!deleteRow(indexPath))
        return;
    tableView->deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimationFade);
    // Called only after the table agrees with the data again, so a subclass can safely work with
    // both.
    didDeleteRow(indexPath);
}
