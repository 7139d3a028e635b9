#pragma once
// A layer filled with a linear gradient: colours at locations, along the line from startPoint to endPoint given
// in unit coordinates of the bounds ((0, 0) top-left, (1, 1) bottom-right), held beyond both ends.
#include "platform/ui/CALayer.h"

/// A layer filled with a gradient between two points in unit coordinates of its bounds.
class CAGradientLayer : public CALayer
{
public:
    static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }

    const std::vector<UIColor>& colors() const { return gradientColors; }
    void setColors(std::vector<UIColor> colors);
    /// Stops from 0 to 1, one per colour; empty means evenly spread.
    const std::vector<CGFloat>& locations() const { return gradientLocations; }
    void setLocations(std::vector<CGFloat> locations);
    CGPoint startPoint() const { return start; }
    void setStartPoint(CGPoint p);
    CGPoint endPoint() const { return end; }
    void setEndPoint(CGPoint p);

    void drawInContext(CGContext& context) override;
    std::optional<Value> valueForKey(const std::string& key) const override;
    bool setValueForKey(const std::string& key, const Value& value) override;
    std::shared_ptr<CALayer> newLayerOfSameClass() const override { return std::make_shared<CAGradientLayer>(); }
    void initWithLayer(const CALayer& other) override;

private:
    std::vector<UIColor> gradientColors;
    std::vector<CGFloat> gradientLocations;
    CGPoint start{0.5, 0};
    CGPoint end{0.5, 1};
};
