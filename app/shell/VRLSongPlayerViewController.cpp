/*
 * Runs the full-screen player: it shows the host's current song, output device, times and volume,
 * and turns button presses into host calls. The host owns the playback state; this class keeps
 * copies of what it last showed and redraws when a notification reports a difference. Playback
 * controls and sharing are delegated to two member objects, while pure static functions convert
 * between host values and texts, slider positions or button indices. Views are built once in
 * viewDidLoad and placed at every layout. Observers and the device timer live only between
 * appearing and disappearing.
 */
#include "app/shell/VRLSongPlayerViewController.h"

#include "app/shell/SLComposeViewController.h"
#include "app/shell/VRLBrowserTheme.h"

#include "app/host/VRLHost.h"
#include "app/services/VRLEQManager.h"
#include "app/services/VRLHostNotificationReceiver.h"
#include "app/services/VRLSharePost.h"
#include "app/services/VRLUsageLogger.h"
#include "engine/foundation/util/FormatHelpers.h"
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"
#include "engine/player/audiodevice/iOSAudioDSDIODevice.h"

#include "platform/session/AudioSession.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>

namespace
{

constexpr UIColor grey(int level, double alpha = 1.0)
{
    // Levels are given on the 0 to 255 scale, so 161 becomes a white of about 0.63.
    return UIColor::colorWithWhite(level / 255.0, alpha);
}

constexpr UIColor playerRgb(int r, int g, int b, double alpha = 1.0)
{
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, alpha);
}

VRLHost* host()
{
    return VRLHost::getInstance();
}

/// Fills "%@" placeholders with song texts taken as they stand (a "%@" or "%n" in a title is shown literally).
std::string fill(const char* format, const std::vector<std::string>& arguments)
{
    return VRLSharePost::fillFormat(format, arguments);
}

/// A picture drawn into a new image context of the given size at the screen's scale.
std::shared_ptr<UIImage> drawImage(CGSize size, const std::function<void(CGContext&)>& draw)
{
    // The context is not opaque, so whatever the callback leaves undrawn stays transparent.
    UIGraphicsBeginImageContextWithOptions(size, false, UIScreen::mainScreen().scale());
    if (CGContext* c = UIGraphicsGetCurrentContext())
        draw(*c);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    // The context must be ended even when the drawing was skipped, as it pairs with the begin call
    // above and would otherwise stay on the context stack.
    UIGraphicsEndImageContext();
    return image;
}

/// The back chevron, normal or highlighted (blue with a glow).
std::shared_ptr<UIImage> backChevron(bool highlighted)
{
    return drawImage(CGSizeMake(28, 28), [highlighted](CGContext& c) {
        // The insets are cut to whole points: 9.8 becomes 9 and 4.76 becomes 4. The box is then x
        // 9 to 19 and y 4 to 24, and the stroke runs from (19, 4) through the tip at (9, 14) to
        // (19, 24).
        const CGRect r = CGRectInset(CGRectMake(0, 0, 28, 28), std::trunc(28 * 0.35), std::trunc(28 * 0.17));
        c.setLineWidth(3);
        if (highlighted) {
            c.setStrokeColor(playerRgb(120, 207, 247));
            // A shadow without an offset spreads evenly around the stroke, which makes the glow.
            // It has to be set before the path is stroked.
            c.setShadowWithColor(CGSizeMake(0, 0), 10, playerRgb(120, 207, 247, 0.95));
        } else {
            c.setStrokeColor(grey(161));
        }
        c.beginPath();
        c.moveToPoint(CGRectGetMaxX(r), CGRectGetMinY(r));
        c.addLineToPoint(CGRectGetMinX(r), CGRectGetMidY(r));
        c.addLineToPoint(CGRectGetMaxX(r), CGRectGetMaxY(r));
        c.strokePath();
    });
}

/// The system volume view's track images: the lit part (glow and highlight) or the lane, stretchable.
std::shared_ptr<UIImage> volumeTrackImage(bool lit)
{
    // The lane sits in the middle of a 28 by 24 picture with 9 points free on each side, which
    // leaves room for the glow around the lit part.
    const CGRect lane = CGRectMake(9, 9, 10, 6);
    auto image = drawImage(CGSizeMake(28, 24), [lit, lane](CGContext& c) {
        if (lit) {
            const auto highlight = UIImage::imageNamed("VolumeSliderHighlight");
            drawSongVolumeBar(c, lane, highlight.get(), CGRectMake(0, 0, 28, 24));
        } else {
            drawSongSliderLane(c, lane);
        }
    });
    // The caps match the 9-point margin, so only the 10 by 6 middle is stretched and the glow
    // keeps its shape at any track length.
    return image ? image->resizableImageWithCapInsets(UIEdgeInsetsMake(9, 9, 9, 9), UIImageResizingModeStretch)
                 : nullptr;
}

std::shared_ptr<UILabel> infoLabel(double fontSize)
{
    auto label = UILabel::create(CGRectZero); // placed by the first layout
    label->setFont(UIFont::fontWithName("HelveticaNeue", fontSize));
    label->setTextColor(grey(182));
    label->setTextAlignment(NSTextAlignmentLeft);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

} // namespace

/// The 2.0 s device and volume check on the message thread.
struct VRLSongPlayerViewController::Timer : juce::Timer {
    explicit Timer(std::function<void()> tick) : fired(std::move(tick)) {}
    // The timer stops before the callback member is destroyed, so no tick can reach a dead
    // function.
    ~Timer() override { stopTimer(); }
    void timerCallback() override { fired(); }
    std::function<void()> fired;
};

// Creation and life cycle.

VRLSongPlayerViewController::VRLSongPlayerViewController(const VRLSongIdentifier& song)
    : info(song), transportPart(
                      this, [this](const std::string& name) { return image(name); },
                      [this](bool dragging) {
                          // Repeat the current song while the finger drags, so the song's end cannot move
                          // playback to another song.
                          setShuffleAndRepeatParams(dragging ? 2 : repeatIndex, shuffleIndex);
                      }),
      sharing(*this, *this, *this, info)
{
    // The flag is read before any view exists; updateArtworkCover hands it to the page once
    // setupCurrentSongInfo has built the views.
    loadCoverHiddenFlag();
    if (VRLHost* h = host()) {
        transportPart.setPlayingShown(h->getPlayerStatus() == VRLPlayerStatus::Play);
        // The button indices are worked back from the host's mode, so the screen opens with the
        // repeat and shuffle settings already in force instead of resetting them.
        const auto [r, s] = indicesFor(h->getPlayerMode(), h->isRepeat());
        repeatIndex = r;
        shuffleIndex = s;
    }
}

