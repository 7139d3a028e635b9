/*
 * Shows a fixed table of rows and opens the list screen a tapped row makes. Once the view has
 * loaded, this controller feeds the table as its data source and delegate. Text, icon and tap all
 * look their row up through rowAt, so an index path outside the list gives an empty text, no icon
 * and no push. A tap runs from didSelectRowAtIndexPath through selectTableByIndex to the
 * navigation controller, and a weak reference to the pushed screen decides whether a later tap is
 * taken.
 */
#include "app/browser/VRLLibraryMoreViewController.h"

#include "app/services/VRLUsageLogger.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"

// The row list does not change after this, which is why rowAt can hand out pointers into it.
VRLLibraryMoreViewController::VRLLibraryMoreViewController(std::vector<Row> rows, Options options)
    : rowList(std::move(rows)), opts(std::move(options))
{
    // Lists pushed from here show a bare back arrow.
    navigationItem().setBackBarButtonItem(UIBarButtonItem::withTitle("", UIBarButtonItemStylePlain, nullptr));
}

VRLLibraryMoreViewController::~VRLLibraryMoreViewController()
{
    // Drops delayed calls still pending on this object, so none of them runs once it is gone.
    cancelPreviousPerformRequests();
    // The root view shares ownership of the table, which can therefore outlive this controller;
    // the raw pointers set in setupOutlets must not stay behind in it. The table is null when the
    // view was never loaded.
    if (table != nullptr) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
}

void VRLLibraryMoreViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupOutlets();
}

void VRLLibraryMoreViewController::setupOutlets()
{
    const std::shared_ptr<UIView> root = view();
    root->setBackgroundColor(VRLBrowserTheme::backgroundColor());

    table = UITableView::create(root->bounds(), UITableViewStylePlain);
    // Clear, so the root's background colour shows through.
    table->setBackgroundColor(UIColor::clearColor());
    // The bounds used above are those at load time; the mask lets the table follow later size
    // changes.
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLine);
    table->setSeparatorColor(VRLBrowserTheme::tableViewSeparatorColor());
    table->setDataSource(this);
    table->setDelegate(this);
    table->setRowHeight(kRowHeight);
    table->setSeparatorInset(UIEdgeInsetsZero);
    root->addSubview(table);

    if (opts.modeSwipe != VRLLibraryListViewController::ModeSwipe::None) {
        swipe = std::make_shared<UISwipeGestureRecognizer>(this, [this](UIGestureRecognizer*) { handleSwipeFrom(); });
        // None was ruled out above, so whatever is not Right is Left.
        swipe->setDirection(opts.modeSwipe == VRLLibraryListViewController::ModeSwipe::Right
                                ? UISwipeGestureRecognizerDirectionRight
                                : UISwipeGestureRecognizerDirectionLeft);
        table->addGestureRecognizer(swipe);
    }
}

void VRLLibraryMoreViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Set on each appearance, so a title changed in the meantime shows up.
    navigationItem().setTitle(title());
    // With this page alone on the stack the count is 1 and the bar is hidden; from two screens on
    // it is shown.
    if (UINavigationController* nav = navigationController())
        nav->setNavigationBarHidden(nav->viewControllers().size() < 2, animated);
}

void VRLLibraryMoreViewController::handleSwipeFrom()
{
    platform::NotificationCenter::defaultCenter().post(VRLLibraryListViewController::modeWillSwitchNotification);
}

void VRLLibraryMoreViewController::popToSelf()
{
    // Goes to the root of the stack, so it relies on this page being that root. Outside a
    // navigation controller it does nothing.
    if (UINavigationController* nav = navigationController())
        nav->popToRootViewControllerAnimated(false);
}

const VRLLibraryMoreViewController::Row* VRLLibraryMoreViewController::rowAt(const NSIndexPath& indexPath) const
{
    // With three rows, row 2 passes and row 3 gives null. The test for negative rows has to come
    // before the cast below, which would turn -1 into a huge index.
    if (indexPath.section() != 0 || indexPath.row() < 0 || indexPath.row() >= static_cast<NSInteger>(rowList.size()))
        return nullptr;
    return &rowList[static_cast<size_t>(indexPath.row())];
}

std::string VRLLibraryMoreViewController::retrieveTitle(const NSIndexPath& indexPath) const
{
    const Row* row = rowAt(indexPath);
    return row != nullptr ? platform::Bundle::mainBundle().localizedString(row->titleKey, "") : std::string();
}

std::shared_ptr<UIImage> VRLLibraryMoreViewController::retrieveIcon(const NSIndexPath& indexPath) const
{
    const Row* row = rowAt(indexPath);
    return row != nullptr ? UIImage::imageNamed(row->iconName) : nullptr;
}

NSInteger VRLLibraryMoreViewController::numberOfRowsInSection(UITableView*, NSInteger section)
{
    return section == 0 ? static_cast<NSInteger>(rowList.size()) : 0;
}

std::shared_ptr<UITableViewCell> VRLLibraryMoreViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                                     const NSIndexPath& indexPath)
{
    std::shared_ptr<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier(opts.reuseIdentifier);
    // The look shared by the rows is set once, when a cell is created; a reused cell already has
    // it.
    if (cell == nullptr) {
        cell = UITableViewCell::create(UITableViewCellStyleDefault, opts.reuseIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->textLabel()->setFont(UIFont::fontWithName("HelveticaNeue-Light", 16));
        cell->textLabel()->setTextColor(UIColor::colorWithRed(78.0 / 255.0, 184.0 / 255.0, 236.0 / 255.0, 1.0));
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        cell->setSeparatorInset(UIEdgeInsetsZero);
    }
    // Runs for new and reused cells alike, replacing the text and icon of the row the cell showed
    // before.
    setupCell(*cell, indexPath);
    return cell;
}

void VRLLibraryMoreViewController::setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) const
{
    cell.textLabel()->setText(retrieveTitle(indexPath));
    cell.imageView()->setImage(retrieveIcon(indexPath));
}

void VRLLibraryMoreViewController::didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    selectTableByIndex(indexPath);
    // The highlight is removed even when the tap opened nothing.
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void VRLLibraryMoreViewController::selectTableByIndex(const NSIndexPath& indexPath)
{
    const Row* row = rowAt(indexPath);
    // Calling an empty makeScreen would throw, so a row without one ignores the tap.
    if (row == nullptr || !row->makeScreen)
        return;
    // The weak reference expires when the pushed screen is destroyed, so a quick second tap cannot
    // push a second screen. With singlePush off, this test is skipped.
    if (opts.singlePush && child.lock() != nullptr)
        return;
    UINavigationController* nav = navigationController();
    // Tested before makeScreen runs, so no screen is built that could not be pushed.
    if (nav == nullptr)
        return;
    std::shared_ptr<UIViewController> next = row->makeScreen();
    if (next == nullptr)
        return;
    next->setTitle(retrieveTitle(indexPath));
    // Must come before the push, which moves the pointer away and leaves next null.
    child = next;
    nav->pushViewController(std::move(next), true);
    // Reached only after a push, so ignored taps are not reported.
    VRLUsageLogger::sharedInstance()->reportEvent(row->usageEvent);
}
