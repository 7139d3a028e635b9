#pragma once
// Row controller of the equaliser table's tappable rows (row type "PresetEQTableCell"): the switch row and one
// row per preset.
#include "platform/watchkit/WKInterfaceLabel.h"
#include "platform/watchkit/WKInterfaceTable.h"

class PresetEQTableCell : public watchkit::WKRowController
{
public:
    static constexpr const char* kRowType = "PresetEQTableCell";

    PresetEQTableCell();
    void layoutRow() override;

    watchkit::WKInterfaceLabel* nameLabel = nullptr;

private:
    watchkit::WKInterfaceLabel label;
};
