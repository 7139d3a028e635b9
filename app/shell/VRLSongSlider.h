#pragma once
// What the player's position and volume sliders share: a plain control drawing nothing itself, with a lane
// layer and a bar layer over its bounds; a committed value and, while a touch is tracked, a tracked one; the
// value follows a moving finger along the lane; lifting or cancelling the touch commits it. Each slider gives
// its lane and how a point along it reads.
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITouch.h"

#include <memory>

template <typename LaneLayer, typename BarLayer> class VRLSongSlider : public UIControl
{
public:
    ~VRLSongSlider() override { tearDownSubLayer(); }

    /// The tracked value while a touch is tracked, else the committed one.
    double value() const { return trackingFlag ? trackingFloatValue : floatValue; }
    double minimumValue() const { return minValue; }
    void setMinimumValue(double v) { minValue = v; }
    double maximumValue() const { return maxValue; }
    void setMaximumValue(double v) { maxValue = v; }
    bool isTracking() const { return trackingFlag; }
    bool isEditable() const { return isEnabled(); }

    /// The lane within the bounds.
    virtual CGRect calcLaneRect() const = 0;

    void layoutSubviews() override
    {
        CATransaction::begin();
        CATransaction::setDisableActions(true);
        layer1->setFrame(bounds());
        layer1->setIndicatorRect(calcLaneRect());
        layer2->setFrame(bounds());
        layer2->setIndicatorRect(calcLaneRect());
        CATransaction::commit();
    }

    LaneLayer& backgroundLayer() const { return *layer1; }
    BarLayer& valueLayer() const { return *layer2; }

    /// Tracks a touch that lands inside the bounds: sends the touch down, nothing else.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override
    {
        if (touches.empty() || !isEditable())
            return;
        trackingFlag = CGRectContainsPoint(bounds(), (*touches.begin())->locationInView(this));
        if (!trackingFlag)
            return;
        trackingFloatValue = floatValue;
        sendActionsForControlEvents(UIControlEventTouchDown, event);
        updateLayer();
    }

    void touchesMoved(const UITouchSet& touches, UIEvent* event) override
    {
        if (touches.empty() || !trackingFlag || !isEditable())
            return;
        trackTo(valueForPoint((*touches.begin())->locationInView(this)), event);
    }

    void touchesEnded(const UITouchSet& touches, UIEvent* event) override
    {
        if (!trackingFlag)
            return;
        floatValue = trackingFloatValue;
        trackingFlag = false;
        if (isEditable()) {
            const bool inside =
                !touches.empty() && CGRectContainsPoint(bounds(), (*touches.begin())->locationInView(this));
            sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
        }
        updateLayer();
    }

    void touchesCancelled(const UITouchSet&, UIEvent* event) override
    {
        if (!trackingFlag)
            return;
        floatValue = trackingFloatValue;
        trackingFlag = false;
        if (isEditable())
            sendActionsForControlEvents(UIControlEventTouchCancel, event);
        updateLayer();
    }

protected:
    explicit VRLSongSlider(const CGRect& frame) : UIControl(frame)
    {
        setBackgroundColor(UIColor::clearColor());
        setOpaque(false);
    }

    /// The value a touch point reads along the lane.
    virtual double valueForPoint(CGPoint point) const = 0;

    /// Makes the two layers over the bounds (the lane under the bar). Called by each slider's constructor, once
    /// its lane is known.
    void setupSubLayer()
    {
        CATransaction::begin();
        CATransaction::setDisableActions(true);
        layer1 = std::make_shared<LaneLayer>();
        layer2 = std::make_shared<BarLayer>();
        for (CALayer* l : {static_cast<CALayer*>(layer1.get()), static_cast<CALayer*>(layer2.get())}) {
            l->setRasterizationScale(UIScreen::mainScreen().scale());
            l->setFrame(bounds());
        }
        layer1->setIndicatorRect(calcLaneRect());
        layer2->setIndicatorRect(calcLaneRect());
        layer().addSublayer(layer1);
        layer().addSublayer(layer2);
        layer1->setNeedsDisplay();
        layer2->setNeedsDisplay();
        CATransaction::commit();
    }

    void tearDownSubLayer()
    {
        if (layer1 != nullptr)
            layer1->removeFromSuperlayer();
        if (layer2 != nullptr)
            layer2->removeFromSuperlayer();
        layer1.reset();
        layer2.reset();
    }

    void updateLayer()
    {
        if (layer2 != nullptr)
            layer2->setValue(value());
    }

    /// Moves the tracked (and committed) value to v; a change sends the value-changed event and shows it.
    void trackTo(double v, UIEvent* event)
    {
        if (v == trackingFloatValue)
            return;
        trackingFloatValue = floatValue = v;
        sendActionsForControlEvents(UIControlEventValueChanged, event);
        updateLayer();
    }

    bool trackingFlag = false;
    double trackingFloatValue = 0;
    double floatValue = 0;
    std::shared_ptr<LaneLayer> layer1;
    std::shared_ptr<BarLayer> layer2;
    double minValue = 0;
    double maxValue = 1;
};
