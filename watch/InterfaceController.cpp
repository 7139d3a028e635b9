/*
 * Shows the player's song, artwork, transport buttons and volume, and sends the wearer's actions
 * to the parent application. Actions, activation and notifications all go through sendCommand, and
 * a reply without an error ends in updateCurrentSongInfo. That method compares the reply with the
 * stored fields and, apart from the artwork, touches an interface object just where a value
 * differs. Fields and interface objects must therefore agree from the start, which
 * awakeWithContext sees to by setting both. Notifications serve as a signal to ask: the new values
 * come with the reply to the request they trigger.
 */
#include "watch/InterfaceController.h"

#include "platform/watchkit/WKDarwinNotificationCenter.h"
#include "platform/watchkit/WKInterfaceDevice.h"
#include "platform/watchlink/WatchKitProtocol.h"

#include <algorithm>
#include <cmath>

using platform::PropertyValue;
using namespace watchkit;

namespace
{

/// The events the page follows and the request each one asks for.
struct EventRequest {
    // Suffix that follows ndcPrefix in the notification's name.
    const char* event;
    const char* command;
};
constexpr EventRequest kEvents[] = {
    {"playingStatusChanged", "retrievePlayingState"},
    {"currentTrackChanged", "retrieveCurrentTrack"},
    {"artworkChanged", "retrieveArtwork"},
    {"volumeChanged", "retrieveVolume"},
};

// Null means missing or of another type, which callers must keep apart from a false that was
// really sent. The pointer leads into the reply and is valid no longer than it.
const bool* boolValue(const WKInterfaceController::Dictionary& reply, const char* key)
{
    const auto found = reply.find(key);
    return found != reply.end() ? found->second.boolIf() : nullptr;
}

const std::string* stringValue(const WKInterfaceController::Dictionary& reply, const char* key)
{
    const auto found = reply.find(key);
    return found != reply.end() ? found->second.stringIf() : nullptr;
}

/// A level: an integer or a real that is finite, clamped to 0..1. Booleans and other types are no level.
std::optional<float> levelValue(const WKInterfaceController::Dictionary& reply, const char* key)
{
    const auto found = reply.find(key);
    if (found == reply.end())
        return std::nullopt;
    double level = 0.0;
    if (const double* real = found->second.realIf())
        level = *real;
    else if (const int64_t* integer = found->second.integerIf())
        level = static_cast<double>(*integer);
    else
        return std::nullopt;
    // This has to come before the clamp: NaN would pass through it, and an infinity would turn
    // into a plausible 0 or 1. Finite values outside the range are kept, so 3 becomes 1.0 and -0.5
    // becomes 0.0.
    if (!std::isfinite(level))
        return std::nullopt;
    return static_cast<float>(std::clamp(level, 0.0, 1.0));
}

/// An image of 28 x 28 points drawn at the device's scale, not opaque.
WKImage drawButtonImage(void (*draw)(juce::Graphics&, juce::Rectangle<float>))
{
    // At a scale of 2 the bitmap is 56 x 56 pixels. The transform below lets the drawing functions
    // go on working in points, whatever the scale.
    const float scale = WKInterfaceDevice::currentDevice().screenScale();
    const int pixels = static_cast<int>(std::lround(28.0f * scale));
    juce::Image image(juce::Image::ARGB, pixels, pixels, true);
    {
        // The inner scope ends the graphics context before the finished image is handed on.
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        draw(g, {0.0f, 0.0f, 28.0f, 28.0f});
    }
    return WKImage::fromImage(image, scale);
}

} // namespace

/// The page's interface objects, laid out as the storyboard would: the labels at the top, the three buttons in
/// the middle, the slider below them, all on the artwork group that fills the page.
struct InterfaceController::Outlets {
    // Members are destroyed in reverse order, so the container outlives the controls placed in it,
    // and each button outlives its image.
    WKInterfaceGroup container;
    WKInterfaceLabel title;
    WKInterfaceLabel artist;
    WKInterfaceButton rewind;
    WKInterfaceImage rewindImage;
    WKInterfaceButton play;
    WKInterfaceImage playImage;
    WKInterfaceButton forward;
    WKInterfaceImage forwardImage;
    WKInterfaceSlider slider;
};

