#pragma once
// The now-playing screen: the current song's artwork (with the disc-window cover over it), its title and
// artist-and-album lines, the format and output-device lines, elapsed and remaining times over the position
// slider, rewind / play-pause / fast-forward, one volume control (the application's own slider, or the system
// volume view), and a footer of shuffle, repeat, equaliser and settings buttons; back and share at the top.
//
// The screen reaches playback only through the host's operations and follows it through the host's
// notifications while it is visible; while on top it also turns remote-control commands into host calls. Frames come
// from VRLSongPlayerLayout. The artwork is the full-screen artwork page, a child screen, which keeps what it
// decoded per song and size, so layout passes decode nothing. The transport (VRLSongPlayerTransport), sharing
// (VRLSongPlayerSharing) and the artwork cover (VRLSongPlayerArtworkCover) are parts of their own; the screen
// makes their views in its order, places them, and forwards its actions and notifications to them.
#include "app/library/VRLSongInfo.h"
#include "app/services/VRLPlaybackStates.h"
#include "app/shell/CustomButton.h"
#include "app/shell/CustomVolumeView.h"
#include "app/shell/VRLAutoScrollLabel.h"
#include "app/shell/VRLFullscreenArtworkViewController.h"
#include "app/shell/VRLRemoteControlReceiveViewController.h"
#include "app/shell/VRLSNSServiceTypeViewController.h"
#include "app/shell/VRLSongPlayerArtworkCover.h"
#include "app/shell/VRLSongPlayerLayout.h"
#include "app/shell/VRLSongPlayerSharing.h"
#include "app/shell/VRLSongPlayerTransport.h"
#include "app/shell/VRLSongPositionSlider.h"
#include "app/shell/VRLSongVolumeSlider.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SLComposeViewController;
class UINavigationController;