VRLSongPlayerViewController::~VRLSongPlayerViewController()
{
    *alive = false;
    // Lowering the alive flag comes first: blocks already queued on the main thread check it and
    // then leave this object alone. Observers go next, so that no handler runs while the artwork
    // page is being taken down.
    cancelPreviousPerformRequests();
    tearDownTimer();
    observers.clear();
    teadDownArtworkVc();
}

void VRLSongPlayerViewController::viewDidLoad()
{
    VRLRemoteControlReceiveViewController::viewDidLoad();
    if (VRLHost* h = host()) {
        // Opening the screen for the song that is already current must not start it again. A
        // different song is handed to the host before the views are built.
        if (!sameSong(h->getCurrentSongIdentifier(), info.songInfo()))
            h->playSong(info.songInfo(), true);
    }
    setupOutlets();
}

void VRLSongPlayerViewController::viewWillAppear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewWillAppear(animated);
    if (UINavigationController* nav = navigationController())
        nav->setNavigationBarHidden(true, animated);
    // Observers are absent while the screen is away, so the song and the playing state are read
    // afresh right after they are registered. A change made in the meantime is picked up here.
    addObserver();
    if (VRLHost* h = host()) {
        info = h->currentSongInfo();
        transportPart.setPlayingShown(h->getPlayerStatus() == VRLPlayerStatus::Play);
    }
    // This must be set before updateMotion, because isInMotion counts a screen that is not shown
    // as still.
    onScreen = true;
    // The lines are held or let go before they take their texts, so a screen at rest starts no loop.
    updateMotion();
    if (artworkPage != nullptr)
        artworkPage->setPlaying(transportPart.isPlayingShown(), false);
    transportPart.updatePlayerButtonImage();
    updateSongLoaded();
    updateFormatLabelAnimated(false);
    // Nothing blinks on appearing, but the last argument makes both lines check their scrolling
    // even if their texts are unchanged.
    updateCurrentTrackDisplayAnimated(false, true);
    updateCurrentTimeLabel();
    updateEQButton();
    updateShareButton();
    updateAppVolumeSlider(false);
    checkVolumeSlider();
    // When a song is playing, updateMotion has already started a timer, and this replaces it. The
    // call is still needed for a paused song, because setupTimer also fills in the device line.
    setupTimer();
}

void VRLSongPlayerViewController::viewDidAppear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewDidAppear(animated);
    // Automatic start belongs to the first appearance only. Coming back from the equaliser or
    // settings screen must not resume a song the user has paused.
    if (!firstAppear)
        return;
    firstAppear = false;
    VRLHost* h = host();
    if (autoStart && h != nullptr && h->getPlayerStatus() != VRLPlayerStatus::Play)
        h->setPlayerStatus(VRLPlayerStatus::Play);
}

void VRLSongPlayerViewController::viewDidDisappear(bool animated)
{
    VRLRemoteControlReceiveViewController::viewDidDisappear(animated);
    // A finger still on the position slider is treated as lifted, since the touch-up may not
    // arrive after the screen has gone.
    positionSliderTouchedUp();
    // Cleared before updateMotion for the same reason it is set before it on appearing: the
    // scrolling lines are held and the timer dropped only if the screen counts as gone.
    onScreen = false;
    updateMotion();
    tearDownTimer();
    removeObserver();
    // An open share picker is closed with the screen that it belongs to.
    sharing.dismissPicker({});
}

// Observers and the timer.

void VRLSongPlayerViewController::addObserver()
{
    // Starting from an empty list keeps each handler registered once, even if the screen is told
    // to appear twice without disappearing in between. Otherwise one notification would run its
    // handler twice.
    removeObserver();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The handlers capture a bare this, so they travel with a weak reference to the alive flag. It
    // is either expired or false once the controller is destroyed.
    std::weak_ptr<bool> guard = alive;
    // Handlers touch views, so a notification posted on another thread is handled on the main queue.
    auto on = [&](const char* name, std::function<void()> handler) {
        observers.push_back(platform::observeOnMainThread(center, name, guard, std::move(handler)));
    };
    on(VRLHost::playerStatusChangedNotification, [this] { playerStatusChanged(); });
    on(VRLHost::curPlayTrackChangedNotification, [this] { currentSongChanged(); });
    on(VRLHost::curTimeChangedNotification, [this] { currentTimeChanged(); });
    on(VRLEQManager::eqSettingsChangedNotification, [this] { eqSettingsChanged(); });
    on(VRLHost::eqBypassStatusChangedNotification, [this] { eqBypassStatusChanged(); });
    on(VRLHost::masterVolumeChangedNotification, [this] { masterVolumeChanged(); });
    on(VRLHost::volumeBypassStatusChangedNotification, [this] { volumeStatusChanged(); });
    on(UIApplication::willEnterForegroundNotification, [this, guard] {
        updateMotion();
        // The title update waits for a later turn of the main queue, and the controller may be
        // destroyed before that turn comes. This is why the inner block checks the guard itself.
        dispatch::mainQueue().async([this, guard] {
            if (auto g = guard.lock(); g && *g)
                updateCurrentTrackDisplayAnimated(true, false);
        });
    });
    // A minimised window shows nothing: what moves stops until it comes back.
    on(UIApplication::didEnterBackgroundNotification, [this] { updateMotion(); });
    on(VRLHostNotificationReceiver::outputDeviceChangedNotification, [this] { outputDeviceChanged(); });
    // The device opened anew (a song of another rate while paused): the device line is told at once, since the
    // 2 s check runs only while playing.
    on(VRLHost::outputFormatChangedNotification, [this] { outputDeviceChanged(); });
}

void VRLSongPlayerViewController::removeObserver()
{
    observers.clear();
}

void VRLSongPlayerViewController::setupTimer()
{
    // Any earlier timer is dropped first, so there is never more than one, and a screen at rest
    // ends up with none.
    tearDownTimer();
    if (isInMotion()) {
        timer = std::make_unique<Timer>([this] {
            updateDeviceDisplay();
            checkVolumeSlider();
        });
        // The interval is in milliseconds, so the device and the volume controls are checked every
        // 2 seconds.
        timer->startTimer(2000);
    }
    // This runs with or without a timer, so the device line is also right for a paused song.
    updateDeviceDisplay();
}

