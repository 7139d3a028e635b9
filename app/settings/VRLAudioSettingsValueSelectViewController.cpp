/*
 * Shows a list of texts as a one-section table and hands the text of a tapped row to a handler.
 * setupTableViewCell derives a row's changing look from the value texts, the current text and the
 * texts that may be chosen; it serves both cells the table asks for and visible cells refreshed in
 * place. Setting the values or the current text triggers that refresh, while setting the choosable
 * texts only stores them until rows are next set up. The device observer is held from appearing to
 * disappearing.
 */
#include "app/settings/VRLAudioSettingsValueSelectViewController.h"

#include "app/services/VRLHostNotificationReceiver.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationController.h"

#include <algorithm>

VRLAudioSettingsValueSelectViewController::~VRLAudioSettingsValueSelectViewController()
{
    cancelPreviousPerformRequests();
    // The observer's callback captures a plain this, so it has to go before the object does.
    deviceObserver.reset();
    if (table != nullptr) {
        // The table knows this object only as its data source and delegate, and its shared
        // ownership lets it outlive the screen; clearing both keeps it from calling a destroyed
        // object.
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
}

void VRLAudioSettingsValueSelectViewController::setValues(std::vector<std::string> values)
{
    // Compared before the move overwrites the old list. A table asks for its row count only on a
    // reload, so a changed count needs one; with an equal count, rows off screen are set up when
    // they scroll in.
    const bool countChanged = values.size() != valueTexts.size();
    valueTexts = std::move(values);
    if (table == nullptr)
        return;
    if (countChanged)
        table->reloadData();
    else
        updateVisibleTableViewCells();
}

void VRLAudioSettingsValueSelectViewController::setCurrentValue(std::string value)
{
    // An empty first text equals the initial content of current, so hasCurrent is what lets it
    // through.
    if (hasCurrent && value == current)
        return;
    hasCurrent = true;
    current = std::move(value);
    if (table != nullptr)
        updateVisibleTableViewCells();
}

std::string VRLAudioSettingsValueSelectViewController::retrieveParameterName(NSInteger index) const
{
    // The sign is tested before the cast to size_t, where a negative index would become a huge
    // one.
    if (index < 0 || index >= static_cast<NSInteger>(valueTexts.size()))
        return {};
    return valueTexts[static_cast<size_t>(index)];
}

void VRLAudioSettingsValueSelectViewController::setupTableViewCell(UITableViewCell& cell, NSInteger row)
{
    const std::string text = retrieveParameterName(row);
    cell.textLabel()->setText(text);
    // The checkmark goes by text, not by row: a current text that is not in the list marks no row.
    cell.setAccessoryType(text == current ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    // Both branches set colour and touches, so a reused cell never keeps the look of another value.
    if (std::find(enableTexts.begin(), enableTexts.end(), text) == enableTexts.end()) {
        cell.textLabel()->setTextColor(VRLBrowserTheme::labelColor(disabledTextLevel));
        cell.setUserInteractionEnabled(false);
    } else {
        cell.textLabel()->setTextColor(VRLBrowserTheme::labelColor());
        cell.setUserInteractionEnabled(true);
    }
}

void VRLAudioSettingsValueSelectViewController::updateVisibleTableViewCells()
{
    if (table == nullptr)
        return;
    for (const NSIndexPath& path : table->indexPathsForVisibleRows())
        if (auto cell = table->cellForRowAtIndexPath(path))
            setupTableViewCell(*cell, path.row());
}

void VRLAudioSettingsValueSelectViewController::outputDeviceChanged()
{
    // The block may run after the screen is gone, so it holds it weakly and does nothing then.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    dispatch::mainQueue().async([weak] {
        auto self = weak.lock();
        if (self == nullptr)
            return;
        if (UINavigationController* navigation = self->navigationController())
            navigation->popViewControllerAnimated(true);
    });
}

void VRLAudioSettingsValueSelectViewController::viewDidLoad()
{
    VRLRemoteControlReceiveViewController::viewDidLoad();
    setupOutlets();
}

void VRLAudioSettingsValueSelectViewController::setupOutlets()
{
    UIView& root = *view();
    root.setBackgroundColor(VRLBrowserTheme::backgroundColor());
    // Keeps the table from extending under the navigation bar, which viewWillAppear shows.
    setEdgesForExtendedLayout(UIRectEdgeNone);

    table = UITableView::create(root.bounds(), UITableViewStyleGrouped);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(UIColor::clearColor());
    table->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLineEtched);
    table->setDataSource(this);
    table->setDelegate(this);
    table->setRowHeight(rowHeight);
    root.addSubview(table);
}

void VRLAudioSettingsValueSelectViewController::viewWillAppear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewWillAppear(animated);
    // The settings screen hides the bar when it appears, so the list has to bring it back for its
    // title and back button.
    if (UINavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(false, animated);
    navigationItem().setTitle(title());
    auto& center = platform::NotificationCenter::defaultCenter();
    deviceObserver = platform::ScopedObserver(
        center, center.addObserver(VRLHostNotificationReceiver::outputDeviceChangedNotification,
                                   [this](const std::string&, const void*, const auto&) { outputDeviceChanged(); }));
}

void VRLAudioSettingsValueSelectViewController::viewDidDisappear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewDidDisappear(animated);
    deviceObserver.reset();
}

NSInteger VRLAudioSettingsValueSelectViewController::numberOfRowsInSection(UITableView*, NSInteger)
{
    return static_cast<NSInteger>(valueTexts.size());
}

std::shared_ptr<UITableViewCell>
VRLAudioSettingsValueSelectViewController::cellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    auto cell = tableView->dequeueReusableCellWithIdentifier(cellIdentifier);
    if (cell == nullptr) {
        // Only what is the same for each row is set at creation; text, checkmark, colour and
        // touches change with the row and are set below for new and reused cells alike.
        cell = UITableViewCell::create(UITableViewCellStyleValue1, cellIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->textLabel()->setTextColor(VRLBrowserTheme::labelColor());
        cell->textLabel()->setFont(UIFont::fontWithName("HelveticaNeue-Light", 14));
        cell->setTintColor(UIColor::whiteColor());
    }
    setupTableViewCell(*cell, indexPath.row());
    return cell;
}

void VRLAudioSettingsValueSelectViewController::didSelectRowAtIndexPath(UITableView* tableView,
                                                                        const NSIndexPath& indexPath)
{
    // The handler may refresh this list before it returns: the settings screen applies the value
    // and then calls setCurrentValue and setValues here. A tap on the value already in force is
    // reported as well.
    if (handler)
        handler(parameter, retrieveParameterName(indexPath.row()));
    tableView->deselectRowAtIndexPath(indexPath, true);
}
