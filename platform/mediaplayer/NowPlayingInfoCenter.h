#pragma once
// The now-playing centre: what the desktop's media widgets show for the current song. Published as an MPRIS2
// player ("org.mpris.MediaPlayer2.virelo") on the session bus; the desktop's media keys and widgets come back as
// remote-control events (RemoteCommandCenter). Without a session bus there is no centre.
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform
{

/// One now-playing dictionary: every entry is optional, and an absent entry is not shown.
struct NowPlayingInfo {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> albumTitle;
    std::optional<double> elapsedPlaybackTime; ///< seconds
    std::optional<double> playbackDuration;    ///< seconds
    std::optional<double> playbackRate;        ///< 1.0 while playing, 0.0 otherwise
    std::optional<double> volume;              ///< the player's own volume 0..1 (absent: 1.0)
    juce::Image artwork;                       ///< null: no artwork
};

class NowPlayingMprisService;

class NowPlayingInfoCenter
{
public:
    static constexpr const char* defaultBusName = "org.mpris.MediaPlayer2.virelo";

    /// The application's centre, connected to the session bus on first use; null when no session bus can be
    /// reached. Thread-safe.
    static NowPlayingInfoCenter* defaultCenter();
    /// Disconnects the application's centre; the next defaultCenter() connects again (tests).
    static void resetDefaultCenterForTesting();
    /// Disconnects the application's centre for good, joining its bus thread and releasing what it holds; from
    /// now on defaultCenter() returns null. Programs call it before their exit, while JUCE still runs.
    static void shutDownDefaultCenter();

    /// A centre on the session bus under the given name (another instance's name taken: the name followed by
    /// ".instance<pid>"); null without a session bus.
    static std::unique_ptr<NowPlayingInfoCenter> connect(const std::string& busName = defaultBusName);

    ~NowPlayingInfoCenter();
    NowPlayingInfoCenter(const NowPlayingInfoCenter&) = delete;
    NowPlayingInfoCenter& operator=(const NowPlayingInfoCenter&) = delete;

    /// Replaces what is shown (nullopt: nothing plays: no track, stopped, and no control of a track offered).
    /// Any thread; returns at once.
    void setNowPlayingInfo(std::optional<NowPlayingInfo> info);
    /// What was set last.
    std::optional<NowPlayingInfo> nowPlayingInfo() const;
    /// Waits until everything set so far is visible on the bus (tests).
    void waitUntilPublished();

    /// The name owned on the bus.
    const std::string& busName() const;

    /// What the desktop's Quit asks for, called on the bus thread (empty: the player cannot be quit, and says so).
    void setQuitHandler(std::function<void()> handler);
    /// What the desktop's Raise asks for (show the player's window), called on the bus thread (empty: the player
    /// has no window to show, and says so).
    void setRaiseHandler(std::function<void()> handler);
    /// Whether the desktop may set the volume: ChangeVolume events are sent only while this is on (off: the
    /// volume is read-only).
    void setVolumeWritable(bool writable);

private:
    explicit NowPlayingInfoCenter(std::unique_ptr<NowPlayingMprisService> service);

    std::unique_ptr<NowPlayingMprisService> service;
    mutable std::mutex mutex;
    std::optional<NowPlayingInfo> info;
};

} // namespace platform
