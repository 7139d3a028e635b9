#pragma once
// The player's side of the watch remote. Each request dictionary from a remote (its "command" names the
// operation) is carried out on the playback host or the equaliser model and answered at once with a reply
// dictionary, or the null reply. The host and the equaliser model tell this class of their changes; while a
// remote is active (between "activate" and "deactivate") it posts name-only events, "<application
// identifier>.Player.<event>" and ".EQ.<event>", which the remote follows with a new request. A 1 s timer
// coalesces master-volume changes into at most one "volumeChanged" per second.
//
// Arguments are read strictly: a missing argument, or one of the wrong type, changes nothing and still gets the
// command's reply. docs/watch-protocol.md describes the protocol for the remote's authors.
//
// Everything here runs on the main thread.
#include "app/services/VRLEQManager.h"
#include "app/host/VRLHost.h"
#include "app/library/VRLSongIdentifier.h"

#include "platform/watchkit/WatchKitProtocol.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace watchkit
{
class WatchKitServer;
}

class VRLAppleWatchController : public VRLHostWatchObserver,
                                public VRLEQWatchListener,
                                public std::enable_shared_from_this<VRLAppleWatchController>
{
public:
    using Dictionary = watchkit::Dictionary;
    /// Called exactly once with the reply dictionary, or nullopt for the null reply.
    using ReplyBlock = std::function<void(std::optional<Dictionary>)>;

    static constexpr const char* categoryPlayer = "Player";
    static constexpr const char* categoryEQ = "EQ";
    /// Artwork is drawn at 40 x 50 points (80 x 100 pixels).
    static constexpr float artworkWidth = 40.0f;
    static constexpr float artworkHeight = 50.0f;
    static constexpr int timerIntervalMs = 1000;

    /// The one controller of the application, created on first use; it lives until the process ends.
    static std::shared_ptr<VRLAppleWatchController> sharedInstance();

    /// A controller of its own (tests): the shared host, and the given equaliser model (the shared one when null).
    explicit VRLAppleWatchController(VRLEQManager* eqManager = nullptr);
    ~VRLAppleWatchController() override;
    VRLAppleWatchController(const VRLAppleWatchController&) = delete;
    VRLAppleWatchController& operator=(const VRLAppleWatchController&) = delete;

    /// Makes this controller the host's watch observer and the equaliser model's watch listener.
    void observeHostAndEqualiser();
    /// Serves remotes on the watch socket ($XDG_RUNTIME_DIR/virelo/watch.sock): their requests reach
    /// handleWatchKitExtensionRequest on the main queue and the events go out to them. False, with a reason,
    /// when the socket cannot be served.
    bool startServing(std::string* error = nullptr);
    void stopServing();

    /// Carries out one request and calls the reply block once, synchronously.
    void handleWatchKitExtensionRequest(const Dictionary& request, const ReplyBlock& reply);

    // Commands: each takes the whole request and returns its reply (nullopt: the null reply).
    std::optional<Dictionary> activate(const Dictionary& request);
    std::optional<Dictionary> deactivate(const Dictionary& request);
    std::optional<Dictionary> play(const Dictionary& request);
    std::optional<Dictionary> forward(const Dictionary& request);
    std::optional<Dictionary> backward(const Dictionary& request);
    std::optional<Dictionary> setMasterVolume(const Dictionary& request);
    std::optional<Dictionary> retrievePlayingState(const Dictionary& request);
    std::optional<Dictionary> retrieveCurrentTrack(const Dictionary& request);
    std::optional<Dictionary> retrieveArtwork(const Dictionary& request);
    std::optional<Dictionary> retrieveVolume(const Dictionary& request);
    std::optional<Dictionary> retrievePresetEQNameList(const Dictionary& request);
    std::optional<Dictionary> selectUserPresetEQ(const Dictionary& request);
    std::optional<Dictionary> selectPresetEQ(const Dictionary& request);
    std::optional<Dictionary> setEQSwitch(const Dictionary& request);

    // Told by the host (VRLHostWatchObserver) and the equaliser model (VRLEQWatchListener).
    void hostPlayerStatusDidChange() override;
    void hostCurrentTrackDidChange() override;
    void hostMasterVolumeDidChange() override;
    void volumeBypassStatusDidChange() override;
    void eqBypassStatusDidChange() override;
    void presetEQSetDidChange() override;
    void eqSwitchDidChange() override;

    /// Posts "<application identifier>.<category>.<identifier>" while the remote is active; else nothing.
    void postNotification(const std::string& category, const std::string& identifier);
    /// Every second while active: one "volumeChanged" when the master volume changed since the last tick.
    void timerFired();

    /// Host dB to the remote's level 0..1: (dB + 30) / 30 in single precision, clamped (NaN gives 0).
    static float convertHostLevelToWALevel(float dB);
    /// The remote's level to host dB: 30 x level - 30 for a level in (0, 1], levels above 1 count as 1, and a
    /// level of 0 or below (or NaN) gives -200 dB (silence).
    static float convertWALevelToHostLevel(float level);
    /// The artwork as the remote shows it: width x height points at scale 2, black, the image filling a centred
    /// circle of diameter min(width, height) - 8 points, darkened by half. Null for a null image or a size or
    /// image dimension that is not positive.
    static juce::Image shrinkArtwork(const juce::Image& image, float width, float height);

    /// The reverse-domain identifier that prefixes event names ("CFBundleIdentifier" of the bundle's Info.json).
    static std::string applicationIdentifier();

    // State, for tests.
    bool isControllerEnabled() const { return controllerEnabled; }
    bool isTimerRunning() const;
    bool isPlaying() const { return playing; }
    bool isRawMasterVolumeChanged() const { return rawMasterVolumeChangedFlag; }
    float getRawMasterVolume() const { return rawMasterVolume; }
    const std::string& getSongTitle() const { return songTitle; }
    const std::string& getArtistName() const { return artistName; }
    const VRLSongIdentifier& getSongInfo() const { return songInfo; }

private:
    class VolumeTimer;

    VRLEQManager* eq();
    bool isPlayable() const;
    bool isPlayingNow() const;
    bool isVolumeEditable() const;
    float readRawMasterVolume() const;
    void addPlayableAndVolumeEditable(Dictionary& reply) const;
    void addPlaying(Dictionary& reply);
    void addCurrentSongTitle(Dictionary& reply);
    void addMasterVolume(Dictionary& reply);
    void addCurrentSongArtwork(Dictionary& reply);
    std::optional<Dictionary> selectPreset(const Dictionary& request, bool user);

    bool playing = false;
    bool controllerEnabled = false;
    bool rawMasterVolumeChangedFlag = false;
    float rawMasterVolume = 0.0f;
    std::string songTitle;
    std::string artistName;
    std::unique_ptr<VolumeTimer> timer;
    VRLSongIdentifier songInfo;

    VRLEQManager* eqManager = nullptr;
    bool observingHost = false;
    std::unique_ptr<watchkit::WatchKitServer> server;
};