InterfaceController::InterfaceController() : outlets(std::make_unique<Outlets>())
{
    Outlets& o = *outlets;
    WKInterfaceGroup& page = interfaceGroup();
    page.addAndMakeVisible(o.container);
    o.container.setBounds(page.getLocalBounds());
    o.container.setBackgroundColor(WKTheme::background);

    o.container.addAndMakeVisible(o.title);
    o.title.setBounds(6, 12, 144, 20);
    o.title.setFont(16.0f, true);
    o.title.setJustification(juce::Justification::centred);
    o.container.addAndMakeVisible(o.artist);
    o.artist.setBounds(6, 32, 144, 17);
    o.artist.setFont(13.0f);
    o.artist.setTextColor(WKTheme::secondaryText);
    o.artist.setJustification(juce::Justification::centred);

    const juce::Colour buttonFill = WKTheme::fill.withAlpha(0.72f);
    // Left edges of buttons 44 wide: 10 to 54, 56 to 100 and 102 to 146. That leaves gaps of 2 and
    // centres the row on x = 78, as the labels and the slider are.
    const std::pair<WKInterfaceButton*, int> buttons[] = {{&o.rewind, 10}, {&o.play, 56}, {&o.forward, 102}};
    for (const auto& [button, x] : buttons) {
        o.container.addAndMakeVisible(*button);
        button->setBounds(x, 84, 44, 44);
        button->setBackgroundColor(buttonFill);
    }
    const std::pair<WKInterfaceButton*, WKInterfaceImage*> contents[] = {
        {&o.rewind, &o.rewindImage}, {&o.play, &o.playImage}, {&o.forward, &o.forwardImage}};
    for (const auto& [button, image] : contents) {
        button->addAndMakeVisible(*image);
        // 28 points with a margin of 8 on each side fill the button's 44, and match the size
        // drawButtonImage produces.
        image->setBounds(8, 8, 28, 28);
    }
    o.rewindImage.setImageNamed("vRLWK-Rewind");
    o.forwardImage.setImageNamed("vRLWK-FastForward");

    o.container.addAndMakeVisible(o.slider);
    o.slider.setBounds(8, 140, 140, 32);
    o.slider.setNumberOfSteps(10);

    o.play.setAction([this] { doPlayAction(); });
    o.forward.setAction([this] { doForwardAction(); });
    o.rewind.setAction([this] { doBackwardAction(); });
    o.slider.setAction([this](float value) { doLevelSlider(value); });

    // The other methods reach the objects through these plain pointers. They own nothing and stay
    // valid as long as outlets does.
    containerGroup = &o.container;
    currentSongTitleLabel = &o.title;
    currentSongArtistLabel = &o.artist;
    rewindButton = &o.rewind;
    playButton = &o.play;
    playButtonImage = &o.playImage;
    fastForwardButton = &o.forward;
    volumeSlider = &o.slider;
}

InterfaceController::~InterfaceController()
{
    // The observers' callbacks capture this, and a page destroyed without being deactivated still
    // has them registered.
    unregisterCallback();
}

void InterfaceController::awakeWithContext(const PropertyValue& context)
{
    WKInterfaceController::awakeWithContext(context);
    volumeSlider->setColor(tintColor);
    currentSongTitleLabel->setTextColor(tintColor);

    // The starting state until a reply says otherwise: no song, transport and volume hidden, level
    // at the top. The setters below run unconditionally so that the display matches these fields.
    playing = false;
    enableTransport = false;
    enableVolume = false;
    masterLevelValue = 1.0f;
    cachedSongTitle.clear();
    cachedArtistName.clear();

    currentSongTitleLabel->setText(cachedSongTitle);
    currentSongArtistLabel->setText(cachedArtistName);
    volumeSlider->setValue(masterLevelValue);

    WKInterfaceDevice& device = WKInterfaceDevice::currentDevice();
    // Both images must be in the cache before setPlayButtonImage refers to one of them by name.
    device.addCachedImage(createPlayButtonImage(), kPlayImageName);
    device.addCachedImage(createStopButtonImage(), kStopImageName);
    setPlayButtonImage();

    playButton->setHidden(!enableTransport);
    rewindButton->setHidden(!enableTransport);
    fastForwardButton->setHidden(!enableTransport);
    updateSliderHidden();
}

void InterfaceController::willActivate()
{
    WKInterfaceController::willActivate();
    // Registered before the activate command goes out, so a change announced while its reply is
    // pending is not missed.
    registerCallback();
    awActivate();
}

void InterfaceController::didDeactivate()
{
    WKInterfaceController::didDeactivate();
    awDeactivate();
    unregisterCallback();
}

void InterfaceController::doPlayAction()
{
    // The same command goes out whether or not the player is playing. The button's image waits for
    // a reply that reports the new state.
    sendCommand("play");
}

void InterfaceController::doForwardAction()
{
    sendCommand("forward");
}

