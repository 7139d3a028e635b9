#pragma once
// A colour gradient: colours at locations from 0 to 1 (evenly spread when no locations are given).
#include "platform/ui/CGGeometry.h"
#include "platform/ui/UIColor.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

class CGGradient
{
public:
    CGGradient(std::vector<UIColor> colors, std::vector<CGFloat> locations);

    static std::shared_ptr<CGGradient> create(std::vector<UIColor> colors, std::vector<CGFloat> locations = {})
    {
        return std::make_shared<CGGradient>(std::move(colors), std::move(locations));
    }

    const std::vector<UIColor>& colors() const { return colorList; }
    const std::vector<CGFloat>& locations() const { return locationList; }

    /// The gradient between two points in drawing space, for JUCE's fills.
    juce::ColourGradient toJuce(juce::Point<float> start, juce::Point<float> end, bool radial) const;

private:
    std::vector<UIColor> colorList;
    std::vector<CGFloat> locationList;
};
