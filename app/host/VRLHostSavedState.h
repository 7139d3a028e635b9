#pragma once
// What the host keeps in the settings between runs: its choices (play mode, repeat, rate synchronisation,
// conversion quality, the application volume and its switch), always; and where playback stood (the position on
// the time bar, the current song and both song orders) only while "resume playback" is on; with it off, those
// are stored empty so the next run starts afresh. Where playback stood is one record with the list's type and
// sort: once the host owns it (the user changed where playback stands in this program, or "resume playback" is
// off), every save writes the record whole from this program's settings, so that the file holds what the program
// that saved last played, never one program's position under another's song. Before that, the stored record is
// left exactly as it is.
#include "app/library/VRLSongIdentifier.h"
#include "app/services/VRLPlaybackStates.h"

#include <vector>

class VRLSettingController;

struct VRLHostSavedState {
    VRLPlayerMode playerMode = VRLPlayerMode::ListOrder;
    bool repeat = false;
    bool synchronizeSampleRate = false;
    bool highQualityConversion = false;
    float masterVolume = 0.0f;
    bool masterVolumeEnabled = false;

    /// Where playback stood: the position as a fraction of the song (0..1), the current song, the song list and
    /// its shuffled copy. Without it (hasPlayback false: the user has not changed where playback stands in this
    /// program) the stored ones are left as they are.
    bool hasPlayback = true;
    float position = 0.0f;
    VRLSongIdentifier currentSong;
    std::vector<VRLSongIdentifier> songOrder;
    std::vector<VRLSongIdentifier> shuffledSongOrder;

    /// Stores the state (the play mode as its number, repeat and conversion quality as 0 or 1). The four values of
    /// where playback stood are stored together or not at all, and the settings' saves are told whether they write
    /// that record whole.
    static void save(VRLSettingController& settings, const VRLHostSavedState& state);
    /// The state as stored (song records as the settings read them: without their file paths).
    static VRLHostSavedState read(const VRLSettingController& settings);
};