void InterfaceController::doBackwardAction()
{
    sendCommand("backward");
}

void InterfaceController::doLevelSlider(float value)
{
    // Stored before sending, so a reply that repeats this level does not set the slider again; a
    // reply with a different level moves it.
    masterLevelValue = value;
    sendCommand("setMasterVolume", {{"masterVolume", PropertyValue(value)}});
}

void InterfaceController::awActivate()
{
    sendCommand("activate");
}

void InterfaceController::awDeactivate()
{
    sendCommand("deactivate");
}

void InterfaceController::sendCommand(const std::string& command, Dictionary arguments)
{
    // Set last, so the command replaces an entry of that name in the arguments.
    arguments["command"] = PropertyValue(command);
    // A request that fails leaves the page showing what it last knew.
    openParentApplication(arguments, [this](const Dictionary* reply, const std::string& error) {
        if (error.empty())
            updateCurrentSongInfo(reply);
    });
}

// The slider depends on two flags that arrive separately, so this must run after a change to
// either. Volume enabled with nothing playable still hides it.
void InterfaceController::updateSliderHidden()
{
    volumeSlider->setHidden(!(enableTransport && enableVolume));
}

void InterfaceController::updateCurrentSongInfo(const Dictionary* reply)
{
    // Replies may be partial: a key that is missing or has the wrong type leaves its part of the
    // page unchanged.
    if (reply == nullptr)
        return;
    const bool* playable = boolValue(*reply, "playable");
    if (playable != nullptr && *playable != enableTransport) {
        enableTransport = *playable;
        playButton->setHidden(!enableTransport);
        rewindButton->setHidden(!enableTransport);
        fastForwardButton->setHidden(!enableTransport);
        updateSliderHidden();
    }
    // Nothing playable: the player has no current song (none chosen yet, or none left to go on with), and sends no
    // title. The page shows no song, as at its start, rather than the last one it showed.
    if (playable != nullptr && !*playable) {
        // Tested on each reply that says nothing is playable, not just when the flag changes. It
        // comes before the title and artist are read, so names sent in the same reply would still
        // be shown.
        if (!cachedSongTitle.empty()) {
            cachedSongTitle.clear();
            currentSongTitleLabel->setText(cachedSongTitle);
        }
        if (!cachedArtistName.empty()) {
            cachedArtistName.clear();
            currentSongArtistLabel->setText(cachedArtistName);
        }
    }
    if (const bool* volume = boolValue(*reply, "volumeEnable"); volume != nullptr && *volume != enableVolume) {
        enableVolume = *volume;
        updateSliderHidden();
    }
    if (const bool* nowPlaying = boolValue(*reply, "playing"); nowPlaying != nullptr && *nowPlaying != playing) {
        // setPlayButtonImage reads this field, so it has to be stored first.
        playing = *nowPlaying;
        setPlayButtonImage();
    }
    if (const std::string* title = stringValue(*reply, "songTitle"); title != nullptr && *title != cachedSongTitle) {
        cachedSongTitle = *title;
        currentSongTitleLabel->setText(cachedSongTitle);
    }
    if (const std::string* artist = stringValue(*reply, "artist"); artist != nullptr && *artist != cachedArtistName) {
        cachedArtistName = *artist;
        currentSongArtistLabel->setText(cachedArtistName);
    }
    // The comparison uses the clamped float: a reported 1.7 while the level is 1.0 changes
    // nothing.
    if (const std::optional<float> level = levelValue(*reply, "masterVolume"); level && *level != masterLevelValue) {
        masterLevelValue = *level;
        volumeSlider->setValue(masterLevelValue);
    }
    // Artwork has no stored copy to compare with, so it is applied whenever the key is present.
    // Without the key the picture stays; an explicit null replaces it with the placeholder.
    if (const auto artwork = reply->find("artwork"); artwork != reply->end())
        applyArtwork(artwork->second);
}

void InterfaceController::applyArtwork(const PropertyValue& value)
{
    if (value.isNull()) {
        containerGroup->setBackgroundImageNamed(kNoArtworkImageName);
        return;
    }
    // The artwork travels as base64 text (data from a local stand-in is taken as it is). The message limit
    // bounds it; the bounded decoder checks the picture's header before decoding.
    std::optional<PropertyValue::Data> bytes;
    // The size is checked before decoding. A text over the limit fails this test, is not data, and
    // is not another type either, so it passes all three branches with bytes still empty and ends
    // at the placeholder.
    if (const std::string* text = value.stringIf(); text != nullptr && text->size() <= kMaxMessageBytes)
        bytes = platform::decodeBase64(*text);
    else if (const PropertyValue::Data* data = value.dataIf(); data != nullptr && data->size() <= kMaxMessageBytes)
        bytes = *data;
    else if (value.stringIf() == nullptr && value.dataIf() == nullptr)
        return; // another type: no artwork value at all
    // Text that does not decode, values over the limit and pictures the group does not accept all
    // end here, so an earlier song's artwork does not remain.
    if (!bytes || !containerGroup->setBackgroundImageData(*bytes))
        containerGroup->setBackgroundImageNamed(kNoArtworkImageName);
}

