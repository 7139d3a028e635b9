#include "app/settings/VRLPresetEQListViewController.h"

#include "app/services/VRLEQManager.h"
#include "app/shell/VRLBrowserTheme.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"

namespace
{
std::string presetLocalizedString(const std::string& key)
{
    return platform::Bundle::mainBundle().localizedString(key);
}
} // namespace

VRLPresetEQListViewController::VRLPresetEQListViewController(VRLEQManager* model)
    : manager(model != nullptr ? model : VRLEQManager::sharedInstance())
{
    setTitle(presetLocalizedString("EQ Presets"));
    // The table starts below a navigation bar: scroll views here are not inset under a translucent bar.
    setEdgesForExtendedLayout(UIRectEdgeNone);
}

void VRLPresetEQListViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setupOutlets();
}

void VRLPresetEQListViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    navigationItem().setTitle(title());
}

void VRLPresetEQListViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    setEditing(isEditing(), animated);
}

void VRLPresetEQListViewController::setEditing(bool editing, bool animated)
{
    UIViewController::setEditing(editing, animated);
    if (table)
        table->setEditing(editing, animated);
}

void VRLPresetEQListViewController::setupOutlets()
{
    table = UITableView::create(view()->bounds(), UITableViewStylePlain);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLine);
    table->setDataSource(this);
    table->setDelegate(this);
    view()->addSubview(table);
}

bool VRLPresetEQListViewController::isUserPresetRow(const NSIndexPath& indexPath) const
{
    return indexPath.section() == userPresetsSection && indexPath.row() >= 0 &&
           static_cast<size_t>(indexPath.row()) < model().userPresets().size();
}

NSInteger VRLPresetEQListViewController::numberOfSectionsInTableView(UITableView*)
{
    return 2;
}

NSInteger VRLPresetEQListViewController::numberOfRowsInSection(UITableView*, NSInteger section)
{
    if (section == userPresetsSection)
        return static_cast<NSInteger>(model().userPresets().size()) + 1;
    if (section == presetsSection)
        return static_cast<NSInteger>(model().presets().size());
    return 0;
}

std::optional<std::string> VRLPresetEQListViewController::titleForHeaderInSection(UITableView*, NSInteger section)
{
    if (section == userPresetsSection)
        return presetLocalizedString("User Presets");
    if (section == presetsSection)
        return presetLocalizedString("Presets");
    return std::string();
}

CGFloat VRLPresetEQListViewController::heightForHeaderInSection(UITableView*, NSInteger)
{
    return headerHeight;
}

std::shared_ptr<UIView> VRLPresetEQListViewController::viewForHeaderInSection(UITableView* tableView, NSInteger section)
{
    const CGRect bounds = view()->bounds();
    auto header = UIView::create(CGRectMake(0, 0, bounds.size.width, headerHeight));
    // Opaque, so that the rows that scroll under a pinned header (the pushed one too) do not show through it: the
    // header colour is translucent, and the table's own background is put under it, so that the header looks as
    // it always did.
    header->setBackgroundColor(tableView != nullptr ? tableView->backgroundColor() : std::nullopt);
    header->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto shade = UIView::create(header->bounds());
    shade->setBackgroundColor(VRLBrowserTheme::tableViewHeaderBackgroundColor());
    shade->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    header->addSubview(shade);
    auto label = UILabel::create(CGRectMake(8, 0, CGRectGetMaxX(bounds) - 8, headerHeight));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    label->setTextAlignment(NSTextAlignmentLeft);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(UIFont::boldSystemFontOfSize(16));
    label->setTextColor(VRLBrowserTheme::labelColor());
    label->setText(titleForHeaderInSection(tableView, section).value_or(std::string()));
    header->addSubview(label);
    return header;
}

std::shared_ptr<UITableViewCell> VRLPresetEQListViewController::cellForRowAtIndexPath(UITableView* tableView,
                                                                                      const NSIndexPath& indexPath)
{
    std::shared_ptr<UITableViewCell> cell =
        tableView != nullptr ? tableView->dequeueReusableCellWithIdentifier(cellIdentifier) : nullptr;
    if (!cell)
        cell = UITableViewCell::create(UITableViewCellStyleDefault, cellIdentifier);
    setupCell(*cell, indexPath);
    return cell;
}

void VRLPresetEQListViewController::setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) const
{
    UILabel* text = cell.textLabel();
    if (text == nullptr)
        return;
    // The plain style first: a reused row may have shown the creation row.
    text->setFont(UIFont::systemFontOfSize(16));
    text->setTextAlignment(NSTextAlignmentLeft);
    if (indexPath.row() < 0)
        return;
    const auto row = static_cast<size_t>(indexPath.row());
    if (indexPath.section() == presetsSection) {
        const auto& presets = model().presets();
        if (row < presets.size())
            text->setText(presets[row].name());
    } else if (indexPath.section() == userPresetsSection) {
        const auto users = model().userPresets();
        if (row < users.size()) {
            text->setText(users[row].name());
        } else {
            text->setFont(UIFont::boldSystemFontOfSize(16));
            text->setTextAlignment(NSTextAlignmentCenter);
            text->setText(presetLocalizedString("Create User Preset..."));
        }
    }
}

UITableViewCellEditingStyle VRLPresetEQListViewController::editingStyleForRowAtIndexPath(UITableView*,
                                                                                         const NSIndexPath& indexPath)
{
    return isUserPresetRow(indexPath) ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

void VRLPresetEQListViewController::commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle,
                                                       const NSIndexPath& indexPath)
{
    if (!isUserPresetRow(indexPath))
        return;
    if (model().removeUserPresetAtIndex(static_cast<size_t>(indexPath.row())) && tableView != nullptr)
        tableView->deleteRowsAtIndexPaths({indexPath}, UITableViewRowAnimationFade);
}

void VRLPresetEQListViewController::didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // The delegate may dismiss the list at once; it stays alive until the row is deselected.
    const auto keep = weak_from_this().lock();
    if (listener != nullptr && indexPath.row() >= 0) {
        const auto row = static_cast<size_t>(indexPath.row());
        if (indexPath.section() == presetsSection) {
            const auto& presets = model().presets();
            if (row < presets.size()) {
                const VRL10BandEQParameter chosen = presets[row];
                listener->eqPresetDidSelect(*this, chosen);
            }
        } else if (indexPath.section() == userPresetsSection) {
            const auto users = model().userPresets();
            if (row < users.size())
                listener->eqPresetDidSelect(*this, users[row]);
            else
                listener->createEqPresetDidSelect(*this);
        }
    }
    if (tableView != nullptr)
        tableView->deselectRowAtIndexPath(indexPath, true);
}
