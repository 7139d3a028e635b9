#pragma once
// Turns remote-control events (media keys, desktop media widgets) into calls on the playback host, as every full
// screen does while it is on top; tools without screens use it the same way. Main thread only.
#include "app/services/VRLPlaybackStates.h"

#include "platform/mediaplayer/RemoteCommandCenter.h"

#include <cstdint>

/// The host's transport operations that remote-control events drive (the host implements them).
class VRLTransportControl
{
public:
    virtual ~VRLTransportControl() = default;
    /// The current player's transport is active.
    virtual bool isPlaying() = 0;
    virtual void setPlayerStatus(VRLPlayerStatus status) = 0;
    /// The status the host shows.
    virtual VRLPlayerStatus getPlayerStatus() const = 0;
    /// None while no audition runs.
    virtual VRLAuditionMode getAuditionMode() = 0;
    /// Goes to the next song (skipping unplayable ones when asked); false when there is none.
    virtual bool selectNextSong(bool skipUnplayable) = 0;
    virtual bool selectPreviousSong(bool skipUnplayable) = 0;
    /// The current player's position in seconds.
    virtual double getPlayPosition() = 0;
    virtual void restartCurrentSong() = 0;
    /// Moves to a fraction 0..1 of the song.
    virtual void setPlayPosition(double fraction) = 0;
    /// The application's own volume is in use (else the system volume is).
    virtual bool isMasterVolumeEnabled() const = 0;
    /// The application's volume in dB.
    virtual void setMasterVolume(float dB) = 0;
};

class VRLRemoteControlEventHandler
{
public:
    /// The application volume in dB that a volume 0..1 sets, as the player screen's volume slider maps it.
    static float masterVolumeForVolume(double volume);
    /// The volume 0..1 that shows the application volume in dB, as the player screen's volume slider does.
    static double volumeForMasterVolume(float dB);

    /// Handles one event: play plays and pause pauses (each does nothing when the host already is in that
    /// state), toggle toggles; stop stops; next and previous move through the list
    /// unless an audition runs (previous restarts a song played for 4 s or more); a new position from the desktop
    /// moves within the song of the given length in seconds; a new volume from the desktop sets the application
    /// volume while it is in use (the system volume is not ours to set); everything else is ignored.
    static void remoteControlReceivedWithEvent(const platform::RemoteControlEvent& event, VRLTransportControl& host,
                                               double songSeconds);
};
