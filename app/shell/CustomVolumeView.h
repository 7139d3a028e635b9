#pragma once
// The system volume view: a slider over the sound card's own playback volume (SystemVolumeControl). It shows the
// slider only while the device has a mixer; moving it sets the mixer, and changes made by other programs move
// it. Whenever it lays out its inner views it removes their animations, so the slider never slides on its own.
#include "platform/mediaplayer/SystemVolumeControl.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIView.h"

#include <memory>

/// The slider inside the system volume view: a level 0..1 shown as the minimum-track image left of the level
/// and the maximum-track image right of it, with an optional thumb image at the level. The level jumps to the
/// finger on touch down and follows it.
class MPVolumeSlider : public UIControl
{
public:
    explicit MPVolumeSlider(const CGRect& frame = CGRectZero);

    double value() const { return level; }
    /// Clamps to 0..1; no control event.
    void setValue(double value);

    void setMinimumTrackImage(std::shared_ptr<UIImage> image, unsigned state);
    void setMaximumTrackImage(std::shared_ptr<UIImage> image, unsigned state);
    void setThumbImage(std::shared_ptr<UIImage> image, unsigned state);
    std::shared_ptr<UIImage> minimumTrackImage() const { return minTrack; }
    std::shared_ptr<UIImage> maximumTrackImage() const { return maxTrack; }
    std::shared_ptr<UIImage> thumbImage() const { return thumb; }

    void drawRect(const CGRect& rect) override;
    bool beginTracking(UITouch* touch, UIEvent* event) override;
    bool continueTracking(UITouch* touch, UIEvent* event) override;

private:
    /// Moves the level to the touch; sends value changed when it moved.
    void follow(UITouch* touch, UIEvent* event);

    double level = 0;
    std::shared_ptr<UIImage> minTrack, maxTrack, thumb;
};

class CustomVolumeView : public UIView
{
public:
    /// The view over a control; null takes the control of the audio session's current route.
    explicit CustomVolumeView(const CGRect& frame = CGRectZero, std::unique_ptr<SystemVolumeControl> control = nullptr);
    ~CustomVolumeView() override;

    /// Makes the control again for the current route (after a route change).
    void reloadForCurrentRoute();

    /// The slider (always present; hidden while the device has no system volume or the slider is not shown).
    MPVolumeSlider& volumeSlider() const { return *slider; }
    SystemVolumeControl& volumeControl() const { return *control; }

    bool showsVolumeSlider() const { return showsSlider; }
    void setShowsVolumeSlider(bool value);
    /// There is no route picker here; the flag is kept for the code that sets it.
    bool showsRouteButton() const { return showsRoute; }
    void setShowsRouteButton(bool value) { showsRoute = value; }

    void layoutSubviews() override;
    /// Removes every animation of the view's layer and, depth first, of all its subviews.
    static void recursiveRemoveAnimationsOnView(UIView& view);

private:
    void attachControl(std::unique_ptr<SystemVolumeControl> newControl);
    void refreshSlider();

    std::unique_ptr<SystemVolumeControl> control;
    int listenerToken = -1;
    std::shared_ptr<MPVolumeSlider> slider;
    bool showsSlider = true;
    bool showsRoute = true;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