bool VRLSongPlayerViewController::isInMotion() const
{
    // Movement needs all three conditions: the screen is shown, a song is shown as playing, and
    // the application is not in the background. Whoever changes one of them has to call
    // updateMotion afterwards, because nothing watches these values.
    return onScreen && transportPart.isPlayingShown() &&
           UIApplication::sharedApplication().applicationState() != UIApplication::State::background;
}

bool VRLSongPlayerViewController::isDeviceCheckTimerRunning() const
{
    return timer != nullptr && timer->isTimerRunning();
}

void VRLSongPlayerViewController::updateMotion()
{
    // Safe to repeat: a running timer is kept and not restarted, so its 2-second rhythm is not
    // disturbed. The labels may still be null when this is called before the views are set up.
    const bool moving = isInMotion();
    for (VRLAutoScrollLabel* label : {titleLabel.get(), albumLabel.get()})
        if (label != nullptr)
            label->setHeldStill(!moving);
    if (moving && timer == nullptr)
        setupTimer();
    else if (!moving)
        tearDownTimer();
}

void VRLSongPlayerViewController::outputDeviceChanged()
{
    // The order matters: updateDeviceDisplay may reload the system volume view for a new card, and
    // checkVolumeSlider then reads from that view whether its slider can be used.
    updateDeviceDisplay();
    checkVolumeSlider();
}

void VRLSongPlayerViewController::tearDownTimer()
{
    timer.reset();
}

// Notification handlers.

void VRLSongPlayerViewController::playerStatusChanged()
{
    VRLHost* h = host();
    // Every status other than Play is shown as paused, and so is a missing host.
    const bool p = h != nullptr && h->getPlayerStatus() == VRLPlayerStatus::Play;
    // Repeated notifications with the same outcome stop here, so the artwork page does not run its
    // animated change again.
    if (p == transportPart.isPlayingShown())
        return;
    transportPart.setPlayingShown(p);
    if (artworkPage != nullptr)
        artworkPage->setPlaying(p, true);
    // This has to follow setPlayingShown, since isInMotion reads the state from the transport
    // part.
    updateMotion();
}

void VRLSongPlayerViewController::currentSongChanged()
{
    if (VRLHost* h = host()) {
        const VRLSongIdentifier current = h->getCurrentSongIdentifier();
        // The notification can also come for the song already shown. The texts then stay as they
        // are and do not blink, while the format line and the loaded state below are refreshed in
        // either case.
        if (!sameSong(current, info.songInfo())) {
            info = h->currentSongInfo();
            updateCurrentTrackDisplayAnimated(true, false);
        }
    }
    updateFormatLabelAnimated(true);
    updateSongLoaded();
}

void VRLSongPlayerViewController::updateSongLoaded()
{
    VRLHost* h = host();
    const bool loaded = h != nullptr && h->hasCurrentSong();
    if (loaded == transportPart.isSongLoadedShown())
        return;
    transportPart.setSongLoaded(loaded);
    // No song left: the times read from the start of nothing at once, not at the host's next tick.
    updateCurrentTimeLabel();
}

void VRLSongPlayerViewController::currentTimeChanged()
{
    std::weak_ptr<bool> guard = alive;
    // The label is updated in a later turn of the main queue, so the controller can be gone by
    // then and the alive flag is checked first.
    dispatch::mainQueue().async([this, guard] {
        if (auto g = guard.lock(); g && *g)
            updateCurrentTimeLabel();
    });
}

void VRLSongPlayerViewController::masterVolumeChanged()
{
    // First it is decided which slider is shown and enabled, then the app slider moves to the new
    // level.
    checkVolumeSlider();
    updateAppVolumeSlider(true);
}

// Display updates.

void VRLSongPlayerViewController::updateFormatLabelAnimated(bool)
{
    if (formatLabel == nullptr)
        return;
    VRLHost* h = host();
    if (h == nullptr || !h->hasCurrentSong()) {
        // Without a song the three fields are blank and only the slashes remain.
        formatLabel->setText(fill("%@ / %@ / %@", {"", "", ""}));
        return;
    }
    // The details are read from the host rather than from the stored info, so the line follows the
    // current song even when currentSongChanged has left info untouched.
    const VRLSongInfo current = h->currentSongInfo();
    formatLabel->setText(formatLineText(current.format(), static_cast<double>(current.sampleRate()),
                                        current.isLossless(), current.bitDepth(), current.bitRate()));
}

void VRLSongPlayerViewController::updateCurrentTrackDisplayAnimated(bool animated, bool inViewWillAppear)
{
    // Both text lines are created together in setupCurrentSongInfo, so this check covers the album
    // line as well.
    if (titleLabel == nullptr)
        return;
    if (animated)
        blinkTimelabel();
    const std::string title = info.title();
    // An unchanged text is not set again, which would disturb a line that is already scrolling.
    if (title != titleLabel->text()) {
        titleLabel->setText(title);
        titleLabel->scrollLabelIfNeeded();
    }
    // The blink does not depend on the text having changed, so two songs with the same title still
    // show that the track moved on.
    if (animated)
        blinkView(*titleLabel, 0.6);
    const std::string album = fill("%@ - %@", {info.validatedArtist(), info.validatedAlbumTitle()});
    if (album != albumLabel->text()) {
        albumLabel->setText(album);
        albumLabel->scrollLabelIfNeeded();
    }
    if (animated)
        blinkView(*albumLabel, 0.6);
    if (inViewWillAppear) {
        titleLabel->scrollLabelIfNeeded();
        albumLabel->scrollLabelIfNeeded();
    }
}

void VRLSongPlayerViewController::updateCurrentTimeLabel()
{
    transportPart.updateCurrentTimeLabel();
}

std::string VRLSongPlayerViewController::retrieveCurrentDeviceName() const
{
    const auto route = session::AudioSession::sharedInstance().currentRoute();
    if (route.outputs.empty())
        return {};
    return shortenedPortName(route.outputs.front().portName);
}

