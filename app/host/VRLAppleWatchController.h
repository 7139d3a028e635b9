#pragma once
// The player's side of the watch remote. Each request dictionary from a remote (its "command" names the
// operation) is carried out on the playback host or the equaliser model and answered at once with a reply
// dictionary, or the null reply. The host and the equaliser model tell this class of their changes; while a
// remote is active (between its "activate" and its "deactivate") it is sent name-only events, "<application
// identifier>.Player.<event>" and ".EQ.<event>", which it follows with a new request. A 1 s timer, running while
// any remote is active, coalesces master-volume changes into at most one "volumeChanged" per second.
//
// Each remote has its own state: whether it is active, and the values it was last told (play state, title and
// artist, the song whose artwork it has, the volume changed flag). So every remote is told what it has not yet
// seen, and one remote's "deactivate" ends only its own events. Remotes on the socket are named by the server;
// requests handed in without a remote (handleWatchKitExtensionRequest with no remote) come from `localRemote`,
// whose events are posted on the Darwin notify centre.
//
// Arguments are read strictly: a missing argument, or one of the wrong type, changes nothing and still gets the
// command's reply. docs/watch-protocol.md describes the protocol for the remote's authors.
//
// Everything here runs on the main thread.
#include "app/host/VRLHost.h"
#include "app/library/VRLSongIdentifier.h"
#include "app/services/VRLEQManager.h"

#include "platform/watchlink/WatchKitProtocol.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    /// A remote: the socket server's name for its connection, or localRemote.
    using RemoteId = uint64_t;
    /// The remote of requests handed in directly (in this process); the socket server never uses 0.
    static constexpr RemoteId localRemote = 0;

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
    /// handleWatchKitExtensionRequest on the main queue, each remote with its own state, and each remote's events
    /// go out to it alone. False, with a reason, when the socket is not served from here now; when that is because
    /// another process serves it, this one serves it once that process has ended (until stopServing).
    bool startServing(std::string* error = nullptr);
    /// Disconnects every remote of the socket and forgets their state; a wait to serve it ends.
    void stopServing();

    /// Carries out one request of the local remote and calls the reply block once, synchronously.
    void handleWatchKitExtensionRequest(const Dictionary& request, const ReplyBlock& reply);
    /// The same for a request of the given remote.
    void handleWatchKitExtensionRequest(RemoteId remote, const Dictionary& request, const ReplyBlock& reply);
    /// Forgets a remote that has gone (its events end; the timer stops when no remote is active any more).
    void remoteDidDisconnect(RemoteId remote);

    // Told by the host (VRLHostWatchObserver) and the equaliser model (VRLEQWatchListener).
    void hostPlayerStatusDidChange() override;
    void hostCurrentTrackDidChange() override;
    void hostMasterVolumeDidChange() override;
    void volumeBypassStatusDidChange() override;
    void eqBypassStatusDidChange() override;
    void presetEQSetDidChange() override;
    void eqSwitchDidChange() override;

    /// Sends "<application identifier>.<category>.<identifier>" to every active remote.
    void postNotification(const std::string& category, const std::string& identifier);
    /// Every second while a remote is active: one "volumeChanged" to each active remote whose changed flag is set
    /// (the flag is then cleared). Inactive remotes keep their flag for the first tick after their next activate.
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

    /// What the controller keeps for one remote: whether it is active, and what it was last told.
    struct Remote {
        bool playing = false;           ///< last play state reported
        bool controllerEnabled = false; ///< active: events are sent to it
        bool rawMasterVolumeChangedFlag = false;
        float rawMasterVolume = 0.0f; ///< last master volume read for it from the host, in dB
        std::string songTitle;        ///< last title reported
        std::string artistName;       ///< last artist reported
        VRLSongIdentifier songInfo;   ///< the song whose artwork was last sent or announced
    };

    // State, for tests (of the local remote unless another is named; a remote not known reads as a new one).
    bool isControllerEnabled(RemoteId remote = localRemote) const { return state(remote).controllerEnabled; }
    bool isTimerRunning() const;
    bool isPlaying(RemoteId remote = localRemote) const { return state(remote).playing; }
    bool isRawMasterVolumeChanged(RemoteId remote = localRemote) const
    {
        return state(remote).rawMasterVolumeChangedFlag;
    }
    float getRawMasterVolume(RemoteId remote = localRemote) const { return state(remote).rawMasterVolume; }
    const std::string& getSongTitle(RemoteId remote = localRemote) const { return state(remote).songTitle; }
    const std::string& getArtistName(RemoteId remote = localRemote) const { return state(remote).artistName; }
    const VRLSongIdentifier& getSongInfo(RemoteId remote = localRemote) const { return state(remote).songInfo; }
    /// The socket's remotes the controller keeps state for (those that have sent a request and not gone).
    std::vector<RemoteId> socketRemotes() const;

private:
    class VolumeTimer;
    using Command = std::optional<Dictionary> (VRLAppleWatchController::*)(Remote&, const Dictionary&);

    // Commands: each takes the asking remote and the whole request and returns its reply (nullopt: the null
    // reply).
    std::optional<Dictionary> activate(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> deactivate(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> play(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> forward(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> backward(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> setMasterVolume(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> retrievePlayingState(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> retrieveCurrentTrack(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> retrieveArtwork(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> retrieveVolume(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> retrievePresetEQNameList(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> selectUserPresetEQ(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> selectPresetEQ(Remote& remote, const Dictionary& request);
    std::optional<Dictionary> setEQSwitch(Remote& remote, const Dictionary& request);

    const Remote& state(RemoteId remote) const;
    VRLEQManager* eq();
    bool isPlayable() const;
    bool isPlayingNow() const;
    bool isVolumeEditable() const;
    float readRawMasterVolume() const;
    void addPlayableAndVolumeEditable(Dictionary& reply) const;
    void addPlaying(Remote& remote, Dictionary& reply);
    void addCurrentSongTitle(Remote& remote, Dictionary& reply);
    void addMasterVolume(Remote& remote, Dictionary& reply);
    void addCurrentSongArtwork(Remote& remote, Dictionary& reply);
    std::optional<Dictionary> selectPreset(const Dictionary& request, bool user);
    /// Sends one event to a remote while it is active.
    void postNotification(RemoteId id, const Remote& remote, const std::string& category,
                          const std::string& identifier);
    /// Runs the timer while any remote is active, and only then.
    void updateTimer();

    /// Every remote known: the local one always, the socket's from their first request until they go.
    std::map<RemoteId, Remote> remotes{{localRemote, Remote{}}};
    std::unique_ptr<VolumeTimer> timer;
    /// The artwork value last made, with the song and the file (time and size) it was made from.
    struct ArtworkCache {
        bool valid = false;
        VRLSongIdentifier song;
        std::string path;
        std::filesystem::file_time_type modified{};
        uintmax_t size = 0;
        platform::PropertyValue value;
    } artworkCache;

    VRLEQManager* eqManager = nullptr;
    bool observingHost = false;
    std::unique_ptr<watchkit::WatchKitServer> server;
};
