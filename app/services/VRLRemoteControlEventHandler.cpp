/*
 * Maps a volume fraction to decibels and back, and turns one remote-control event into calls on
 * the playback host. The handler keeps no state of its own: it asks the host for its status,
 * audition mode or position as an event needs them and decides from the answers. Volume events go
 * through the same decibel mapping.
 */
#include "app/services/VRLRemoteControlEventHandler.h"

#include <algorithm>
#include <cmath>

namespace
{
// The volume slider's scale: 0..1 spans -30..0 dB, and 0 is silence.
constexpr double kSliderRangeDb = 30.0;
constexpr float kSilenceDb = -200.0f;
} // namespace

float VRLRemoteControlEventHandler::masterVolumeForVolume(double volume)
{
    // The negated test also sends NaN to silence. Just above zero the scale starts near -30 dB,
    // and 0.5 gives 30 * 0.5 - 30 = -15 dB.
    if (!(volume > 0.0))
        return kSilenceDb;
    return static_cast<float>(kSliderRangeDb * std::min(volume, 1.0) - kSliderRangeDb);
}

double VRLRemoteControlEventHandler::volumeForMasterVolume(float dB)
{
    // -15 dB gives 15 / 30 = 0.5; silence at -200 dB gives about -5.67, which the clamp raises to
    // 0.
    const float v = (dB + static_cast<float>(kSliderRangeDb)) * (1.0f / static_cast<float>(kSliderRangeDb));
    return std::clamp(static_cast<double>(v), 0.0, 1.0);
}

void VRLRemoteControlEventHandler::remoteControlReceivedWithEvent(const platform::RemoteControlEvent& event,
                                                                  VRLTransportControl& host, double songSeconds)
{
    using platform::RemoteControlSubtype;
    if (event.type != platform::RemoteControlEventType::RemoteControl)
        return;
    switch (event.subtype) {
    // The host's status, not the transport's activity: while a change of output rate holds the transport back
    // the host is playing although its player is not yet active.
    case RemoteControlSubtype::Play:
        if (host.getPlayerStatus() != VRLPlayerStatus::Play)
            host.setPlayerStatus(VRLPlayerStatus::Play);
        break;
    case RemoteControlSubtype::Pause:
        // Only a playing host is paused, so a stopped one stays stopped.
        if (host.getPlayerStatus() == VRLPlayerStatus::Play)
            host.setPlayerStatus(VRLPlayerStatus::Pause);
        break;
    case RemoteControlSubtype::TogglePlayPause:
        host.setPlayerStatus(host.getPlayerStatus() == VRLPlayerStatus::Play ? VRLPlayerStatus::Pause
                                                                             : VRLPlayerStatus::Play);
        break;
    case RemoteControlSubtype::Stop:
        host.setPlayerStatus(VRLPlayerStatus::Stop);
        break;
    case RemoteControlSubtype::NextTrack:
        if (host.getAuditionMode() == VRLAuditionMode::None)
            host.selectNextSong(true);
        break;
    case RemoteControlSubtype::PreviousTrack:
        if (host.getAuditionMode() != VRLAuditionMode::None)
            break;
        // Before 4 s the host steps back; when there is no previous song, the current one restarts
        // instead.
        if (host.getPlayPosition() >= 4.0)
            host.restartCurrentSong();
        else if (!host.selectPreviousSong(true))
            host.restartCurrentSong();
        break;
    case RemoteControlSubtype::ChangePlaybackPosition:
        // The length test keeps the division valid: 30 s into a 120 s song gives 0.25, and a
        // position past the end gives 1.0.
        if (songSeconds > 0.0 && std::isfinite(songSeconds) && std::isfinite(event.positionSeconds))
            host.setPlayPosition(std::clamp(event.positionSeconds / songSeconds, 0.0, 1.0));
        break;
    case RemoteControlSubtype::ChangeVolume:
        // Without the finite test, NaN would mute the host and positive infinity would set 0 dB.
        if (host.isMasterVolumeEnabled() && std::isfinite(event.volume))
            host.setMasterVolume(masterVolumeForVolume(event.volume));
        break;
    default:
        break; // the seek subtypes
    }
}
