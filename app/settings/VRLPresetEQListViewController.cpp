#include "app/settings/VRLPresetEQListViewController.h"

#include "app/services/VRLEQManager.h"

#include "platform/foundation/Bundle.h"

namespace
{
std::string localizedString(const std::string& key)
{
    return platform::Bundle::mainBundle().localizedString(key);
}
} // namespace

VRLPresetEQListViewController::VRLPresetEQListViewController(VRLEQManager* model)
    : manager(model != nullptr ? model : VRLEQManager::sharedInstance())
{
    setTitle(localizedString("EQ Presets"));
}

void VRLPresetEQListViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    navigationItem().setTitle(title());
}

int VRLPresetEQListViewController::numberOfRowsInSection(int section) const
{
    if (section == userPresetsSection)
        return static_cast<int>(model().userPresets().size()) + 1;
    if (section == presetsSection)
        return static_cast<int>(model().presets().size());
    return 0;
}

std::string VRLPresetEQListViewController::titleForHeaderInSection(int section) const
{
    if (section == userPresetsSection)
        return localizedString("User Presets");
    if (section == presetsSection)
        return localizedString("Presets");
    return {};
}

void VRLPresetEQListViewController::setupCell(VRLPresetEQCellContent& cell, int section, int row) const
{
    // The plain style first: a reused row may have shown the creation row.
    cell.bold = false;
    cell.centred = false;
    if (row < 0)
        return;
    const auto index = static_cast<size_t>(row);
    if (section == presetsSection) {
        const auto& presets = model().presets();
        if (index < presets.size())
            cell.text = presets[index].name();
    } else if (section == userPresetsSection) {
        const auto users = model().userPresets();
        if (index < users.size()) {
            cell.text = users[index].name();
        } else {
            cell.bold = true;
            cell.centred = true;
            cell.text = localizedString("Create User Preset...");
        }
    }
}

VRLPresetEQEditingStyle VRLPresetEQListViewController::editingStyleForRow(int section, int row) const
{
    if (section == userPresetsSection && row >= 0 && static_cast<size_t>(row) < model().userPresets().size())
        return VRLPresetEQEditingStyleDelete;
    return VRLPresetEQEditingStyleNone;
}

bool VRLPresetEQListViewController::commitDeleteForRow(int section, int row)
{
    if (editingStyleForRow(section, row) != VRLPresetEQEditingStyleDelete)
        return false;
    return model().removeUserPresetAtIndex(static_cast<size_t>(row));
}

void VRLPresetEQListViewController::didSelectRow(int section, int row)
{
    if (row < 0 || listener == nullptr)
        return;
    const auto index = static_cast<size_t>(row);
    if (section == presetsSection) {
        const auto& presets = model().presets();
        if (index < presets.size()) {
            const VRL10BandEQParameter chosen = presets[index];
            listener->eqPresetDidSelect(*this, chosen);
        }
    } else if (section == userPresetsSection) {
        const auto users = model().userPresets();
        if (index < users.size())
            listener->eqPresetDidSelect(*this, users[index]);
        else
            listener->createEqPresetDidSelect(*this);
    }
}
