#pragma once
// The equaliser's static background under the band sliders: nine horizontal guide lines at the levels of +12,
// +9, ..., -12 dB and, over them, ten rounded fader slots, one under each band's slider. Its content depends
// only on its bounds.
#include "platform/ui/CALayer.h"

class EQBackgroundLayer : public CALayer
{
public:
    static std::shared_ptr<EQBackgroundLayer> layer() { return std::make_shared<EQBackgroundLayer>(); }

    /// The guide lines, then the slots over them.
    void drawInContext(CGContext& context) override;
    void drawGuide(CGContext& context);
    void drawFader(CGContext& context);

    std::shared_ptr<CALayer> newLayerOfSameClass() const override { return std::make_shared<EQBackgroundLayer>(); }
};
