#pragma once
// The player screen's transport: the band of rewind, play-pause and fast-forward buttons (a tap skips or restarts,
// a long press scans), the position slider that seeks, and the elapsed and remaining times over it, with the
// state they show: whether playback is shown as playing, whether a finger is dragging the position slider, and
// whether a song is loaded (without one the buttons and the slider are dimmed and take no touch).
// It reaches playback through the host's operations only; the screen that owns it places its views.
#include "app/services/VRLPlaybackStates.h"
#include "app/shell/CustomButton.h"
#include "app/shell/VRLSongPositionSlider.h"

#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

#include <functional>
#include <memory>
#include <string>

class VRLSongPlayerTransport
{
public:
    /// A picture by name (the screen's cache of button pictures).
    using ImageSource = std::function<std::shared_ptr<UIImage>(const std::string&)>;
    /// Runs when a drag of the position slider begins (true) and ends (false).
    using DragHandler = std::function<void(bool dragging)>;

    /// `target` is the object the controls' actions are registered for (the owning screen).
    VRLSongPlayerTransport(const void* target, ImageSource image, DragHandler drag);
    ~VRLSongPlayerTransport();
    VRLSongPlayerTransport(const VRLSongPlayerTransport&) = delete;
    VRLSongPlayerTransport& operator=(const VRLSongPlayerTransport&) = delete;

    /// Makes the two time labels and the position slider in `root`, in that order.
    void setupTimeAndPosition(UIView& root, double timeFontSize);
    /// Makes the transport band in `root` and its play, fast-forward and rewind buttons, in that order.
    void setupButtons(UIView& root);

    // Actions.
    void playButtonPushed();
    void fastForwardButtonPushed();
    void rewindButtonPushed();
    void fastForwardButtonLongPressed(UIGestureRecognizer* recognizer);
    void rewindButtonLongPressed(UIGestureRecognizer* recognizer);
    void positionSliderValudChanged(VRLSongPositionSlider* slider);
    void positionSliderTouchedDown();
    void positionSliderTouchedUp();

    /// Whether playback is shown as playing; setting it changes the play button's picture.
    bool isPlayingShown() const { return playing; }
    void setPlayingShown(bool value);
    bool isTrackingPositionSlider() const { return trackingPositionSlider; }
    /// Whether the controls are shown for a loaded song. Without one (none chosen, or none left that loads) there
    /// is nothing they could play, move or seek in: the buttons and the position slider take no touch (the long
    /// presses neither), are dimmed, and the slider stands at its start. Set once the views are made.
    bool isSongLoadedShown() const { return songLoaded; }
    void setSongLoaded(bool loaded);
    /// Shows the pause picture while playing, else the play picture.
    void updatePlayerButtonImage();
    /// The elapsed and remaining times of the current song (while dragging, those at the slider's position) and,
    /// when not dragging, the slider at the played fraction.
    void updateCurrentTimeLabel();

    UIView* transportView() const { return transport.get(); }
    UIButton* playButton() const { return play.get(); }
    CustomButton* ffButton() const { return ff.get(); }
    CustomButton* rewButton() const { return rew.get(); }
    VRLSongPositionSlider* positionSlider() const { return position.get(); }
    UILabel* currentTimeLabel() const { return currentTime.get(); }
    UILabel* totalTimeLabel() const { return totalTime.get(); }
    /// The two time labels, for the screen's blink when the song changes.
    const std::shared_ptr<UILabel>& currentTimeView() const { return currentTime; }
    const std::shared_ptr<UILabel>& totalTimeView() const { return totalTime; }

    /// "m:ss" below an hour, "h:mm:ss" from an hour; negative times read as zero.
    static std::string timeText(double seconds);

private:
    static double retrieveCurrentSongsTotalTime();
    void longPressed(CustomButton& button, UIGestureRecognizer* recognizer, VRLScanMode scanMode);

    const void* target;
    ImageSource image;
    DragHandler drag;
    bool playing = false;
    bool trackingPositionSlider = false;
    bool songLoaded = true;
    std::shared_ptr<UILabel> currentTime, totalTime;
    std::shared_ptr<VRLSongPositionSlider> position;
    std::shared_ptr<UIView> transport;
    std::shared_ptr<UIButton> play;
    std::shared_ptr<CustomButton> ff, rew;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
