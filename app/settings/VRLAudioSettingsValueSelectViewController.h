#pragma once
// The list of the values of one audio setting. The settings screen pushes it, hands it the value texts, the texts
// that may be chosen, the text now in force and a selection handler, and refreshes it after applying a value. The
// list knows nothing of the setting's meaning: it shows the texts, puts a checkmark on the one equal to the current
// value, dims (and makes untouchable) the texts that may not be chosen, and reports a tap as (parameter index,
// text). It pops itself when the output device changes. Main thread.
#include "app/shell/VRLRemoteControlReceiveViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UITableView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class VRLAudioSettingsValueSelectViewController : public VRLRemoteControlReceiveViewController,
                                                  public UITableViewDataSource,
                                                  public UITableViewDelegate
{
public:
    using SelectionHandler = std::function<void(NSInteger paramIndex, const std::string& value)>;

    static constexpr const char* cellIdentifier = "AudioSettingsValueTableViewCell";
    static constexpr CGFloat rowHeight = 36;
    /// The text level of a value that may not be chosen.
    static constexpr double disabledTextLevel = 0.4;

    VRLAudioSettingsValueSelectViewController() = default;
    ~VRLAudioSettingsValueSelectViewController() override;

    const std::vector<std::string>& values() const { return valueTexts; }
    /// Stores the list; the table reloads when the number of values changed, else only the visible rows are set
    /// up again.
    void setValues(std::vector<std::string> values);
    const std::vector<std::string>& enables() const { return enableTexts; }
    void setEnables(std::vector<std::string> enables) { enableTexts = std::move(enables); }
    const std::string& currentValue() const { return current; }
    /// Stores the text and sets the visible rows up again, unless it equals the stored one (the first text
    /// given always counts as new).
    void setCurrentValue(std::string value);
    NSInteger paramIndex() const { return parameter; }
    void setParamIndex(NSInteger index) { parameter = index; }
    const SelectionHandler& selectionHandler() const { return handler; }
    void setSelectionHandler(SelectionHandler selectionHandler) { handler = std::move(selectionHandler); }
    /// The table (null before the view is loaded).
    UITableView* tableView() const { return table.get(); }

    /// values[index], or the empty text outside the list.
    std::string retrieveParameterName(NSInteger index) const;
    /// One row's look: text, checkmark, and the dimmed untouchable look of a value that may not be chosen.
    void setupTableViewCell(UITableViewCell& cell, NSInteger row);
    void updateVisibleTableViewCells();

    /// Pops the list on the main queue (the notification may come from any thread).
    void outputDeviceChanged();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Table data source and delegate.
    NSInteger numberOfSectionsInTableView(UITableView*) override { return 1; }
    NSInteger numberOfRowsInSection(UITableView*, NSInteger section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView* tableView,
                                                           const NSIndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    void setupOutlets();

    std::vector<std::string> valueTexts;
    std::vector<std::string> enableTexts;
    std::string current;
    bool hasCurrent = false;
    NSInteger parameter = 0;
    SelectionHandler handler;
    std::shared_ptr<UITableView> table;
    platform::ScopedObserver deviceObserver;
};
