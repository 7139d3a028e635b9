/*
 * Puts one label in secondary text colour at the bottom left of the row group, exposed through
 * sectionLabel while the row lives.
 */
#include "watch/PresetEQTableHeader.h"

PresetEQTableHeader::PresetEQTableHeader() : WKRowController(24)
{
    rowGroup().addAndMakeVisible(label);
    label.setFont(12.0f, true);
    label.setTextColor(watchkit::WKTheme::secondaryText);
    label.setJustification(juce::Justification::bottomLeft);
    sectionLabel = &label;
}

void PresetEQTableHeader::layoutRow()
{
    label.setBounds(rowGroup().getLocalBounds().reduced(6, 2).withTrimmedBottom(1));
}
