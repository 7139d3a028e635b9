/*
 * Collects the current song's fields and passes them as one snapshot to a now-playing centre.
 * Setters change only the fields; nothing reaches the centre until an update or a clear goes
 * through publish. That method holds the checks for a closed manager and for a missing centre.
 */
#include "app/services/VRLNowPlayingInfoManager.h"

#include <cstdio>

VRLNowPlayingInfoManager* VRLNowPlayingInfoManager::sharedManager()
{
    // Lives until the process ends.
    static VRLNowPlayingInfoManager* manager =
        new VRLNowPlayingInfoManager([] { return platform::NowPlayingInfoCenter::defaultCenter(); });
    return manager;
}

VRLNowPlayingInfoManager::VRLNowPlayingInfoManager(std::function<platform::NowPlayingInfoCenter*()> source)
    : centerSource(std::move(source))
{
}

platform::NowPlayingInfo VRLNowPlayingInfoManager::nowPlayingInfo() const
{
    platform::NowPlayingInfo info;
    // Empty texts are left out, so the desktop shows nothing rather than an empty line.
    if (!titleText.empty())
        info.title = titleText;
    if (!artistText.empty())
        info.artist = artistText;
    if (!albumText.empty())
        info.albumTitle = albumText;
    info.elapsedPlaybackTime = elapsed;
    info.playbackDuration = duration;
    info.playbackRate = playbackRate;
    info.volume = playerVolume;
    // An invalid image counts as no artwork and leaves the field unset, like the empty texts
    // above.
    if (artworkImage.isValid())
        info.artwork = artworkImage;
    return info;
}

void VRLNowPlayingInfoManager::shutDown()
{
    VRLNowPlayingInfoManager* manager = sharedManager();
    // Closing comes before the image is dropped, so setArtwork cannot store a new one from here
    // on. The shared manager is never destroyed, so its image has to be released here.
    manager->closed = true;
    manager->artworkImage = juce::Image();
    platform::NowPlayingInfoCenter::shutDownDefaultCenter();
}

void VRLNowPlayingInfoManager::reopenForTesting()
{
    sharedManager()->closed = false;
    platform::NowPlayingInfoCenter::resetDefaultCenterForTesting();
}

void VRLNowPlayingInfoManager::updateNowPlayingInfo()
{
    publish(nowPlayingInfo());
}

void VRLNowPlayingInfoManager::clearNowPlayingInfo()
{
    titleText.clear();
    artistText.clear();
    albumText.clear();
    elapsed = 0.0;
    duration = 0.0;
    playbackRate = 0.0;
    artworkImage = juce::Image();
    // An empty optional differs from a snapshot with empty fields: it says that there is no song
    // at all.
    publish(std::nullopt);
}

void VRLNowPlayingInfoManager::publish(std::optional<platform::NowPlayingInfo> info)
{
    if (closed)
        return;
    // The centre is asked for on every publish and not kept, so one that appears later is used
    // from the next update on.
    platform::NowPlayingInfoCenter* center = centerSource ? centerSource() : nullptr;
    if (center == nullptr) {
        if (!reportedMissingCenter) {
            reportedMissingCenter = true;
            std::fprintf(stderr, "virelo: no session bus; now-playing information is not published\n");
        }
        return;
    }
    center->setNowPlayingInfo(std::move(info));
}
