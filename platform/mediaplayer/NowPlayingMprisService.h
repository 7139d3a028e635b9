#pragma once
// The MPRIS2 player object on the session bus. One bus thread owns the connection: it answers the desktop's
// property reads and method calls, and applies what other threads publish (handed over through a queue and an
// eventfd), so the connection is never used from two threads. Method calls become remote-control events.
// The methods that take no arguments (Raise, Quit, Play, Pause, PlayPause, Stop, Next, Previous) are also carried out
// when their name comes as a signal addressed to this player alone: `dbus-send` without --print-reply or
// --type=method_call sends that, and key bindings and scripts use it so. Signals sent to every program on the bus are
// not taken.
#include "platform/mediaplayer/NowPlayingInfoCenter.h"
#include "platform/mediaplayer/RemoteCommandCenter.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sdbus
{
class IConnection;
class IObject;
} // namespace sdbus

namespace platform
{

class NowPlayingMprisService
{
public:
    static constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
    static constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
    static constexpr const char* noTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

    /// Removes, first, the artwork files left in the runtime folder by players that ended without removing theirs
    /// (killed); then connects and starts the bus thread. Null without a session bus.
    static std::unique_ptr<NowPlayingMprisService> start(const std::string& busName);
    /// Removes the artwork files ("nowplaying-PID-N.png") in the folder whose process no longer runs; returns how
    /// many went. Files of running processes and every other item stay.
    static size_t removeArtworkOfEndedProcesses(const std::filesystem::path& folder);
    ~NowPlayingMprisService();
    NowPlayingMprisService(const NowPlayingMprisService&) = delete;
    NowPlayingMprisService& operator=(const NowPlayingMprisService&) = delete;

    /// Hands new information to the bus thread. Any thread.
    void publish(std::optional<NowPlayingInfo> info);
    /// Waits until the bus thread has applied everything handed over so far.
    void flush();

    const std::string& busName() const { return name; }

    /// Where remote-control events go (tests may replace it before publishing anything).
    void setEventSink(std::function<void(const RemoteControlEvent&)> sink);
    /// Called on the bus thread for the desktop's Quit (empty: CanQuit is false and Quit does nothing).
    void setQuitHandler(std::function<void()> handler);
    /// Called on the bus thread for the desktop's Raise (empty: CanRaise is false and Raise does nothing).
    void setRaiseHandler(std::function<void()> handler);
    /// Volume writes become ChangeVolume events only while this is on.
    void setVolumeWritable(bool writable);

private:
    NowPlayingMprisService(std::unique_ptr<sdbus::IConnection> connection, std::string name);
    void registerObject();
    void run();
    void runTasks();
    void apply(std::optional<NowPlayingInfo> info);
    void writeArtwork(const juce::Image& image);
    void removeArtworkFile();
    void send(RemoteControlEvent event);
    /// Carries out a method that takes no arguments whose name came as a signal addressed to this player.
    void callFromSignal(const std::string& interfaceName, const std::string& member);

    // Read by the bus thread only.
    std::string playbackStatus() const;
    int64_t positionMicroseconds() const;
    int64_t lengthMicroseconds() const;
    double volume() const;
    std::string trackId() const;

    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IObject> object;
    /// The methods without arguments, by interface and name (set up before the bus thread starts; read-only after).
    std::map<std::pair<std::string, std::string>, std::function<void()>> plainMethods;
    /// The matches that bring the signals addressed to this player (slots of the connection; they go before it).
    std::vector<std::unique_ptr<void, std::function<void(void*)>>> signalCalls;
    std::string name;
    int wakeFd = -1;
    std::thread thread;

    std::mutex taskMutex;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::function<void(const RemoteControlEvent&)> eventSink;
    std::function<void()> quitHandler;
    std::function<void()> raiseHandler;
    bool volumeWritable = false;

    // Owned by the bus thread.
    std::optional<NowPlayingInfo> current;
    std::chrono::steady_clock::time_point publishedAt;
    uint64_t trackNumber = 0;
    juce::Image artworkImage;
    std::string artworkPath;
    uint64_t artworkNumber = 0;
};

} // namespace platform
