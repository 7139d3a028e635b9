#pragma once
// The view under the equaliser's band sliders that hosts the background layer (guide lines and fader slots).
// The layer follows the view's bounds and is drawn again whenever its size changes.
#include "app/settings/EQBackgroundLayer.h"
#include "platform/ui/UIView.h"

class VRLEQBackgroundView : public UIView
{
public:
    explicit VRLEQBackgroundView(const CGRect& frame = CGRectZero);
    ~VRLEQBackgroundView() override;
    static std::shared_ptr<VRLEQBackgroundView> create(const CGRect& frame)
    {
        return std::make_shared<VRLEQBackgroundView>(frame);
    }

    std::shared_ptr<EQBackgroundLayer> bgLayer() const { return background; }

    /// Moves the view and gives the layer the new bounds; a new size redraws the background.
    void setFrame(const CGRect& frame) override;
    void setBounds(const CGRect& bounds) override;

private:
    void followBounds();

    std::shared_ptr<EQBackgroundLayer> background;
};
