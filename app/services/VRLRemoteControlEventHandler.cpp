#include "app/services/VRLRemoteControlEventHandler.h"

#include <algorithm>
#include <cmath>

void VRLRemoteControlEventHandler::remoteControlReceivedWithEvent(const platform::RemoteControlEvent& event,
                                                                  VRLTransportControl& host, double songSeconds)
{
    using platform::RemoteControlSubtype;
    if (event.type != platform::RemoteControlEventType::RemoteControl)
        return;
    switch (event.subtype) {
    case RemoteControlSubtype::Play:
    case RemoteControlSubtype::Pause:
    case RemoteControlSubtype::TogglePlayPause:
        host.setPlayerStatus(host.isPlaying() ? 1 : 0);
        break;
    case RemoteControlSubtype::Stop:
        host.setPlayerStatus(2);
        break;
    case RemoteControlSubtype::NextTrack:
        if (host.getAuditionMode() == 0)
            host.selectNextSong(true);
        break;
    case RemoteControlSubtype::PreviousTrack:
        if (host.getAuditionMode() != 0)
            break;
        if (host.getPlayPosition() >= 4.0)
            host.restartCurrentSong();
        else if (!host.selectPreviousSong(true))
            host.restartCurrentSong();
        break;
    case RemoteControlSubtype::ChangePlaybackPosition:
        if (songSeconds > 0.0 && std::isfinite(songSeconds) && std::isfinite(event.positionSeconds))
            host.setPlayPosition(std::clamp(event.positionSeconds / songSeconds, 0.0, 1.0));
        break;
    default:
        break; // the seek subtypes
    }
}
