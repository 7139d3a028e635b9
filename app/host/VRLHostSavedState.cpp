/*
 * Moves the host's state into the settings and back. Saving writes the choices first, then takes
 * one of three paths for where playback stood: cleared when resuming is off, untouched when
 * hasPlayback is false, replaced otherwise. Reading reverses the encodings used by saving.
 */
#include "app/host/VRLHostSavedState.h"

#include "app/services/VRLSettingController.h"

void VRLHostSavedState::save(VRLSettingController& settings, const VRLHostSavedState& state)
{
    settings.setPlayerMode(static_cast<unsigned>(state.playerMode)); // stored as its number
    settings.setRepeat(state.repeat ? 1u : 0u);
    settings.setSynchronizeSampleRate(state.synchronizeSampleRate);
    settings.setRealTimeConversion(state.highQualityConversion ? 1u : 0u);
    settings.setMasterVolume(state.masterVolume);
    settings.setMasterVolumeEnabled(state.masterVolumeEnabled);
    if (!settings.getResumePlayback()) {
        // One default identifier fills both orders, so each is stored as a list of one entry, not
        // as an empty list.
        VRLSongIdentifier empty;
        settings.setCurrentTimeBarPosition(0.0f);
        settings.setSongOrder({empty});
        settings.setShuffledSongOrder({empty});
        settings.setCurrentSongInfo(empty);
        // This branch returns before hasPlayback is looked at, so the cleared values count as
        // whole even when it is false.
        settings.setPlaybackStoredWhole(true);
        return;
    }
    // Until the user changed where playback stands here, the host's copy may be older than the file's: it stays.
    settings.setPlaybackStoredWhole(state.hasPlayback);
    if (!state.hasPlayback)
        return;
    settings.setCurrentTimeBarPosition(state.position);
    settings.setCurrentSongInfo(state.currentSong);
    settings.setSongOrder(state.songOrder);
    settings.setShuffledSongOrder(state.shuffledSongOrder);
}

VRLHostSavedState VRLHostSavedState::read(const VRLSettingController& settings)
{
    // hasPlayback is not set below and keeps its default of true.
    VRLHostSavedState state;
    state.playerMode = playerModeFromStored(settings.getPlayerMode());
    // Only 1 reads as true: a stored 2 gives false, and saving that state writes 0.
    state.repeat = settings.getRepeat() == 1;
    state.synchronizeSampleRate = settings.getSynchronizeSampleRate();
    state.highQualityConversion = settings.getRealTimeConversion() == 1;
    state.masterVolume = settings.getMasterVolume();
    state.masterVolumeEnabled = settings.getMasterVolumeEnabled();
    state.position = settings.getCurrentTimeBarPosition();
    state.currentSong = settings.getCurrentSongInfo();
    state.songOrder = settings.getSongOrder();
    state.shuffledSongOrder = settings.getShuffledSongOrder();
    return state;
}
