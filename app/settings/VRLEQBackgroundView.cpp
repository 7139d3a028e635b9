#include "app/settings/VRLEQBackgroundView.h"

#include "platform/ui/CATransaction.h"

VRLEQBackgroundView::VRLEQBackgroundView(const CGRect& frame) : UIView(frame)
{
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    setUserInteractionEnabled(false);
    background = EQBackgroundLayer::layer();
    background->setFrame(bounds());
    layer().addSublayer(background);
    background->setNeedsDisplay();
}

VRLEQBackgroundView::~VRLEQBackgroundView()
{
    background->removeFromSuperlayer();
}

void VRLEQBackgroundView::setFrame(const CGRect& frame)
{
    UIView::setFrame(frame);
    followBounds();
}

void VRLEQBackgroundView::setBounds(const CGRect& bounds)
{
    UIView::setBounds(bounds);
    followBounds();
}

void VRLEQBackgroundView::followBounds()
{
    if (!background)
        return;
    const CGRect now = bounds();
    const bool resized = !CGSizeEqualToSize(background->bounds().size, now.size);
    // The layer jumps to the view's new bounds (no implicit animation of its own), and a new size lays the guide
    // lines and slots out again.
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    background->setFrame(now);
    CATransaction::commit();
    if (resized)
        background->setNeedsDisplay();
}
