#pragma once
// The list of equaliser presets: the user's presets and a row that stores the current setting as a new one
// (section 0), then the factory presets (section 1). The list applies nothing itself: it reads the presets from
// the equaliser model at every query (nothing is cached), removes user presets through it, and reports the
// user's choice to its delegate.
#include "platform/ui/UIViewController.h"

#include <string>

class VRLEQManager;
class VRL10BandEQParameter;
class VRLPresetEQListViewController;

/// What the list reports.
class VRLPresetEQListViewControllerDelegate
{
public:
    virtual ~VRLPresetEQListViewControllerDelegate() = default;
    /// A factory or user preset was tapped.
    virtual void eqPresetDidSelect(VRLPresetEQListViewController& list, const VRL10BandEQParameter& parameter) = 0;
    /// The "Create User Preset..." row was tapped.
    virtual void createEqPresetDidSelect(VRLPresetEQListViewController& list) = 0;
};

/// What one row shows: its text, in the bold centred style of the creation row or the plain left-aligned one.
struct VRLPresetEQCellContent {
    std::string text;
    bool bold = false;
    bool centred = false;
};

enum VRLPresetEQEditingStyle { VRLPresetEQEditingStyleNone, VRLPresetEQEditingStyleDelete };

class VRLPresetEQListViewController : public UIViewController
{
public:
    static constexpr int userPresetsSection = 0;
    static constexpr int presetsSection = 1;
    static constexpr CGFloat headerHeight = 28;

    /// A list on the shared equaliser model, or on the given one.
    explicit VRLPresetEQListViewController(VRLEQManager* model = nullptr);

    VRLPresetEQListViewControllerDelegate* delegate() const { return listener; }
    void setDelegate(VRLPresetEQListViewControllerDelegate* delegate) { listener = delegate; }

    void viewWillAppear(bool animated) override;

    // The rows.
    int numberOfSections() const { return 2; }
    int numberOfRowsInSection(int section) const;
    /// "User Presets", "Presets" (localized); empty for any other section.
    std::string titleForHeaderInSection(int section) const;
    CGFloat heightForHeaderInSection(int) const { return headerHeight; }
    /// Fills a row: a preset's name, or the creation row's text. A row of section 1 beyond the presets keeps
    /// what it showed.
    void setupCell(VRLPresetEQCellContent& cell, int section, int row) const;
    /// Only user presets can be deleted.
    VRLPresetEQEditingStyle editingStyleForRow(int section, int row) const;
    /// Deletes a user preset through the model; true when a row went away.
    bool commitDeleteForRow(int section, int row);
    /// Reports the tapped row to the delegate.
    void didSelectRow(int section, int row);

private:
    VRLEQManager& model() const { return *manager; }

    VRLEQManager* manager;
    VRLPresetEQListViewControllerDelegate* listener = nullptr;
};