void VRLSongPlayerViewController::updateDeviceDisplay()
{
    const auto route = session::AudioSession::sharedInstance().currentRoute();
    // An empty optional means that the route has no output, and deviceLineText shows it as "---".
    std::optional<std::string> name;
    if (!route.outputs.empty())
        name = shortenedPortName(route.outputs.front().portName);
    // Without an output name the line counts as changed every time, so it is always rewritten in
    // that case.
    bool changed = !name.has_value() || name != deviceName;
    // The mixer is reloaded only when a known device is replaced or disappears. On the first check
    // no name is stored yet, so nothing is reloaded.
    if (name != deviceName && deviceVolume != nullptr && deviceName.has_value())
        deviceVolume->reloadForCurrentRoute(); // another card: its own mixer
    deviceName = name;

    // These values stand when no device is open: a rate of 0 is shown as "---" and 16 bits as PCM.
    double rate = 0;
    int bits = 16;
    if (VRLAudioDeviceManager* manager = VRLAudioDeviceManager::getInstance()) {
        if (juce::iOSAudioDSDIODevice* device = manager->getCurrentDevice()) {
            rate = device->getCurrentSampleRate();
            bits = device->getCurrentBitDepth();
        }
    }
    if (rate != deviceFs) {
        deviceFs = rate;
        changed = true;
    }
    // A new bit depth alone is enough to rewrite the line. With the same depth, the line is
    // rewritten only if the name or rate check above has reported a change.
    if (bits != deviceBitDepth)
        deviceBitDepth = bits;
    else if (!changed)
        return;
    if (deviceLabel != nullptr)
        deviceLabel->setText(deviceLineText(deviceBitDepth, deviceFs, deviceName));
}

bool VRLSongPlayerViewController::isSystemVolumeVisible() const
{
    if (deviceVolume == nullptr)
        return false;
    // The system slider counts as usable only when it is both enabled and not hidden. This decides
    // in checkVolumeSlider whether the system volume is offered.
    const MPVolumeSlider& slider = deviceVolume->volumeSlider();
    return slider.isEnabled() && !slider.isHidden();
}

void VRLSongPlayerViewController::checkVolumeSlider()
{
    VRLHost* h = host();
    bool deviceEnabled = false, deviceHidden = true, appEnabled = false;
    // There are three outcomes. With master volume on, the app slider is used and the system
    // slider hidden. With master volume on and DSD output, neither is shown. With master volume
    // off, the system slider is placed and is enabled only if isSystemVolumeVisible says so.
    if (h != nullptr && h->isMasterVolumeEnabled()) {
        appEnabled = !h->isDsdOutput();
    } else {
        deviceEnabled = isSystemVolumeVisible();
        deviceHidden = false;
    }
    const bool appHidden = !appEnabled;
    // The timer calls this every 2 seconds, so an unchanged result must not cause a new layout.
    if (deviceEnabled == deviceVolumeEnabled && deviceHidden == deviceVolumeHidden && appEnabled == appVolumeEnabled &&
        appHidden == appVolumeHidden)
        return;
    deviceVolumeEnabled = deviceEnabled;
    deviceVolumeHidden = deviceHidden;
    appVolumeEnabled = appEnabled;
    appVolumeHidden = appHidden;
    layoutVolumeSlider();
}

void VRLSongPlayerViewController::updateAppVolumeSlider(bool animated)
{
    if (appVolume == nullptr)
        return;
    VRLHost* h = host();
    // Without a host the level is taken as 0 dB, which is the right end of the slider.
    appVolume->setValue(sliderValueForVolume(h != nullptr ? h->getMasterVolume() : 0.0f), animated);
}

void VRLSongPlayerViewController::updateEQButton()
{
    if (eq != nullptr)
        eq->setSelected(VRLEQManager::sharedInstance()->eqSwitch());
}

void VRLSongPlayerViewController::updateShareButton()
{
    sharing.updateShareButton();
}

void VRLSongPlayerViewController::updateRepeatButtonState()
{
    static const char* const images[] = {"RepeatOff", "RepeatAll", "RepeatSingle"};
    // The index picks a picture from the table, so anything outside 0 to 2 is refused before the
    // lookup.
    if (repeat == nullptr || repeatIndex < 0 || repeatIndex > 2)
        return;
    repeat->setImage(image(images[repeatIndex]), UIControlStateNormal);
    repeat->setSelected(repeatIndex != 0);
}

void VRLSongPlayerViewController::updateShuffleButtonState()
{
    if (shuffle == nullptr || shuffleIndex < 0 || shuffleIndex > 1)
        return;
    shuffle->setImage(image(shuffleIndex == 1 ? "ShuffleButtonOn" : "ShuffleButtonOff"), UIControlStateNormal);
    shuffle->setSelected(shuffleIndex == 1);
}

void VRLSongPlayerViewController::blink(const std::weak_ptr<UIView>& view, const Blink& blink)
{
    // A blink has two stages: a fade to the given alpha, then a fade back to 1 started by the
    // first stage's completion. The closures hold the view weakly, so an animation does not keep a
    // label alive after its screen has gone.
    std::weak_ptr<UIView> weak = view;
    const double alpha = blink.alpha;
    UIView::animateWithDuration(
        blink.outDuration, 0, blink.outOptions,
        [weak, alpha] {
            if (auto v = weak.lock())
                v->setAlpha(alpha);
        },
        [weak, blink](bool finished) {
            // A fade out that did not finish starts no fade back.
            if (!finished)
                return;
            UIView::animateWithDuration(
                blink.backDuration, blink.backDelay, blink.backOptions,
                [weak] {
                    if (auto v = weak.lock())
                        v->setAlpha(1.0);
                },
                [weak](bool done) {
                    if (auto v = weak.lock(); v && done)
                        v->setAlpha(1.0);
                });
        });
}

void VRLSongPlayerViewController::blinkView(UIView& view, double alpha)
{
    // The whole blink lasts 0.3 + 0.25 = 0.55 seconds.
    blink(view.shared_from_this(),
          {0.3, alpha, UIViewAnimationOptionCurveEaseOut, 0.25, 0, UIViewAnimationOptionCurveEaseIn});
}

void VRLSongPlayerViewController::blinkTimelabel()
{
    // An alpha of 0 hides both times completely for a moment, and the cycle takes 0.1 + 0.2 + 0.2
    // = 0.5 seconds.
    for (const auto& label : {transportPart.currentTimeView(), transportPart.totalTimeView()})
        blink(label, {0.1, 0, UIViewAnimationOptionCurveEaseOut, 0.2, 0.2, UIViewAnimationOptionCurveEaseInOut});
}

// Transport.

void VRLSongPlayerViewController::playButtonPushed()
{
    // The transport part holds the playing state and the slider tracking, so this method and the
    // ones after it, down to positionSliderTouchedUp, only pass the event on.
    transportPart.playButtonPushed();
}

void VRLSongPlayerViewController::fastForwardButtonPushed()
{
    transportPart.fastForwardButtonPushed();
}

void VRLSongPlayerViewController::rewindButtonPushed()
{
    transportPart.rewindButtonPushed();
}

