#pragma once
// The remote's player page: title and artist of the player's song, its artwork as the page's background, play/
// pause between rewind and fast-forward, and a volume slider. It keeps nothing beyond what it shows: every value
// comes from the player's replies, and after each name-only event from the player it asks again. While the player
// has no song (nothing playable) the page shows none: no title or artist, and no buttons or slider.
//
// Replies come from another program and are checked strictly: a key whose value has another type than the one
// expected counts as absent (so it changes nothing); levels must be finite numbers and are clamped to 0..1;
// artwork must be base64 PNG data that the bounded decoder accepts, else the page shows "vRLWK-NoArtwork".
#include "platform/watchkit/WKInterfaceButton.h"
#include "platform/watchkit/WKInterfaceController.h"
#include "platform/watchkit/WKInterfaceImage.h"
#include "platform/watchkit/WKInterfaceLabel.h"
#include "platform/watchkit/WKInterfaceSlider.h"

#include <memory>
#include <string>

class InterfaceController : public watchkit::WKInterfaceController
{
public:
    /// Button art and title colour, opaque.
    static inline const juce::Colour buttonColor{116, 218, 255};
    static inline const juce::Colour tintColor{86, 212, 253};
    static constexpr const char* kPlayImageName = "playButton_play";
    static constexpr const char* kStopImageName = "playButton_stop";
    static constexpr const char* kNoArtworkImageName = "vRLWK-NoArtwork";

    InterfaceController();
    ~InterfaceController() override;

    void awakeWithContext(const platform::PropertyValue& context) override;
    void willActivate() override;
    void didDeactivate() override;

    // Actions.
    void doPlayAction();
    void doForwardAction();
    void doBackwardAction();
    void doLevelSlider(float value);

    void awActivate();
    void awDeactivate();
    /// Applies a reply dictionary; nothing for null.
    void updateCurrentSongInfo(const Dictionary* reply);
    void setPlayButtonImage();
    std::string ndcPrefix() const;
    void registerCallback();
    void unregisterCallback();
    void notificationHandler(const std::string& name);

    static watchkit::WKImage createPlayButtonImage();
    static watchkit::WKImage createStopButtonImage();
    static void drawPlayButton(juce::Graphics& context, juce::Rectangle<float> bounds);
    static void drawStopButton(juce::Graphics& context, juce::Rectangle<float> bounds);

    // Fields.
    bool playing = false;
    bool enableTransport = false;
    bool enableVolume = false;
    float masterLevelValue = 1.0f;
    std::string cachedSongTitle;
    std::string cachedArtistName;

    // Outlets.
    watchkit::WKInterfaceGroup* containerGroup = nullptr;
    watchkit::WKInterfaceLabel* currentSongTitleLabel = nullptr;
    watchkit::WKInterfaceLabel* currentSongArtistLabel = nullptr;
    watchkit::WKInterfaceButton* rewindButton = nullptr;
    watchkit::WKInterfaceButton* playButton = nullptr;
    watchkit::WKInterfaceImage* playButtonImage = nullptr;
    watchkit::WKInterfaceButton* fastForwardButton = nullptr;
    watchkit::WKInterfaceSlider* volumeSlider = nullptr;

private:
    struct Outlets;
    /// Sends a request whose reply is applied to the page.
    void sendCommand(const std::string& command, Dictionary arguments = {});
    void updateSliderHidden();
    void applyArtwork(const platform::PropertyValue& value);

    std::unique_ptr<Outlets> outlets;
};
