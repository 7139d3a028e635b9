/*
 * Holds matched lists of colours and locations and turns them into a JUCE gradient on request.
 */
#include "platform/ui/CGGradient.h"

#include <algorithm>

CGGradient::CGGradient(std::vector<UIColor> colors, std::vector<CGFloat> locations)
    : colorList(std::move(colors)), locationList(std::move(locations))
{
    // A count mismatch discards the given locations: three colours get 0, 0.5 and 1, a single one
    // 0. toJuce relies on the equal sizes when it indexes both lists.
    if (locationList.size() != colorList.size()) {
        locationList.clear();
        const size_t n = colorList.size();
        for (size_t i = 0; i < n; ++i)
            locationList.push_back(n > 1 ? (CGFloat)i / (CGFloat)(n - 1) : 0.0);
    }
}

juce::ColourGradient CGGradient::toJuce(juce::Point<float> start, juce::Point<float> end, bool radial) const
{
    juce::ColourGradient g;
    g.point1 = start;
    g.point2 = end;
    g.isRadial = radial;
    for (size_t i = 0; i < colorList.size(); ++i)
        g.addColour(std::clamp(locationList[i], 0.0, 1.0), colorList[i].toJuce());
    if (colorList.empty())
        g.addColour(0.0, juce::Colours::transparentBlack);
    return g;
}
