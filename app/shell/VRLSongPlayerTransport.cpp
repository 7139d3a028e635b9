/*
 * Builds the player screen's transport views and turns taps, holds and drags on them into calls on
 * the host. The setup methods create the views and register their actions, so one must have run
 * before its views can show state. Playback state comes back the other way: the owner calls
 * setPlayingShown, setSongLoaded and updateCurrentTimeLabel, and the last reads the host's
 * position afresh. A flag raised during a drag reverses the flow between slider and labels, so
 * that the finger rather than playback decides what is shown.
 */
#include "app/shell/VRLSongPlayerTransport.h"

#include "app/host/VRLHost.h"
#include "app/services/VRLUsageLogger.h"
#include "engine/foundation/util/FormatHelpers.h"

#include "platform/ui/UIFont.h"

#include <algorithm>

namespace
{

/// The alpha of a control that has nothing to act on (as the share button without a service).
constexpr double kIdleControlAlpha = 0.6;

// Looked up on every use rather than stored. The result can be null, so each caller tests it
// first.
VRLHost* transportHost()
{
    return VRLHost::getInstance();
}

std::shared_ptr<UILabel> timeLabel(double fontSize, NSTextAlignment alignment)
{
    auto label = UILabel::create();
    label->setFont(UIFont::fontWithName("HelveticaNeue-Bold", fontSize));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(alignment);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

} // namespace

// The target is only passed on when actions and recognizers are registered, never dereferenced
// here. The drag handler may be empty, but the image source is called without a test and must be
// callable.
VRLSongPlayerTransport::VRLSongPlayerTransport(const void* actionTarget, ImageSource source, DragHandler onDrag)
    : target(actionTarget), image(std::move(source)), drag(std::move(onDrag))
{
}

// Lowers the flag that the long-press handlers check before they touch this object.
VRLSongPlayerTransport::~VRLSongPlayerTransport()
{
    *alive = false;
}

std::string VRLSongPlayerTransport::timeText(double seconds)
{
    return formatTime(seconds, 1).toStdString();
}

void VRLSongPlayerTransport::setupTimeAndPosition(UIView& root, double timeFontSize)
{
    currentTime = timeLabel(timeFontSize, NSTextAlignmentLeft);
    root.addSubview(currentTime);
    totalTime = timeLabel(timeFontSize, NSTextAlignmentRight);
    root.addSubview(totalTime);

    position = VRLSongPositionSlider::create();
    position->addTarget(
        target, [this](UIControl*, UIEvent*) { positionSliderValudChanged(position.get()); },
        UIControlEventValueChanged);
    position->addTarget(
        target, [this](UIControl*, UIEvent*) { positionSliderTouchedDown(); }, UIControlEventTouchDown);
    // A lift outside the slider or a cancelled touch must end the drag too; otherwise the tracking
    // flag would stay set and the slider would stop following playback.
    position->addTarget(
        target, [this](UIControl*, UIEvent*) { positionSliderTouchedUp(); },
        UIControlEventTouchUpInside | UIControlEventTouchUpOutside | UIControlEventTouchCancel);
    root.addSubview(position);
}

void VRLSongPlayerTransport::setupButtons(UIView& root)
{
    transport = UIView::create();
    transport->setBackgroundColor(UIColor::clearColor());
    root.addSubview(transport);

    play = UIButton::buttonWithType(UIButtonTypeSystem);
    play->setBackgroundColor(UIColor::clearColor());
    play->addTarget(
        target, [this](UIControl*, UIEvent*) { playButtonPushed(); }, UIControlEventTouchUpInside);
    transport->addSubview(play);
    updatePlayerButtonImage();

    // The helper below captures by reference because it runs only inside this method. The handlers
    // it registers live longer, so they hold their own copies of tap, hold and this weak guard.
    std::weak_ptr<bool> guard = alive;
    auto transportButton = [&](const char* off, const char* on, std::function<void()> tap,
                               std::function<void(UIGestureRecognizer*)> hold) {
        auto button = std::make_shared<CustomButton>(CGRectZero, UIButtonTypeCustom);
        button->setBackgroundColor(UIColor::clearColor());
        button->setTintColor(UIColor::clearColor());
        button->setTappableInsets(UIEdgeInsetsMake(-30, -30, -30, -30));
        button->setBackgroundImage(UIImage::imageNamed(off), UIControlStateNormal);
        // A long press selects the button while the finger is still down, which makes selected
        // plus highlighted a state of its own. Without a picture for that combination the button
        // would fall back to its normal one.
        for (unsigned state : {unsigned(UIControlStateHighlighted), unsigned(UIControlStateSelected),
                               unsigned(UIControlStateSelected | UIControlStateHighlighted)})
            button->setBackgroundImage(image(on), state);
        button->addTarget(
            target, [tap](UIControl*, UIEvent*) { tap(); }, UIControlEventTouchUpInside);
        auto press = std::make_shared<UILongPressGestureRecognizer>(target, [guard, hold](UIGestureRecognizer* g) {
            if (auto a = guard.lock(); a && *a)
                hold(g);
        });
        press->setMinimumPressDuration(0.5);
        button->addGestureRecognizer(press);
        transport->addSubview(button);
        return button;
    };
    ff = transportButton(
        "FFButtonOff", "FFButtonOn", [this] { fastForwardButtonPushed(); },
        [this](UIGestureRecognizer* g) { fastForwardButtonLongPressed(g); });
    rew = transportButton(
        "REWButtonOff", "REWButtonOn", [this] { rewindButtonPushed(); },
        [this](UIGestureRecognizer* g) { rewindButtonLongPressed(g); });
}

void VRLSongPlayerTransport::setPlayingShown(bool value)
{
    playing = value;
    updatePlayerButtonImage();
}

void VRLSongPlayerTransport::setSongLoaded(bool loaded)
{
    songLoaded = loaded;
    // A song can go away in mid-drag. Ending the drag here clears the flag and tells the drag
    // handler, as the controls are about to stop taking touches; with no drag under way the call
    // does nothing.
    if (!loaded)
        positionSliderTouchedUp();
    const double alpha = loaded ? 1.0 : kIdleControlAlpha;
    for (UIControl* control : {static_cast<UIControl*>(play.get()), static_cast<UIControl*>(ff.get()),
                               static_cast<UIControl*>(rew.get()), static_cast<UIControl*>(position.get())}) {
        // The slider and the buttons come from separate setup calls, so some may not exist yet.
        if (control == nullptr)
            continue;
        control->setEnabled(loaded);
        control->setAlpha(alpha);
        // The long presses are recognizers of their own, so they are switched along with their
        // control.
        for (const auto& recognizer : control->gestureRecognizers())
            recognizer->setEnabled(loaded);
    }
    if (!loaded && position != nullptr)
        position->setValue(0.0);
}

void VRLSongPlayerTransport::updatePlayerButtonImage()
{
    if (play != nullptr)
        play->setBackgroundImage(image(playing ? "PauseButtonOn" : "PlayButtonOff"), UIControlStateNormal);
}

double VRLSongPlayerTransport::retrieveCurrentSongsTotalTime()
{
    VRLHost* h = transportHost();
    if (h == nullptr || !h->hasCurrentSong())
        return 0;
    return h->currentSongDuration();
}

void VRLSongPlayerTransport::updateCurrentTimeLabel()
{
    // Both labels and the slider are made together, so this one test covers all three.
    if (currentTime == nullptr)
        return;
    const double total = retrieveCurrentSongsTotalTime();
    double current = 0;
    // With a total of 200 seconds and the slider dragged to 0.25, current is 50 and the labels
    // read 0:50 and -2:30. When not dragging, a host position of 50 sets the slider to 0.25
    // instead.
    if (trackingPositionSlider)
        current = position->value() * total;
    else if (VRLHost* h = transportHost())
        current = h->getPlayPosition();
    currentTime->setText(timeText(current));
    totalTime->setText("-" + timeText(total - current));
    // A zero total would mean dividing by zero, so the slider is then left alone. The clamp holds
    // it at its end if the position runs slightly past the duration.
    if (total > 0 && !trackingPositionSlider)
        position->setValue(std::clamp(static_cast<float>(current) / static_cast<float>(total), 0.0f, 1.0f));
}

void VRLSongPlayerTransport::playButtonPushed()
{
    // By the host's status, which the button shows, not by the transport's activity: while a change of output rate
    // holds the transport back, or before the DSD-output player has carried out its queued play, the host plays
    // although its player is not yet active, and a press then pauses.
    if (VRLHost* h = transportHost())
        h->setPlayerStatus(h->getPlayerStatus() == VRLPlayerStatus::Play ? VRLPlayerStatus::Pause
                                                                         : VRLPlayerStatus::Play);
    VRLUsageLogger::sharedInstance()->reportEvent("Player PlayPause");
}

// Skipping is ignored in any audition mode, but the press is still reported.
void VRLSongPlayerTransport::fastForwardButtonPushed()
{
    VRLHost* h = transportHost();
    if (h != nullptr && h->getAuditionMode() == VRLAuditionMode::None)
        h->selectNextSong(true);
    VRLUsageLogger::sharedInstance()->reportEvent("Player FF");
}

void VRLSongPlayerTransport::rewindButtonPushed()
{
    VRLHost* h = transportHost();
    if (h != nullptr && h->getAuditionMode() == VRLAuditionMode::None) {
        // At 3.9 seconds a tap goes to the previous song, or restarts this one if there is none to
        // select; at 4.0 it always restarts.
        if (h->getPlayPosition() < 4.0) {
            if (!h->selectPreviousSong(true))
                h->restartCurrentSong();
        } else {
            h->restartCurrentSong();
        }
    }
    VRLUsageLogger::sharedInstance()->reportEvent("Player REW");
}

// Scanning lasts from the start of the hold until it ends or is cancelled, and the selected look
// is switched with it. Both endings must reset the scan mode, or the host would be left scanning
// after the finger lifts.
void VRLSongPlayerTransport::longPressed(CustomButton& button, UIGestureRecognizer* recognizer, VRLScanMode scanMode)
{
    VRLHost* h = transportHost();
    switch (recognizer->state()) {
    case UIGestureRecognizerStateBegan:
        button.setSelected(true);
        if (h != nullptr)
            h->setScanMode(scanMode);
        break;
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled:
        button.setSelected(false);
        if (h != nullptr)
            h->setScanMode(VRLScanMode::None);
        break;
    default:
        break;
    }
}

void VRLSongPlayerTransport::fastForwardButtonLongPressed(UIGestureRecognizer* recognizer)
{
    longPressed(*ff, recognizer, VRLScanMode::FastForward);
}

void VRLSongPlayerTransport::rewindButtonLongPressed(UIGestureRecognizer* recognizer)
{
    longPressed(*rew, recognizer, VRLScanMode::Rewind);
}

void VRLSongPlayerTransport::positionSliderTouchedDown()
{
    // Set before the handler runs, so the handler already sees the drag as under way.
    trackingPositionSlider = true;
    if (drag)
        drag(true);
}

// Seeks on each value change, not just on release, and passes the slider's fraction without
// turning it into seconds.
void VRLSongPlayerTransport::positionSliderValudChanged(VRLSongPositionSlider* slider)
{
    if (VRLHost* h = transportHost())
        h->setPlayPosition(slider->value());
}

void VRLSongPlayerTransport::positionSliderTouchedUp()
{
    // Reached from the touch events and from setSongLoaded; this test keeps the handler from
    // hearing the end of one drag twice.
    if (!trackingPositionSlider)
        return;
    trackingPositionSlider = false;
    if (drag)
        drag(false);
}