void InterfaceController::setPlayButtonImage()
{
    // The image shows what a tap will do, not the current state: while playing it is the stop
    // image.
    playButtonImage->setImageNamed(playing ? kStopImageName : kPlayImageName);
}

std::string InterfaceController::ndcPrefix() const
{
    return WKDarwinNotificationCenter::darwinNotifyCenter().getApplicationIdentifier() + ".Player.";
}

void InterfaceController::registerCallback()
{
    WKDarwinNotificationCenter& center = WKDarwinNotificationCenter::darwinNotifyCenter();
    // notificationHandler walks the same table, so a new event needs just a new entry there.
    // Passing this as the observer lets unregisterCallback remove them all in one call.
    for (const EventRequest& entry : kEvents)
        center.addObserver(this, ndcPrefix() + entry.event,
                           [this](const std::string& name) { notificationHandler(name); });
}

void InterfaceController::unregisterCallback()
{
    WKDarwinNotificationCenter::darwinNotifyCenter().removeEveryObserver(this);
}

void InterfaceController::notificationHandler(const std::string& name)
{
    const std::string prefix = ndcPrefix();
    // Names outside this page's prefix are ignored; the length test also keeps the substr below
    // within the string.
    if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return;
    const std::string event = name.substr(prefix.size());
    for (const EventRequest& entry : kEvents) {
        // A match sends one request and ends the search. An event that is not in the table sends
        // nothing.
        if (event == entry.event) {
            sendCommand(entry.command);
            return;
        }
    }
}

WKImage InterfaceController::createPlayButtonImage()
{
    return drawButtonImage(&InterfaceController::drawPlayButton);
}

WKImage InterfaceController::createStopButtonImage()
{
    return drawButtonImage(&InterfaceController::drawStopButton);
}

namespace
{

// In 28 points the ellipse spans 1 to 27, so its line, 1 thick, stays inside the image. The saved
// state keeps the ring's colour from reaching the caller's later drawing.
void drawRing(juce::Graphics& context, juce::Rectangle<float> bounds)
{
    context.saveState();
    context.setColour(InterfaceController::buttonColor);
    context.drawEllipse(bounds.reduced(1.0f), 1.0f);
    context.restoreState();
}

} // namespace

void InterfaceController::drawPlayButton(juce::Graphics& context, juce::Rectangle<float> bounds)
{
    drawRing(context, bounds);
    // For 28 points this is a 12 point square moved right by 2, giving the corners (10, 8), (10,
    // 20) and (22, 14). The shift puts the triangle's centre of gravity at x = 14, the middle of
    // the ring.
    const juce::Rectangle<float> sign = bounds.reduced(8.0f).translated(2.0f, 0.0f);
    const float w = sign.getWidth();
    const float x = sign.getX();
    const float y = sign.getCentreY();
    juce::Path triangle;
    triangle.startNewSubPath(x, y - w / 2.0f);
    triangle.lineTo(x, y + w / 2.0f);
    triangle.lineTo(x + w, y);
    triangle.closeSubPath();
    context.setColour(buttonColor);
    context.fillPath(triangle);
}

void InterfaceController::drawStopButton(juce::Graphics& context, juce::Rectangle<float> bounds)
{
    drawRing(context, bounds);
    // For 28 points the area spans x 8 to 20 and y 10 to 18, so w is 2.4 and the two upright bars
    // stand at x = 11.6 and 16.4. The square caps lengthen each by 1 at both ends, to y 9 and 19.
    const juce::Rectangle<float> sign = bounds.reduced(8.0f, 10.0f);
    const float w = sign.getWidth() / 5.0f;
    const float m = sign.getCentreX();
    juce::Path strokes;
    for (const float x : {m - w, m + w}) {
        strokes.startNewSubPath(x, sign.getY());
        strokes.lineTo(x, sign.getBottom());
    }
    context.setColour(buttonColor);
    context.strokePath(strokes, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::square));
}
