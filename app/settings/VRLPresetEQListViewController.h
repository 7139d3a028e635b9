#pragma once
// The list of equaliser presets: the user's presets and a row that stores the current setting as a new one
// (section 0), then the factory presets (section 1). The list applies nothing itself: it reads the presets from
// the equaliser model at every query (nothing is cached), removes user presets through it (swipe to delete), and
// reports the user's choice to its delegate.
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <optional>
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

class VRLPresetEQListViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate
{
public:
    static constexpr NSInteger userPresetsSection = 0;
    static constexpr NSInteger presetsSection = 1;
    static constexpr CGFloat headerHeight = 28;
    static constexpr const char* cellIdentifier = "PresetEQCell";

    /// A list on the shared equaliser model, or on the given one.
    explicit VRLPresetEQListViewController(VRLEQManager* model = nullptr);

    VRLPresetEQListViewControllerDelegate* delegate() const { return listener; }
    void setDelegate(VRLPresetEQListViewControllerDelegate* delegate) { listener = delegate; }
    UITableView* tableView() const { return table.get(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    /// The table takes the list's editing state.
    void viewDidAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;
    /// The table over the whole view.
    void setupOutlets();

    // UITableViewDataSource.
    NSInteger numberOfSectionsInTableView(UITableView* tableView) override;
    NSInteger numberOfRowsInSection(UITableView* tableView, NSInteger section) override;
    /// "User Presets", "Presets" (localized); the empty text for any other section.
    std::optional<std::string> titleForHeaderInSection(UITableView* tableView, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    /// Deletes a user preset through the model, and its row when the model removed it.
    void commitEditingStyle(UITableView* tableView, UITableViewCellEditingStyle style,
                            const NSIndexPath& indexPath) override;

    // UITableViewDelegate.
    CGFloat heightForHeaderInSection(UITableView* tableView, NSInteger section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView* tableView, NSInteger section) override;
    /// Only user presets can be deleted.
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView* tableView,
                                                              const NSIndexPath& indexPath) override;
    /// Reports the tapped row to the delegate, then deselects it.
    void didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    /// Fills a row: a preset's name, or the creation row's text in bold, centred. A row of section 1 beyond the
    /// presets keeps the text it had.
    void setupCell(UITableViewCell& cell, const NSIndexPath& indexPath) const;

private:
    VRLEQManager& model() const { return *manager; }
    bool isUserPresetRow(const NSIndexPath& indexPath) const;

    VRLEQManager* manager;
    VRLPresetEQListViewControllerDelegate* listener = nullptr;
    std::shared_ptr<UITableView> table;
};