class VRLSongPlayerViewController : public VRLRemoteControlReceiveViewController,
                                    public VRLSNSServiceTypeViewControllerDelegate,
                                    public VRLFullscreenArtworkViewControllerDelegate,
                                    public UIPopoverPresentationControllerDelegate
{
public:
    /// Makes a screen that the player presents modally in a navigation controller of its own (the equaliser or
    /// the audio settings), or null when the application has none. `close` dismisses the presented screen: the
    /// factory attaches it to the screen's close button.
    using ScreenFactory = std::function<std::shared_ptr<UIViewController>(std::function<void()> close)>;
    /// The screens above this one that the player presents; the application makes them and hands them to the
    /// screens that create players. An empty factory presents nothing.
    struct PresentedScreens {
        ScreenFactory eq;
        ScreenFactory settings;
    };
    void setPresentedScreens(PresentedScreens screens) { presented = std::move(screens); }

    /// The user defaults key of the shared artwork-cover flag.
    static constexpr const char* coverHiddenKey = VRLSongPlayerArtworkCover::coverHiddenKey;

    explicit VRLSongPlayerViewController(const VRLSongIdentifier& song);
    ~VRLSongPlayerViewController() override;
    static std::shared_ptr<VRLSongPlayerViewController> initWithSongListInfo(const VRLSongIdentifier& song)
    {
        return std::make_shared<VRLSongPlayerViewController>(song);
    }

    /// What the back button does when the screen is in no navigation controller (there it pops the screen).
    void setBackAction(std::function<void()> action) { backAction = std::move(action); }

    bool autoStartPlaying() const { return autoStart; }
    void setAutoStartPlaying(bool value) { autoStart = value; }
    const VRLSongInfo& songInfo() const { return info; }

    // Life cycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // Control actions.
    void playButtonPushed();
    void fastForwardButtonPushed();
    void rewindButtonPushed();
    void fastForwardButtonLongPressed(UIGestureRecognizer* recognizer);
    void rewindButtonLongPressed(UIGestureRecognizer* recognizer);
    void positionSliderValudChanged(VRLSongPositionSlider* slider);
    void positionSliderTouchedDown();
    void positionSliderTouchedUp();
    void appVolumeSliderValueChanged(VRLSongVolumeSlider* slider);
    void repeatButtonPushed();
    void shuffleButtonPushed();
    void eqButtonPushed();
    void settingButtonPushed();
    void shareButtonPushed(UIButton* button);
    void backButtonPushed();

    // Notification handlers.
    void playerStatusChanged();
    void currentSongChanged();
    void currentTimeChanged();
    void eqSettingsChanged() { updateEQButton(); }
    void eqBypassStatusChanged() { updateEQButton(); }
    void masterVolumeChanged();
    void volumeStatusChanged() { checkVolumeSlider(); }
    /// The output route changed, or the device opened anew or closed: the device line and the volume controls
    /// follow at once (the 2.0 s check runs only while the screen is in motion).
    void outputDeviceChanged();

    // Sharing and the artwork cover.
    void selectSNSServiceType(const std::string& serviceType) override;
    /// The share picker stays a popover in every window size.
    UIModalPresentationStyle
    adaptivePresentationStyleForPresentationController(UIPopoverPresentationController& controller) override;
    /// Dismisses the presented equaliser or settings screen.
    void closeNav();
    /// Flips the shared cover flag (the artwork page was tapped).
    void toggleArtworkMode(VRLFullscreenArtworkViewController* sender) override;
    static bool coverHidden() { return VRLSongPlayerArtworkCover::coverHidden(); }
    void setCoverHidden(bool hidden);
    /// Reads the shared flag from the user defaults (NO when none is stored).
    static void loadCoverHiddenFlag() { VRLSongPlayerArtworkCover::loadCoverHiddenFlag(); }

    // Periodic checks (the 2.0 s timer runs them too).
    void updateDeviceDisplay();
    void checkVolumeSlider();
    void updateCurrentTimeLabel();

    // State, for the screen's tests and tools.
    /// On screen, in the foreground and playing: the 2.0 s check runs and the title and album lines may scroll.
    /// Otherwise the screen is at rest: no timer, the lines held still.
    bool isInMotion() const;
    bool isDeviceCheckTimerRunning() const;
    bool isPlayingShown() const { return transportPart.isPlayingShown(); }
    /// Whether the transport is shown for a loaded song (else it is dimmed and takes no touch: nothing to play).
    bool isSongLoadedShown() const { return transportPart.isSongLoadedShown(); }
    bool isTrackingPositionSlider() const { return transportPart.isTrackingPositionSlider(); }
    int currentRepeatIndex() const { return repeatIndex; }
    int currentShuffleIndex() const { return shuffleIndex; }
    bool deviceVolumeSliderEnabled() const { return deviceVolumeEnabled; }
    bool deviceVolumeSliderHidden() const { return deviceVolumeHidden; }
    bool appVolumeSliderEnabled() const { return appVolumeEnabled; }
    bool appVolumeSliderHidden() const { return appVolumeHidden; }
    VRLSNSServiceTypeViewController* snsVc() const { return sharing.picker(); }
    /// The compose sheet while it is shown.
    SLComposeViewController* composeSheet() const { return sharing.composeSheet(); }

    // The views (null before the view loads).
    UIButton* backButton() const { return back.get(); }
    UIButton* shareButton() const { return sharing.shareButton(); }
    UIButton* repeatButton() const { return repeat.get(); }
    UIButton* shuffleButton() const { return shuffle.get(); }
    UIButton* eqButton() const { return eq.get(); }
    UIButton* settingButton() const { return setting.get(); }
    UIButton* playButton() const { return transportPart.playButton(); }
    CustomButton* ffButton() const { return transportPart.ffButton(); }
    CustomButton* rewButton() const { return transportPart.rewButton(); }
    VRLSongPositionSlider* positionSlider() const { return transportPart.positionSlider(); }
    VRLSongVolumeSlider* appVolumeSlider() const { return appVolume.get(); }
    CustomVolumeView* deviceVolumeSlider() const { return deviceVolume.get(); }
    UIView* transportView() const { return transportPart.transportView(); }
    UIImageView* minLevelView() const { return minLevel.get(); }
    UIImageView* maxLevelView() const { return maxLevel.get(); }
    UIView* artworkBaseView() const { return artworkBase.get(); }
    VRLFullscreenArtworkViewController* fullscreenArtworkVc() const { return artworkPage.get(); }
    CALayer* artworkCoverLayer() const { return artworkCover.layer(); }
    UILabel* songFormatLabel() const { return formatLabel.get(); }
    UILabel* deviceInfoLabel() const { return deviceLabel.get(); }
    VRLAutoScrollLabel* songTitleLabel() const { return titleLabel.get(); }
    VRLAutoScrollLabel* songAlbumLabel() const { return albumLabel.get(); }
    UILabel* currentTimeLabel() const { return transportPart.currentTimeLabel(); }
    UILabel* totalTimeLabel() const { return transportPart.totalTimeLabel(); }

    // Texts and mappings.
    /// "m:ss" below an hour, "h:mm:ss" from an hour; negative times read as zero.
    static std::string createTimeFotmatString(double seconds);
    /// "%@ / %@ / %@": format name, rate with its unit, "N bit" for lossless songs else "N kbps".
    static std::string formatLineText(const std::string& format, double sampleRate, bool lossless, uint64_t bitDepth,
                                      uint64_t bitRate);
    /// "DSD" or "PCM" by the bit depth, the rate or "---", the port name or "---".
    static std::string deviceLineText(int bitDepth, double sampleRate, const std::optional<std::string>& portName);
    /// A name of 17 or more characters cut to 16 and "...".
    static std::string shortenedPortName(const std::string& name);
    /// The player mode and repeat flag for the repeat and shuffle indices.
    static std::pair<VRLPlayerMode, bool> playerModeFor(int repeatIndex, int shuffleIndex);
    /// The repeat and shuffle indices that show a player mode and repeat flag.
    static std::pair<int, int> indicesFor(VRLPlayerMode mode, bool repeat);
    /// The slider value that shows a master volume in dB, and the dB a slider value sets.
    static double sliderValueForVolume(float dB);
    static float volumeForSliderValue(double value);

    /// The picture over the artwork for an artwork frame: the screen background with a clear disc window.
    std::shared_ptr<UIImage> createArtworkCoverImage(const CGRect& frame) const;

private:
    void setupOutlets();
    void setupCurrentSongInfo();
    void setupFooter();
    void setupTransport();
    void setupBackButton();
    void setupShareButton();
    void layoutVolumeSlider();
    void applyFontSizes(const VRLSongPlayerLayout& layout);
    void addObserver();
    void removeObserver();
    void setupTimer();
    void tearDownTimer();
    /// Starts or stops what moves on the screen (the 2.0 s check, the scrolling lines) as isInMotion says.
    void updateMotion();
    void updateFormatLabelAnimated(bool animated);
    /// Shows the transport for a loaded song or for none, as the host has one.
    void updateSongLoaded();
    void updateCurrentTrackDisplayAnimated(bool animated, bool inViewWillAppear);
    void updateAppVolumeSlider(bool animated);
    void updateEQButton();
    void updateShareButton();
    void updateRepeatButtonState();
    void updateShuffleButtonState();
    void setShuffleAndRepeatParams(int repeatIndex, int shuffleIndex);
    void updateArtworkCover();
    void saveCoverHiddenFlag();
    bool isSystemVolumeVisible() const;
    /// One blink of a view: its alpha goes to `alpha` (out), then, once that finished, back to 1 (back).
    struct Blink {
        double outDuration;
        double alpha;
        unsigned outOptions;
        double backDuration;
        double backDelay;
        unsigned backOptions;
    };
    static void blink(const std::weak_ptr<UIView>& view, const Blink& blink);
    static void blinkView(UIView& view, double alpha);
    void blinkTimelabel();
    void presentScreen(const ScreenFactory& factory, const char* usageEvent);
    /// Styles the bar of the navigation controller that wraps a presented screen.
    static void setupNav(UINavigationController& nav);
    /// Releases the artwork page and takes it out of the screen.
    void teadDownArtworkVc();
    std::shared_ptr<UIImage> retrieveBackgroundImage() const;
    std::shared_ptr<UIImage> image(const std::string& name);
    static bool sameSong(const VRLSongIdentifier& a, const VRLSongIdentifier& b);
    std::string retrieveCurrentDeviceName() const;

    struct Timer;

    bool autoStart = true;
    PresentedScreens presented;
    VRLSongInfo info;
    bool firstAppear = true;
    bool onScreen = false; ///< from viewWillAppear to viewDidDisappear
    int repeatIndex = 0;
    int shuffleIndex = 0;
    double deviceFs = 0;
    int deviceBitDepth = 0;
    std::optional<std::string> deviceName;
    bool deviceVolumeEnabled = false, deviceVolumeHidden = true;
    bool appVolumeEnabled = false, appVolumeHidden = true;
    mutable std::shared_ptr<UIImage> backgroundImage;
    std::map<std::string, std::shared_ptr<UIImage>> images;
    VRLSongPlayerTransport transportPart;
    VRLSongPlayerSharing sharing;
    VRLSongPlayerArtworkCover artworkCover;

    std::shared_ptr<CALayer> backgroundLayer;
    std::shared_ptr<UIView> artworkBase;
    std::shared_ptr<VRLFullscreenArtworkViewController> artworkPage;
    std::shared_ptr<VRLAutoScrollLabel> titleLabel, albumLabel;
    std::shared_ptr<UIImageView> formatIcon, deviceIcon;
    std::shared_ptr<UILabel> formatLabel, deviceLabel;
    std::shared_ptr<UIButton> repeat, shuffle, eq, setting, back;
    std::shared_ptr<UIImageView> minLevel, maxLevel;
    std::shared_ptr<VRLSongVolumeSlider> appVolume;
    std::shared_ptr<CustomVolumeView> deviceVolume;
    std::function<void()> backAction;

    double fontsForSmallScreen = -1;

    std::vector<platform::ScopedObserver> observers;
    std::unique_ptr<Timer> timer;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