void VRLSongPlayerViewController::fastForwardButtonLongPressed(UIGestureRecognizer* recognizer)
{
    transportPart.fastForwardButtonLongPressed(recognizer);
}

void VRLSongPlayerViewController::rewindButtonLongPressed(UIGestureRecognizer* recognizer)
{
    transportPart.rewindButtonLongPressed(recognizer);
}

void VRLSongPlayerViewController::positionSliderTouchedDown()
{
    transportPart.positionSliderTouchedDown();
}

void VRLSongPlayerViewController::positionSliderValudChanged(VRLSongPositionSlider* slider)
{
    transportPart.positionSliderValudChanged(slider);
}

void VRLSongPlayerViewController::positionSliderTouchedUp()
{
    transportPart.positionSliderTouchedUp();
}

void VRLSongPlayerViewController::appVolumeSliderValueChanged(VRLSongVolumeSlider* slider)
{
    // The slider position is turned into decibels first, so the middle of the slider sends -15 dB.
    if (VRLHost* h = host())
        h->setMasterVolume(volumeForSliderValue(slider->value()));
}

void VRLSongPlayerViewController::repeatButtonPushed()
{
    // During a drag the host is temporarily set to repeat one song. A press now would overwrite
    // that setting and let the song's end move on to another song, so it is ignored.
    if (transportPart.isTrackingPositionSlider())
        return;
    // The button steps through off, all and single and then returns to off: 0, 1, 2, 0.
    repeatIndex = (repeatIndex + 1) % 3;
    setShuffleAndRepeatParams(repeatIndex, shuffleIndex);
    VRLUsageLogger::sharedInstance()->reportEvent("Player Repeat");
}

void VRLSongPlayerViewController::shuffleButtonPushed()
{
    if (transportPart.isTrackingPositionSlider())
        return;
    shuffleIndex = shuffleIndex == 0 ? 1 : 0;
    setShuffleAndRepeatParams(repeatIndex, shuffleIndex);
    VRLUsageLogger::sharedInstance()->reportEvent("Player Shuffle");
}

void VRLSongPlayerViewController::setShuffleAndRepeatParams(int r, int s)
{
    // The arguments are not stored. A drag can therefore pass 2 for repeat while repeatIndex keeps
    // the user's choice, and the call at the end of the drag restores it. The buttons are drawn
    // from the fields, so their pictures do not change during a drag.
    const auto [mode, flag] = playerModeFor(r, s);
    if (VRLHost* h = host()) {
        h->setRepeat(flag);
        h->setPlayerMode(mode);
    }
    updateRepeatButtonState();
    updateShuffleButtonState();
}

// Texts and mappings.

std::string VRLSongPlayerViewController::createTimeFotmatString(double seconds)
{
    return VRLSongPlayerTransport::timeText(seconds);
}

std::string VRLSongPlayerViewController::formatLineText(const std::string& format, double sampleRate, bool lossless,
                                                        uint64_t bitDepth, uint64_t bitRate)
{
    const std::string rate = formatSampleRate(sampleRate, true).toStdString();
    // Lossless songs show their bit depth, others their bit rate rounded to the nearest thousand:
    // 127600 gives 128100 / 1000, shown as "128 kbps".
    const std::string third =
        lossless ? std::to_string(bitDepth) + " bit" : std::to_string((bitRate + 500) / 1000) + " kbps";
    return fill("%@ / %@ / %@", {format, rate, third});
}

std::string VRLSongPlayerViewController::deviceLineText(int bitDepth, double sampleRate,
                                                        const std::optional<std::string>& portName)
{
    // A depth of one bit marks a DSD stream; every other depth is shown as PCM.
    const std::string kind = bitDepth == 1 ? "DSD" : "PCM";
    const std::string rate = sampleRate > 0 ? formatSampleRate(sampleRate, true).toStdString() : "---";
    return fill("%@ / %@ / %@", {kind, rate, portName.has_value() ? *portName : "---"});
}

std::string VRLSongPlayerViewController::shortenedPortName(const std::string& name)
{
    // The length is counted in characters and not in UTF-8 bytes, so a name in a non-Latin script
    // is not cut too early or in the middle of a character.
    const juce::String text = juce::String::fromUTF8(name.c_str(), static_cast<int>(name.size()));
    // Up to 16 characters pass unchanged. "Built-in Speakers" has 17 and becomes "Built-in
    // Speaker...".
    if (text.length() < 17)
        return name;
    return text.substring(0, 16).toStdString() + "...";
}

std::pair<VRLPlayerMode, bool> VRLSongPlayerViewController::playerModeFor(int r, int s)
{
    // The first index is repeat (0 off, 1 all, 2 single) and the second is shuffle (0 or 1). The
    // flag is true whenever repeat is not off, and repeat single selects the one-song mode that
    // matches the shuffle state. For example, repeat 2 with shuffle 1 gives OneShuffledSong and
    // true.
    if (s == 0 && r == 0)
        return {VRLPlayerMode::ListOrder, false};
    if (s == 0 && r == 1)
        return {VRLPlayerMode::ListOrder, true};
    if (s == 0 && r == 2)
        return {VRLPlayerMode::OneSong, true};
    if (s == 1 && r == 0)
        return {VRLPlayerMode::Shuffle, false};
    if (s == 1 && r == 1)
        return {VRLPlayerMode::Shuffle, true};
    if (s == 1 && r == 2)
        return {VRLPlayerMode::OneShuffledSong, true};
    // Reached only with an index out of range, which falls back to plain list order without
    // repeat.
    return {VRLPlayerMode::ListOrder, false};
}

std::pair<int, int> VRLSongPlayerViewController::indicesFor(VRLPlayerMode mode, bool flag)
{
    const int m = static_cast<int>(mode);
    int r = 0;
    // This is the way back from playerModeFor. The table is indexed by the mode's numeric value,
    // so it must be kept in step with the order of the enum. A false flag or a value outside 0 to
    // 3 leaves repeat off.
    if (flag && m >= 0 && m <= 3) {
        static const int repeatOf[] = {2, 1, 1, 2};
        r = repeatOf[m];
    }
    const int s = (mode == VRLPlayerMode::Shuffle || mode == VRLPlayerMode::OneShuffledSong) ? 1 : 0;
    return {r, s};
}

double VRLSongPlayerViewController::sliderValueForVolume(float dB)
{
    // The slider covers -30 dB to 0 dB in a straight line: -15 dB gives 0.5. Quieter levels such
    // as -40 dB give a negative value and are held at 0, and levels above 0 dB are held at 1.
    const float v = (dB + 30.0f) * (1.0f / 30.0f);
    return std::clamp(v, 0.0f, 1.0f);
}

