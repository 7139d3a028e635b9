#pragma once
// Row controller of the equaliser table's section headers (row type "PresetEQTableHeader").
#include "platform/watchkit/WKInterfaceLabel.h"
#include "platform/watchkit/WKInterfaceTable.h"

class PresetEQTableHeader : public watchkit::WKRowController
{
public:
    static constexpr const char* kRowType = "PresetEQTableHeader";

    PresetEQTableHeader();
    void layoutRow() override;

    watchkit::WKInterfaceLabel* sectionLabel = nullptr;

private:
    watchkit::WKInterfaceLabel label;
};
