#pragma once
// The vertical slider of one equaliser band: a small round thumb on a vertical travel holding a gain between a
// minimum and a maximum (-12 and +12 dB by default). It draws only its thumb; the slots and guide lines behind it
// belong to the band background. The equaliser screen moves it by code (calcurateFloatValue for a finger
// position, then setValue); with user interaction on it also tracks a touch itself, following the finger's
// height once the flick window has passed.
#include "app/settings/VRLFlickControl.h"

#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"

#include <memory>

class VRLEQVerticalSlider : public VRLFlickControl
{
public:
    /// The thumb's side, in points.
    static constexpr CGFloat thumbSide = 12;
    /// The travel is the bounds inset by this much on every side.
    static constexpr CGFloat travelInset = 3;

    explicit VRLEQVerticalSlider(const CGRect& frame = CGRectZero);
    static std::shared_ptr<VRLEQVerticalSlider> create(const CGRect& frame = CGRectZero)
    {
        return std::make_shared<VRLEQVerticalSlider>(frame);
    }

    bool on() const { return isOn; }
    /// Switches the thumb between its on look (ring and dot) and its pale off look; the value stays.
    void setOn(bool on);
    float minimumValue() const { return minimum; }
    /// Stores the bound and places the thumb again; the value is not clamped to the new range.
    void setMinimumValue(float value);
    float maximumValue() const { return maximum; }
    void setMaximumValue(float value);

    /// The stored value (not the one being tracked).
    float value() const { return currentValue; }
    void setValue(float value) { setValue(value, false); }
    /// Clamps and stores the value and moves the thumb, animated by a spring when asked; the same value again
    /// does nothing. Sends no control event.
    void setValue(float value, bool animated);
    /// The value being tracked while a touch is tracked, else the stored value.
    float retrieveCurrentValue() const;
    float valueTranslation(float value) const;
    /// The value whose thumb centre lies at the point's height (x plays no part); clamped to the range.
    float calcurateFloatValue(CGPoint point) const;

    CGSize thumbSize() const { return {thumbSide, thumbSide}; }
    /// The thumb's frame for a value; the null rectangle when the range is empty.
    CGRect thumbRect(float value) const;
    CGRect thumbRect() const { return thumbRect(retrieveCurrentValue()); }
    void updateThumbFrame();
    void setThumbViewImage();
    /// The thumb picture: on, a light disc with a blue ring and a blue dot; off, the light disc at alpha 0.6.
    static std::shared_ptr<UIImage> createThumbImage(bool on);

    UIImageView& thumbView() const { return *thumb; }
    std::shared_ptr<UIImage> onThumb() const { return onImage; }
    std::shared_ptr<UIImage> offThumb() const { return offImage; }

    /// A touch is being tracked by the slider itself.
    bool isTracking() const { return tracking; }
    /// The slider takes touches only when its range is not empty.
    bool isEditable() const { return maximum > minimum; }
    /// Moves the tracked value (and the thumb) and sends value changed when it changed.
    bool changeValueWhileTracking(float value);

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    CGRect travelRect() const { return CGRectInset(bounds(), travelInset, travelInset); }
    void finishTracking(UITouch* touch, UIEvent* event, bool cancelled);

    bool isOn = true;
    float minimum = -12.0f;
    float maximum = 12.0f;
    float currentValue = 0.0f;
    float trackingFloatValue = 0.0f;
    float initialFloatValue = 0.0f;
    bool tracking = false;
    std::shared_ptr<UIImageView> thumb;
    std::shared_ptr<UIImage> onImage;
    std::shared_ptr<UIImage> offImage;
};