float VRLSongPlayerViewController::volumeForSliderValue(double value)
{
    // The reverse of sliderValueForVolume, except at the left end: 0.01 gives -29.7 dB, but 0
    // jumps to -200 dB instead of stopping at -30.
    return value > 0 ? static_cast<float>(30.0 * value - 30.0) : -200.0f;
}

bool VRLSongPlayerViewController::sameSong(const VRLSongIdentifier& a, const VRLSongIdentifier& b)
{
    // The list a song is played from is part of the comparison. The same song opened from another
    // playlist, or at another place in its order, counts as a different one, so viewDidLoad hands
    // it to the host anew.
    return a.isiPodLibrary == b.isiPodLibrary && a.songID == b.songID &&
           a.playlistInfo.songListType == b.playlistInfo.songListType &&
           a.playlistInfo.playlistPlayOrder == b.playlistInfo.playlistPlayOrder &&
           a.playlistInfo.playlistID == b.playlistInfo.playlistID;
}

// Views.

std::shared_ptr<UIImage> VRLSongPlayerViewController::image(const std::string& name)
{
    // Buttons change their pictures with every state change; each picture is read from its file once.
    auto found = images.find(name);
    if (found == images.end())
        found = images.emplace(name, UIImage::imageNamed(name)).first;
    return found->second;
}

std::shared_ptr<UIImage> VRLSongPlayerViewController::retrieveBackgroundImage() const
{
    // Loaded at first use and then shared by the background layer and the artwork cover.
    if (backgroundImage == nullptr)
        backgroundImage = UIImage::imageNamed("PlayerBackground");
    return backgroundImage;
}

void VRLSongPlayerViewController::setupOutlets()
{
    UIView& root = *view();
    root.setBackgroundColor(UIColor::blackColor());
    setEdgesForExtendedLayout(UIRectEdgeNone);
    backgroundLayer = CALayer::layer();
    backgroundLayer->setFrame(root.bounds());
    backgroundLayer->setRasterizationScale(UIScreen::mainScreen().scale());
    backgroundLayer->setContents(retrieveBackgroundImage());
    // The background goes in before all the other views, which keeps it underneath them. The setup
    // calls below also decide what lies on top, since a later subview covers an earlier one.
    root.layer().addSublayer(backgroundLayer);
    setupCurrentSongInfo();
    setupFooter();
    setupTransport();
    setupBackButton();
    setupShareButton();
}

void VRLSongPlayerViewController::setupCurrentSongInfo()
{
    UIView& root = *view();
    const VRLSongPlayerLayout L(root.bounds());
    const double W = root.bounds().size.width;

    // The size is a placeholder; viewWillLayoutSubviews sets the real frame.
    artworkBase = UIView::create(CGRectMake(0, 0, 10, 10));
    artworkBase->setBackgroundColor(UIColor::clearColor());
    // Clipping keeps the page and the cover inside the artwork frame.
    artworkBase->setClipsToBounds(true);
    root.addSubview(artworkBase);
    // The artwork page, a child screen whose view fills the frame and resizes with it.
    artworkPage = VRLFullscreenArtworkViewController::create();
    artworkPage->setDelegate(this);
    // A child screen is added in a fixed order: first the parent link, then its view, and
    // didMoveToParentViewController last.
    addChildViewController(artworkPage);
    auto pageView = artworkPage->view();
    pageView->setFrame(artworkBase->bounds());
    pageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    artworkBase->addSubview(pageView);
    artworkPage->didMoveToParentViewController(this);

    artworkCover.attach(*artworkBase);

    // The line waits far outside the screen until the first layout places it, so it does not flash
    // up in a wrong position.
    titleLabel = VRLAutoScrollLabel::create(CGRectMake(-1000, -1000, 1, 1));
    titleLabel->setHeldStill(!isInMotion()); // the lines scroll only while the screen is in motion
    titleLabel->setFont(UIFont::fontWithName("HelveticaNeue-Thin", L.songTitleFontSize()));
    titleLabel->setTextColor(playerRgb(86, 212, 253));
    titleLabel->setTextAlignment(NSTextAlignmentLeft);
    // Gap and speed follow the screen width at creation: a width of 400 gives a gap of 100 and a
    // speed of 50. The album line below uses half of both, so the two lines move at different
    // paces.
    titleLabel->setLabelSpacing(static_cast<VRLAutoScrollLabel::NSInteger>(std::trunc(W * 0.25)));
    titleLabel->setScrollSpeed(static_cast<float>(std::trunc(W * 0.125)));
    titleLabel->setFadeLength(4);
    titleLabel->setPauseInterval(2.5);
    titleLabel->observeApplicationNotifications();
    root.addSubview(titleLabel);

    albumLabel = VRLAutoScrollLabel::create(CGRectMake(-1000, -1000, 1, 1));
    albumLabel->setHeldStill(!isInMotion());
    albumLabel->setFont(UIFont::fontWithName("HelveticaNeue", L.artistFontSize()));
    albumLabel->setTextColor(grey(234));
    albumLabel->setTextAlignment(NSTextAlignmentLeft);
    albumLabel->setLabelSpacing(static_cast<VRLAutoScrollLabel::NSInteger>(std::trunc(W * 0.125)));
    albumLabel->setScrollSpeed(static_cast<float>(std::trunc(W * 0.0625)));
    albumLabel->setFadeLength(4);
    albumLabel->setPauseInterval(1.5);
    albumLabel->observeApplicationNotifications();
    root.addSubview(albumLabel);

    formatIcon = UIImageView::createWithImage(UIImage::imageNamed("File_Info_Icon"));
    formatIcon->setBackgroundColor(UIColor::clearColor());
    root.addSubview(formatIcon);
    formatLabel = infoLabel(L.formatFontSize());
    root.addSubview(formatLabel);
    deviceIcon = UIImageView::createWithImage(UIImage::imageNamed("Device_Info_Icon"));
    deviceIcon->setBackgroundColor(UIColor::clearColor());
    root.addSubview(deviceIcon);
    deviceLabel = infoLabel(L.formatFontSize());
    root.addSubview(deviceLabel);

    // Both the cover and the page exist now, so the saved hidden flag can be applied to them.
    updateArtworkCover();
}

