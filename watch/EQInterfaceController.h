#pragma once
// The remote's equaliser page: one table with, optionally, the equaliser's on/off row, then the user's presets
// and the factory presets, each group under a header. Tapping the switch row toggles the equaliser, tapping a
// preset makes it the player's equaliser setting; the table is rebuilt from the player's reply whenever the page
// becomes active and whenever the player announces a change.
//
// Replies are checked strictly: the name lists must be arrays of strings and the flags booleans; a value of
// another type counts as absent.
#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class EQInterfaceController : public watchkit::WKInterfaceController
{
public:
    EQInterfaceController();
    ~EQInterfaceController() override;

    void awakeWithContext(const platform::PropertyValue& context) override;
    void willActivate() override;
    void didDeactivate() override;
    void table(watchkit::WKInterfaceTable& table, int64_t rowIndex) override;

    std::string ndcPrefix() const;
    void registerCallback();
    void unregisterCallback();
    void notificationHandler(const std::string& name);
    void loadTable();
    /// Applies the reply of "retrievePresetEQNameList" and rebuilds the table.
    void applyPresetList(const Dictionary& reply);
    void setupTable();
    void didSelectPresetEQRowAtIndex(int64_t rowIndex);

    /// The request a tap on a row sends, or nullopt for a header row or a row beyond the table.
    std::optional<Dictionary> requestForRow(int64_t rowIndex) const;

    // Fields (the lists are nil, here empty with the flag cleared, while the page is inactive).
    bool eqSwitch = false;
    bool enableEQSwitch = false;
    std::optional<std::vector<std::string>> userPresets;
    std::optional<std::vector<std::string>> presets;

    // Outlet.
    watchkit::WKInterfaceTable* eqTable = nullptr;

private:
    watchkit::WKInterfaceTable tableObject;
};
