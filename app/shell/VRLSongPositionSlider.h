#pragma once
// The song-position slider (value 0..1): like the volume slider a plain control under two layers (a lane and a
// glowing bar with a bright head), but it jumps to the finger on touch down and is never animated.
#include "platform/ui/CALayer.h"
#include "platform/ui/UIControl.h"

#include <memory>

/// The lane of the position slider.
class SongPosSliderBackgroundLayer : public CALayer
{
public:
    CGRect indicatorRect() const { return lane; }
    /// Stores the lane and redraws only when it changed.
    void setIndicatorRect(const CGRect& rect);
    void drawInContext(CGContext& context) override;

private:
    CGRect lane = CGRectNull;
};

/// The bar of the position slider: drawn even at value 0, where only its 2-point head shows.
class SongPosSliderLayer : public CALayer
{
public:
    double value() const { return barValue; }
    void setValue(double value);
    CGRect indicatorRect() const { return lane; }
    /// Stores the lane and recomputes the bar only when it changed.
    void setIndicatorRect(const CGRect& rect);
    CGRect valueRect() const { return bar; }
    void drawInContext(CGContext& context) override;

private:
    void update();

    double barValue = 0;
    CGRect lane = CGRectNull;
    CGRect bar = CGRectNull;
};

class VRLSongPositionSlider : public UIControl
{
public:
    explicit VRLSongPositionSlider(const CGRect& frame = CGRectZero);
    ~VRLSongPositionSlider() override;
    static std::shared_ptr<VRLSongPositionSlider> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<VRLSongPositionSlider>(frame);
    }

    double value() const { return trackingFlag ? trackingFloatValue : floatValue; }
    /// Clamps to the range; an unchanged value does nothing; no control event is sent.
    void setValue(double value);
    double minimumValue() const { return minValue; }
    void setMinimumValue(double v) { minValue = v; }
    double maximumValue() const { return maxValue; }
    void setMaximumValue(double v) { maxValue = v; }
    bool isTracking() const { return trackingFlag; }
    bool isEditable() const { return isEnabled(); }

    /// The lane within the bounds: a 9-point band through the middle, 6 points in from each end.
    CGRect calcLaneRect() const;
    /// The value for a touch point: its place along the lane (inset by 1 point), clamped to the range.
    double calcValue(CGPoint point) const;
    void layoutSubviews() override;

    SongPosSliderBackgroundLayer& backgroundLayer() const { return *layer1; }
    SongPosSliderLayer& valueLayer() const { return *layer2; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    void setupSubLayer();
    void tearDownSubLayer();
    void updateLayer();

    bool trackingFlag = false;
    double trackingFloatValue = 0;
    double floatValue = 0;
    std::shared_ptr<SongPosSliderBackgroundLayer> layer1;
    std::shared_ptr<SongPosSliderLayer> layer2;
    double minValue = 0;
    double maxValue = 1;
};
