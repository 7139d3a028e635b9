#pragma once
// The equaliser's curve: a filled outline through the ten band gains, between the curve and the 0 dB level,
// drawn over the band sliders' background. Band i (0 to 9) is centred at L + (i + 1) x W / 11; a gain g maps to
// the height T + 8 + (H - 16) x (12 - g) / 24, so +12 dB lies 8 points below the top and -12 dB 8 points above
// the bottom. Takes no touches.
#include "platform/ui/UIView.h"

#include <array>
#include <vector>

class VRLEQCurveView : public UIView
{
public:
    static constexpr size_t kBandCount = 10;

    explicit VRLEQCurveView(const CGRect& frame = CGRectZero);
    static std::shared_ptr<VRLEQCurveView> create(const CGRect& frame)
    {
        return std::make_shared<VRLEQCurveView>(frame);
    }

    /// Equaliser on: the outline is stroked and the fill is stronger.
    bool on() const { return isOn; }
    /// Redraws only when the value changes.
    void setOn(bool on);
    /// Stores a band's gain in dB and redraws when it changed; bands of 10 or more are ignored.
    void setEQGain(float gain, size_t band);
    const std::array<float, kBandCount>& bandGain() const { return gains; }

    void drawRect(const CGRect& rect) override;
    /// Computes the outline's points for the current bounds and draws them.
    void drawTest(CGContext& context);
    /// Fills and strokes the outline through the points: quadratic segments through the midpoints of the band
    /// points, then straight back along the 0 dB level.
    void drawCurve_Bezier(CGContext& context, const std::vector<CGPoint>& points);

    /// The 13 outline points for the current bounds: the 0 dB level under band 0, the ten band points, the 0 dB
    /// level under band 9, and the first point again.
    std::vector<CGPoint> outlinePoints() const;

private:
    std::array<float, kBandCount> gains;
    bool isOn = true;
};
