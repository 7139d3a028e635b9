#pragma once
// The song-position slider (value 0..1): like the volume slider a plain control under two layers (a lane and a
// glowing bar with a bright head), but it jumps to the finger on touch down and is never animated.
#include "app/shell/SongSliderBackgroundLayer.h"
#include "app/shell/VRLSongSlider.h"

#include "platform/ui/CALayer.h"

#include <memory>

/// The lane of the position slider.
class SongPosSliderBackgroundLayer : public SongSliderBackgroundLayer
{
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

class VRLSongPositionSlider : public VRLSongSlider<SongPosSliderBackgroundLayer, SongPosSliderLayer>
{
public:
    explicit VRLSongPositionSlider(const CGRect& frame = CGRectZero);
    static std::shared_ptr<VRLSongPositionSlider> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<VRLSongPositionSlider>(frame);
    }

    /// Clamps to the range; an unchanged value does nothing; no control event is sent.
    void setValue(double value);

    /// The lane within the bounds: a 9-point band through the middle, 6 points in from each end.
    CGRect calcLaneRect() const override;
    /// The value for a touch point: its place along the lane (inset by 1 point), clamped to the range.
    double calcValue(CGPoint point) const;

    /// Tracks a touch that lands inside the bounds and jumps the value to it.
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;

protected:
    double valueForPoint(CGPoint point) const override { return calcValue(point); }
};
