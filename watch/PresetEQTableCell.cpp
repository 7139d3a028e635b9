/*
 * Puts one label in a filled, rounded row group and exposes it as nameLabel, valid while the row
 * lives.
 */
#include "watch/PresetEQTableCell.h"

PresetEQTableCell::PresetEQTableCell() : WKRowController(36)
{
    rowGroup().setBackgroundColor(watchkit::WKTheme::fill);
    rowGroup().setCornerRadius(8.0f);
    rowGroup().addAndMakeVisible(label);
    label.setFont(15.0f);
    nameLabel = &label;
}

void PresetEQTableCell::layoutRow()
{
    label.setBounds(rowGroup().getLocalBounds().reduced(10, 0));
}