void VRLSongPlayerViewController::setupFooter()
{
    UIView& root = *view();
    auto footerButton = [&](std::function<void()> action) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setBackgroundColor(UIColor::clearColor());
        // The target closure keeps its own copy of the action, since the local parameter is gone
        // by the time the button is pressed.
        button->addTarget(
            this, [action](UIControl*, UIEvent*) { action(); }, UIControlEventTouchUpInside);
        root.addSubview(button);
        return button;
    };
    repeat = footerButton([this] { repeatButtonPushed(); });
    shuffle = footerButton([this] { shuffleButtonPushed(); });
    updateRepeatButtonState();
    updateShuffleButtonState();
    eq = footerButton([this] { eqButtonPushed(); });
    eq->setImage(UIImage::imageNamed("EQButtonOff"), UIControlStateNormal);
    // Selected and highlighted together form a state of their own. Without a picture for it,
    // pressing the button while the equaliser is on would show the normal "off" picture.
    for (unsigned state : {unsigned(UIControlStateHighlighted), unsigned(UIControlStateSelected),
                           unsigned(UIControlStateSelected | UIControlStateHighlighted)})
        eq->setImage(image("EQButtonOn"), state);
    setting = footerButton([this] { settingButtonPushed(); });
    setting->setImage(UIImage::imageNamed("SettingsButtonOff"), UIControlStateNormal);
    setting->setImage(UIImage::imageNamed("SettingsButtonOn"), UIControlStateHighlighted);
}

void VRLSongPlayerViewController::setupTransport()
{
    UIView& root = *view();
    const VRLSongPlayerLayout L(root.bounds());
    transportPart.setupTimeAndPosition(root, L.timeFontSize());

    minLevel = UIImageView::createWithImage(UIImage::imageNamed("VolumeMin"));
    root.addSubview(minLevel);
    maxLevel = UIImageView::createWithImage(UIImage::imageNamed("VolumeMax"));
    root.addSubview(maxLevel);

    appVolume = VRLSongVolumeSlider::create();
    appVolume->addTarget(
        this, [this](UIControl*, UIEvent*) { appVolumeSliderValueChanged(appVolume.get()); },
        UIControlEventValueChanged);
    root.addSubview(appVolume);

    deviceVolume = std::make_shared<CustomVolumeView>();
    deviceVolume->setShowsVolumeSlider(true);
    deviceVolume->setShowsRouteButton(false);
    // An empty picture of one point makes the system slider's thumb invisible, so only the track
    // is seen.
    deviceVolume->volumeSlider().setThumbImage(drawImage(CGSizeMake(1, 1), [](CGContext&) {}), UIControlStateNormal);
    deviceVolume->volumeSlider().setMinimumTrackImage(volumeTrackImage(true), UIControlStateNormal);
    deviceVolume->volumeSlider().setMaximumTrackImage(volumeTrackImage(false), UIControlStateNormal);
    root.addSubview(deviceVolume);

    transportPart.setupButtons(root);
}

void VRLSongPlayerViewController::setupBackButton()
{
    back = UIButton::buttonWithType(UIButtonTypeCustom);
    back->setBackgroundColor(UIColor::clearColor());
    back->setBackgroundImage(backChevron(false), UIControlStateNormal);
    back->setBackgroundImage(backChevron(true), UIControlStateHighlighted);
    back->addTarget(
        this, [this](UIControl*, UIEvent*) { backButtonPushed(); }, UIControlEventTouchUpInside);
    view()->addSubview(back);
}

void VRLSongPlayerViewController::setupShareButton()
{
    sharing.setupShareButton(*view(), [this](UIButton* button) { shareButtonPushed(button); });
}

void VRLSongPlayerViewController::viewWillLayoutSubviews()
{
    UIView& root = *view();
    const VRLSongPlayerLayout L(root.bounds());
    CATransaction::begin();
    // The background is a bare layer, and changing its frame would start an implicit animation.
    // With actions disabled it follows a window resize at once, together with the views.
    CATransaction::setDisableActions(true);
    backgroundLayer->setFrame(root.bounds());
    back->setFrame(L.calcBackButtonFrame());
    sharing.shareButton()->setFrame(L.calcShareButtonFrame());

    // Fonts are settled first, before the labels get their frames.
    applyFontSizes(L);
    const CGRect artwork = L.calcArtworkFrame();
    artworkBase->setFrame(artwork);
    // The cover is given the artwork frame in the root view's coordinates as well as the base's
    // own bounds, together with the screen size and the background picture.
    artworkCover.layout(artwork, artworkBase->bounds(), root.bounds().size, retrieveBackgroundImage());

    transportPart.positionSlider()->setFrame(L.calcPositionViewFrame());
    minLevel->setFrame(L.calcMinLevelImageViewFrame());
    maxLevel->setFrame(L.calcMaxLevelImageViewFrame());
    layoutVolumeSlider();

    transportPart.transportView()->setFrame(L.calcTransportViewFrame());
    transportPart.playButton()->setFrame(L.calcPlayButtonFrame());
    transportPart.ffButton()->setFrame(L.calcFFButtonFrame());
    transportPart.rewButton()->setFrame(L.calcRewindButtonFrame());
    transportPart.currentTimeLabel()->setFrame(L.calcTimeLabelFrame());
    transportPart.totalTimeLabel()->setFrame(L.calcTimeLabelFrame());

    // The place in this array is the button's position number for the layout: 0 shuffle, 1 repeat,
    // 2 equaliser, 3 settings.
    UIButton* footer[] = {shuffle.get(), repeat.get(), eq.get(), setting.get()};
    for (int i = 0; i < 4; ++i) {
        footer[i]->setFrame(L.calcUtilsButtonFrame(i));
        const double inset = L.calcUtilsButtonImageInset(i);
        footer[i]->setImageEdgeInsets(UIEdgeInsetsMake(inset, inset, inset, inset));
    }

    albumLabel->setFrame(L.calcAlbumLabelFrame());
    titleLabel->setFrame(L.calcTitleLabelFrame());
    formatLabel->setFrame(L.calcFormatLabelFrame());
    formatIcon->setFrame(L.calcFormatIconFrame());
    deviceLabel->setFrame(L.calcDeviceInfoLabelFrame());
    deviceIcon->setFrame(L.calcDeviceInfoIconFrame());
    CATransaction::commit();
}

