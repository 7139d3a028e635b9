#pragma once
// The application's volume slider (value 0..1): a plain control drawing nothing itself, over which two layers
// draw a lane and a glowing value bar. The value follows the finger only once the finger moves (a touch down
// alone changes nothing); values set by the program can slide to their new length over 0.2 s.
#include "platform/ui/CALayer.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"

#include <memory>

/// Draws a slider's lane: a dark, faintly shadowed rectangle with a dark outline.
void drawSongSliderLane(CGContext& context, const CGRect& lane);
/// Draws the volume bar over `valueRect`: a blue glowing fill and, when given, the highlight image over it.
void drawSongVolumeBar(CGContext& context, const CGRect& valueRect, const UIImage* image, const CGRect& bounds);

/// The lane of the volume slider.
class SongVolSliderBackgroundLayer : public CALayer
{
public:
    CGRect indicatorRect() const { return lane; }
    /// Stores the lane and redraws only when it changed.
    void setIndicatorRect(const CGRect& rect);
    void drawInContext(CGContext& context) override;

private:
    CGRect lane = CGRectNull;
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

class VRLSongVolumeSlider : public UIControl
{
public:
    explicit VRLSongVolumeSlider(const CGRect& frame = CGRectZero);
    ~VRLSongVolumeSlider() override;
    static std::shared_ptr<VRLSongVolumeSlider> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<VRLSongVolumeSlider>(frame);
    }

    /// The tracked value while a touch is tracked, else the committed one.
    double value() const { return trackingFlag ? trackingFloatValue : floatValue; }
    /// Clamps to the range; an unchanged value does nothing. Animated changes slide the bar over 0.2 s unless a
    /// touch is tracked (what is shown does not change then). No control event is sent.
    void setValue(double value, bool animated);
    void setValue(double value) { setValue(value, false); }
    double minimumValue() const { return minValue; }
    void setMinimumValue(double v) { minValue = v; }
    double maximumValue() const { return maxValue; }
    void setMaximumValue(double v) { maxValue = v; }
    bool isTracking() const { return trackingFlag; }
    bool isEditable() const { return isEnabled(); }

    void setEnabled(bool value) override;
    /// The lane within the bounds: an 8-point band through the middle, 8 points in from each end.
    CGRect calcLaneRect() const;
    void layoutSubviews() override;

    SongVolSliderBackgroundLayer& backgroundLayer() const { return *layer1; }
    SongVolSliderLayer& valueLayer() const { return *layer2; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    void setupSubLayer();
    void tearDownSubLayer();
    void updateLayer();
    void updateLayerAlpha();
    /// The value for a touch point: its place along the lane (inset by 1 point), clamped to 0..1.
    double valueForPoint(CGPoint point) const;

    bool trackingFlag = false;
    bool enabledFlag = false;
    double trackingFloatValue = 0;
    double floatValue = 0;
    std::shared_ptr<SongVolSliderBackgroundLayer> layer1;
    std::shared_ptr<SongVolSliderLayer> layer2;
    double minValue = 0;
    double maxValue = 1;
};
