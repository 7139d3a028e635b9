#include "app/host/VRLHostNowPlaying.h"

#include "app/library/VRLArtworkRetriever.h"
#include "app/library/VRLSongInfo.h"
#include "app/services/VRLNowPlayingInfoManager.h"
#include "app/services/VRLRemoteControlEventHandler.h"

#include "platform/dispatch/Dispatch.h"

#include <utility>

VRLHostNowPlaying::VRLHostNowPlaying(std::string artworkQueueLabel, ManagerSource source)
    : queueLabel(std::move(artworkQueueLabel)), manager(std::move(source))
{
}

VRLHostNowPlaying::~VRLHostNowPlaying() = default;

double VRLHostNowPlaying::volumeFor(bool masterVolumeEnabled, float masterVolumeDb)
{
    return masterVolumeEnabled ? VRLRemoteControlEventHandler::volumeForMasterVolume(masterVolumeDb) : 1.0;
}

void VRLHostNowPlaying::update(const VRLSongInfo& info, double position, double duration, bool playing, double volume,
                               const std::string& artworkFile, bool loaded)
{
    *songShown = true;
    VRLNowPlayingInfoManager* nowPlaying = manager();
    nowPlaying->setTitle(info.title());
    nowPlaying->setArtist(info.validatedArtist());
    nowPlaying->setAlbum(info.validatedAlbumTitle());
    nowPlaying->setCurrentTime(position);
    nowPlaying->setTotalTime(duration);
    nowPlaying->setRate(playing ? 1.0 : 0.0);
    nowPlaying->setVolume(volume);
    requestArtwork(artworkFile, info.songInfo(), loaded);
}

void VRLHostNowPlaying::clear()
{
    *songShown = false;
    manager()->clearNowPlayingInfo();
}

void VRLHostNowPlaying::publishVolume(double volume)
{
    VRLNowPlayingInfoManager* nowPlaying = manager();
    if (nowPlaying->volume() == volume)
        return;
    nowPlaying->setVolume(volume);
    if (*songShown)
        nowPlaying->updateNowPlayingInfo();
}

bool VRLHostNowPlaying::followStatus(bool playing)
{
    VRLNowPlayingInfoManager* nowPlaying = manager();
    if (playing) {
        if (nowPlaying->rate() != 1.0) {
            nowPlaying->setRate(1.0);
            nowPlaying->updateNowPlayingInfo();
        }
        return false;
    }
    if (nowPlaying->rate() > 0.0) {
        nowPlaying->setRate(0.0);
        return true;
    }
    return false;
}

void VRLHostNowPlaying::requestArtwork(const std::string& artworkFile, const VRLSongIdentifier& song, bool loaded)
{
    if (generation == nullptr)
        return; // cancelled: the host goes
    // Requests may finish out of order; only the newest one's artwork is shown.
    const uint64_t request = ++*generation;
    std::shared_ptr<dispatch::Queue> queue =
        dispatch::createSerialQueue(queueLabel, &dispatch::globalQueue(dispatch::QueuePriority::Background));
    std::weak_ptr<uint64_t> latest = generation;
    readsInFlight->fetch_add(1, std::memory_order_acq_rel);
    queue->async([latest, file = artworkFile, song, loaded, request, source = manager, reads = readsInFlight,
                  shown = songShown] {
        juce::Image artwork = VRLArtworkRetriever::retrieveWithFilePath(file);
        if (!artwork.isValid() && loaded && song.songID != 0)
            artwork = VRLArtworkRetriever::retrieveWithSongInfo(song);
        if (!artwork.isValid())
            artwork = VRLArtworkRetriever::defaultArtwork();
        reads->fetch_sub(1, std::memory_order_acq_rel);
        dispatch::mainQueue().async([latest, artwork, request, source, shown] {
            std::shared_ptr<uint64_t> current = latest.lock();
            // Nothing is published for a song that is no longer shown (cleared since the request).
            if (current == nullptr || *current != request || !artwork.isValid() || !*shown)
                return;
            VRLNowPlayingInfoManager* nowPlaying = source();
            nowPlaying->setArtwork(artwork);
            nowPlaying->updateNowPlayingInfo();
        });
    });
}
