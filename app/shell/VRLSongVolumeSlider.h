#pragma once
// The application's volume slider (value 0..1): a plain control drawing nothing itself, over which two layers
// draw a lane and a glowing value bar. The value follows the finger only once the finger moves (a touch down
// alone changes nothing); values set by the program can slide to their new length over 0.2 s.
#include "app/shell/SongSliderBackgroundLayer.h"
#include "app/shell/VRLSongSlider.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UIImage.h"

#include <memory>

/// Draws the volume bar over `valueRect`: a blue glowing fill and, when given, the highlight image over it.
void drawSongVolumeBar(CGContext& context, const CGRect& valueRect, const UIImage* image, const CGRect& bounds);

/// The lane of the volume slider.
class SongVolSliderBackgroundLayer : public SongSliderBackgroundLayer
{
};

/// The value bar of the volume slider. "value" is a property of its own that animations drive: every frame of
/// an animation sets it on a presentation copy, which recomputes its bar and redraws.
class SongVolSliderLayer : public CALayer
{
public:
    SongVolSliderLayer();

    double value() const { return barValue; }
    void setValue(double value);
    CGRect indicatorRect() const { return lane; }
    void setIndicatorRect(const CGRect& rect);
    CGRect valueRect() const { return bar; }
    std::shared_ptr<UIImage> image() const { return highlight; }

    void drawInContext(CGContext& context) override;
    std::optional<Value> valueForKey(const std::string& key) const override;
    bool setValueForKey(const std::string& key, const Value& value) override;
    bool needsDisplayForKey(const std::string& key) const override;
    std::shared_ptr<CALayer> newLayerOfSameClass() const override { return std::make_shared<SongVolSliderLayer>(); }
    void initWithLayer(const CALayer& other) override;

private:
    /// Recomputes the bar from the value and the lane; redraws when it changed.
    void update();

    double barValue = 0;
    std::shared_ptr<UIImage> highlight;
    CGRect lane = CGRectNull;
    CGRect bar = CGRectNull;
};

class VRLSongVolumeSlider : public VRLSongSlider<SongVolSliderBackgroundLayer, SongVolSliderLayer>
{
public:
    explicit VRLSongVolumeSlider(const CGRect& frame = CGRectZero);
    static std::shared_ptr<VRLSongVolumeSlider> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<VRLSongVolumeSlider>(frame);
    }

    /// Clamps to the range; an unchanged value does nothing. Animated changes slide the bar over 0.2 s unless a
    /// touch is tracked (what is shown does not change then). No control event is sent.
    void setValue(double value, bool animated);
    void setValue(double value) { setValue(value, false); }

    void setEnabled(bool value) override;
    /// The lane within the bounds: an 8-point band through the middle, 8 points in from each end.
    CGRect calcLaneRect() const override;

protected:
    /// The value for a touch point: its place along the lane (inset by 1 point), clamped to 0..1.
    double valueForPoint(CGPoint point) const override;

private:
    void updateLayerAlpha();

    bool enabledFlag = false;
};