void VRLSongPlayerViewController::applyFontSizes(const VRLSongPlayerLayout& L)
{
    // The window can be resized across the small-screen rule, so the fonts follow the rule at each layout.
    const double small = L.isSmallScreen();
    // Most layouts do not cross the rule, and the fonts are then left alone.
    if (small == fontsForSmallScreen)
        return;
    fontsForSmallScreen = small;
    titleLabel->setFont(UIFont::fontWithName("HelveticaNeue-Thin", L.songTitleFontSize()));
    albumLabel->setFont(UIFont::fontWithName("HelveticaNeue", L.artistFontSize()));
    formatLabel->setFont(UIFont::fontWithName("HelveticaNeue", L.formatFontSize()));
    deviceLabel->setFont(UIFont::fontWithName("HelveticaNeue", L.formatFontSize()));
    transportPart.currentTimeLabel()->setFont(UIFont::fontWithName("HelveticaNeue-Bold", L.timeFontSize()));
    transportPart.totalTimeLabel()->setFont(UIFont::fontWithName("HelveticaNeue-Bold", L.timeFontSize()));
}

void VRLSongPlayerViewController::layoutVolumeSlider()
{
    // The system volume view is the last of the volume views to be created, so once it exists the
    // app slider and both icons exist too.
    if (deviceVolume == nullptr)
        return;
    const VRLSongPlayerLayout L(view()->bounds());
    // The frame of the system slider depends on whether it is enabled, so a change of that state
    // needs this layout as well as a change of size.
    deviceVolume->setFrame(L.calcPlacedDeviceVolumeSliderFrame(deviceVolumeEnabled));
    deviceVolume->setHidden(deviceVolumeHidden);
    appVolume->setFrame(L.calcAppVolumeSliderFrame());
    appVolume->setHidden(appVolumeHidden);
    appVolume->setEnabled(appVolumeEnabled);
    // The icons belong to whichever slider can be used. With DSD output under master volume
    // neither can, and the icons disappear too.
    const bool icons = deviceVolumeEnabled || appVolumeEnabled;
    minLevel->setHidden(!icons);
    maxLevel->setHidden(!icons);
}

std::shared_ptr<UIImage> VRLSongPlayerViewController::createArtworkCoverImage(const CGRect& frame) const
{
    // This asks for the view without causing it to load. Before loading, the frame's own size
    // stands in for the screen size.
    const auto root = viewIfLoaded();
    const CGSize screen = root != nullptr ? root->bounds().size : frame.size;
    return VRLSongPlayerArtworkCover::createImage(frame, screen, retrieveBackgroundImage());
}

// The artwork page.

void VRLSongPlayerViewController::teadDownArtworkVc()
{
    auto page = std::move(artworkPage); // released from its field first
    if (page == nullptr)
        return;
    // The page is told that it disappears, without animation, before it is detached, so it can
    // stop what it runs while visible.
    page->beginAppearanceTransition(false, true);
    page->endAppearanceTransition();
    // Removal mirrors the way the page was added: the page is told that it loses its parent, its
    // view leaves the hierarchy, and the parent link is cut last.
    page->willMoveToParentViewController(nullptr);
    if (auto pageView = page->viewIfLoaded())
        pageView->removeFromSuperview();
    page->removeFromParentViewController();
}

// The artwork cover.

void VRLSongPlayerViewController::setCoverHidden(bool hidden)
{
    // The flag is shared through the cover class and not kept in this screen. The views are
    // updated and the flag is saved only if the setter reports true.
    if (!VRLSongPlayerArtworkCover::setSharedCoverHidden(hidden))
        return;
    updateArtworkCover();
    saveCoverHiddenFlag();
}

void VRLSongPlayerViewController::toggleArtworkMode(VRLFullscreenArtworkViewController*)
{
    setCoverHidden(!coverHidden());
}

void VRLSongPlayerViewController::updateArtworkCover()
{
    // Before the cover is attached there is no layer to update, and the call does nothing.
    if (artworkCover.layer() == nullptr)
        return;
    artworkCover.update();
    if (artworkPage != nullptr)
        artworkPage->setCoverHidden(coverHidden());
}

void VRLSongPlayerViewController::saveCoverHiddenFlag()
{
    VRLSongPlayerArtworkCover::saveCoverHiddenFlag();
}

// Sharing, the equaliser and settings screens, back.

UIModalPresentationStyle
VRLSongPlayerViewController::adaptivePresentationStyleForPresentationController(UIPopoverPresentationController&)
{
    // Without this answer a popover would turn into a full-screen sheet on a narrow screen.
    return UIModalPresentationNone;
}

void VRLSongPlayerViewController::shareButtonPushed(UIButton* button)
{
    sharing.shareButtonPushed(button);
}

void VRLSongPlayerViewController::selectSNSServiceType(const std::string& serviceType)
{
    sharing.selectSNSServiceType(serviceType);
}

void VRLSongPlayerViewController::presentScreen(const ScreenFactory& factory, const char* usageEvent)
{
    // The presented screen receives a function for closing itself and may hold it longer than this
    // controller lives, so the function checks the alive flag before it touches anything.
    std::weak_ptr<bool> guard = alive;
    std::shared_ptr<UIViewController> screen;
    if (factory)
        screen = factory([this, guard] {
            if (auto g = guard.lock(); g && *g)
                closeNav();
        });
    // With no factory set, or when it returns null, nothing is presented, but the usage event is
    // still reported.
    if (screen != nullptr) {
        auto nav = UINavigationController::initWithRootViewController(screen);
        setupNav(*nav);
        nav->setNavigationBarHidden(true, false);
        presentViewController(nav, true);
    }
    VRLUsageLogger::sharedInstance()->reportEvent(usageEvent);
}

void VRLSongPlayerViewController::setupNav(UINavigationController& nav)
{
    UINavigationBar* bar = nav.navigationBar();
    if (bar == nullptr)
        return;
    VRLBrowserTheme::styleNavigationBar(*bar);
}

void VRLSongPlayerViewController::eqButtonPushed()
{
    presentScreen(presented.eq, "Player EQ");
}

void VRLSongPlayerViewController::settingButtonPushed()
{
    presentScreen(presented.settings, "Player Setting");
}

void VRLSongPlayerViewController::closeNav()
{
    dismissViewControllerAnimated(true);
}

void VRLSongPlayerViewController::backButtonPushed()
{
    // The ways out are tried in order: inside a navigation stack the screen is popped, otherwise
    // the owner's back action runs, and only without one is a presented screen dismissed. The back
    // action is therefore not called while a navigation controller is present.
    if (UINavigationController* nav = navigationController())
        nav->popViewControllerAnimated(true);
    else if (backAction)
        backAction();
    else if (presentingViewController() != nullptr)
        dismissViewControllerAnimated(true);
}
