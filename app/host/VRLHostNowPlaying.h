#pragma once
// What the host shows of the current song in the desktop's now-playing information: the song's texts and
// duration, the position, the rate (1 while the host plays), the application volume as 0..1, and the artwork,
// read on a background queue and applied on the main queue only when no later request was made; or, with no song
// current (none chosen yet, or none left that loads), that nothing plays. Main thread.
#include "app/library/VRLSongIdentifier.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class VRLNowPlayingInfoManager;
class VRLSongInfo;

class VRLHostNowPlaying
{
public:
    /// Where the information goes: asked each time it is needed (the shared manager in the application).
    using ManagerSource = std::function<VRLNowPlayingInfoManager*()>;

    /// `artworkQueueLabel`: the label of the serial queue each artwork request reads on.
    VRLHostNowPlaying(std::string artworkQueueLabel, ManagerSource source);
    ~VRLHostNowPlaying();
    VRLHostNowPlaying(const VRLHostNowPlaying&) = delete;
    VRLHostNowPlaying& operator=(const VRLHostNowPlaying&) = delete;

    /// The desktop's volume for the application volume: the player's own (as 0..1) while it is in use, full
    /// otherwise (the system volume applies then).
    static double volumeFor(bool masterVolumeEnabled, float masterVolumeDb);

    /// Publishes the texts of `song` at `position` seconds of its `duration` and asks for its artwork: the file's
    /// own picture (`artworkFile`), else, for a `loaded` song with an identifier, the library's, else the default
    /// artwork.
    void update(const VRLSongInfo& song, double position, double duration, bool playing, double volume,
                const std::string& artworkFile, bool loaded);
    /// No song is current: the desktop is told that nothing plays (no track, stopped) until the next update, and
    /// artwork still on its way is dropped.
    void clear();
    /// Asks for the artwork of `song` (as update does); the newest request's artwork is published when it is read
    /// (while a song is shown).
    void requestArtwork(const std::string& artworkFile, const VRLSongIdentifier& song, bool loaded);
    /// Publishes the volume alone when it changed (no artwork request). While no song is shown it is only kept for
    /// the next song's information: the desktop shows no volume of a player with nothing to play.
    void publishVolume(double volume);
    /// Keeps the rate shown in step with the host's status on a timer tick: while playing a rate other than 1 is
    /// set to 1 and published at once; while not, a rate above 0 is set to 0 and true is returned (the caller
    /// then publishes everything).
    bool followStatus(bool playing);

    /// Artwork requests made so far.
    uint64_t artworkRequests() const { return generation != nullptr ? *generation : 0; }
    /// Artwork requests queued or being read: until they end, the files they read may still be opened (tests wait
    /// for them). A request dropped at shutdown stays counted.
    int artworkReadsInFlight() const { return readsInFlight->load(std::memory_order_acquire); }
    /// Results of requests still on their way are dropped from now on, and no new request is made (the host
    /// goes).
    void cancelPending() { generation.reset(); }

private:
    std::string queueLabel;
    ManagerSource manager;
    /// Counts artwork requests; a result is applied only while this lives and no later request was made.
    std::shared_ptr<uint64_t> generation = std::make_shared<uint64_t>(0);
    /// A song is shown (an update since the last clear, none at first); shared with the artwork requests.
    std::shared_ptr<bool> songShown = std::make_shared<bool>(false);
    /// Requests queued or being read; shared with the reading tasks, which may outlive this object.
    std::shared_ptr<std::atomic<int>> readsInFlight = std::make_shared<std::atomic<int>>(0);
};
