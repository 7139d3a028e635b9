#pragma once
// Engine-side access to the stored settings: converts between the engine's types (standard strings, maps and
// vectors of song identifiers) and the stored values, and drives the whole save and restore (load, save).
// Settings whose stored value is already the engine's type are passed to VRLSettingDataManager as they are.
// A process-wide singleton with explicit create and delete; main thread.
#include "app/library/VRLSongIdentifier.h"
#include "app/services/VRLDeferredSave.h"
#include "app/services/VRLSettingDataManager.h"

#include "engine/player/audiodevice/VRLAudioDeviceManager.h"

#include "platform/foundation/PropertyValue.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// The host's state save and restore that load and save drive (the playback host implements them and
/// registers itself with VRLSettingController::setHostState).
class VRLSettingHostState
{
public:
    virtual ~VRLSettingHostState() = default;
    /// Modes, volume, current song, position and song orders into the settings (in memory), for every save: the
    /// clean one (background, termination) and the deferred one. Until the user changes where playback stands in
    /// this program the stored song, orders and position are kept as they are (what the launch restored may be
    /// older than what another program stored since). Where playback stands is always stored as one whole, never
    /// the song of one moment with the lists of another.
    virtual void saveState() = 0;
    /// The same back from the settings; returns whether the application's own volume is in use.
    virtual bool restoreState() = 0;
};

class VRLSettingController : public VRLAudioDeviceSettingsStore
{
public:
    /// Size of a stored song record.
    static constexpr size_t kSongRecordSize = 40;
    using SongRecord = std::array<uint8_t, kSongRecordSize>;

    /// Creates the singleton when there is none (and the shared data manager) and makes it the audio device
    /// manager's settings store; returns it.
    static VRLSettingController* createInstance();
    /// The singleton, null before createInstance.
    static VRLSettingController* getInstance();
    static void deleteInstance();

    /// The host whose state load and save restore and save (null: none).
    static void setHostState(VRLSettingHostState* host);

    ~VRLSettingController() override;

    /// Reads the stored dictionary again, then restores the audio device manager (which opens the device) and
    /// the host, in that order.
    void load();
    /// Saves the host's state and the audio device manager's choices into the dictionary, then writes it to the
    /// user defaults (at once; the background and termination save). Every change still waiting for its deferred
    /// save (the equaliser's too) is written with it.
    void save();

    /// The user changed a setting or chose a song list (through a screen, the watch, the desktop or the command
    /// line): everything is written a moment later by saveInBackground, one write for a burst of changes, so that
    /// a killed program keeps it. Changes before load() wait for it.
    void settingsDidChange();
    /// The user set the setting of that key to a value (from a remote, say): as settingsDidChange, and the save
    /// writes it whenever the file holds another value, also where this program's copy holds the value already
    /// (another program may have stored another one since this one read the file).
    void userDidSet(VRLSettingDataManager::Key key);
    /// A choice of the user that is stored beside the settings record (the equaliser's) is being written: the
    /// record goes with it at once (saveInBackground), so that a program killed after the choice is resumed where
    /// its playback stood then. Nothing before load().
    void saveWithChoice();
    /// The save as the program ends: save(), with every write of it made at once after the others, waiting for the
    /// settings file's lock for the whole bound whatever earlier writes met (UserDefaults::synchronizeBeforeExit).
    void saveBeforeExit();
    /// Writes the host's state (saveState: its choices and where playback stands, taken together at this
    /// moment) and the device's rates, buffer size and channels into the dictionary, then the dictionary to the
    /// user defaults on a background queue.
    void saveInBackground();
    /// The deferred save of settingsDidChange (tests).
    VRLDeferredSave& deferredSaveForTesting() { return *deferredSave; }

    void setSampleRates(const std::map<std::string, unsigned>& rates) override;
    /// Entries whose value is no rate are left out.
    std::map<std::string, unsigned> getSampleRates() const override;
    void setSynchronizeSampleRate(bool on) { data().setSynchronizeSampleRate(on); }
    bool getSynchronizeSampleRate() const { return data().synchronizeSampleRate(); }
    void setBufferSize(unsigned frames) override { data().setBufferSize(frames); }
    unsigned getBufferSize() const override { return data().bufferSize(); }
    void setChannels(unsigned pair) override { data().setChannels(pair); }
    unsigned getChannels() const override { return data().channels(); }
    void deviceSettingsDidChange() override { settingsDidChange(); }
    void setRealTimeConversion(unsigned mode) { data().setRealTimeConversion(mode); }
    unsigned getRealTimeConversion() const { return data().realTimeConversion(); }
    /// The user's choice (the settings screen): written soon, as settingsDidChange writes.
    void setResumePlayback(bool on)
    {
        data().setResumePlayback(on);
        settingsDidChange();
    }
    bool getResumePlayback() const { return data().resumePlayback(); }
    void setPlayerMode(unsigned mode) { data().setPlayerMode(mode); }
    unsigned getPlayerMode() const { return data().playerMode(); }
    void setRepeat(unsigned repeat) { data().setRepeat(repeat); }
    unsigned getRepeat() const { return data().repeat(); }
    void setMasterVolume(float db) { data().setMasterVolume(db); }
    float getMasterVolume() const { return data().masterVolume(); }
    void setMasterVolumeEnabled(bool on) { data().setMasterVolumeEnabled(on); }
    bool getMasterVolumeEnabled() const { return data().masterVolumeEnabled(); }
    void setSongListType(int64_t type) { data().setSongListType(type); }
    int64_t getSongListType() const { return data().songListType(); }
    void setSongListSortType(int64_t type) { data().setSongListSortType(type); }
    int64_t getSongListSortType() const { return data().songListSortType(); }
    /// Song identifiers are stored without their isEmpty flag and file path, which the host rebuilds; a read
    /// record has isEmpty true and an empty path.
    void setCurrentSongInfo(const VRLSongIdentifier& song);
    /// The default record (songID 0, playlist empty) when none is stored or the stored data is not one record.
    VRLSongIdentifier getCurrentSongInfo() const;
    void setCurrentTimeBarPosition(float fraction) { data().setCurrentTimeBarPosition(fraction); }
    float getCurrentTimeBarPosition() const { return data().currentTimeBarPosition(); }
    void setSongOrder(const std::vector<VRLSongIdentifier>& songs);
    /// One identifier per stored item; an item that is not one record reads as the default record.
    std::vector<VRLSongIdentifier> getSongOrder() const;
    void setShuffledSongOrder(const std::vector<VRLSongIdentifier>& songs);
    std::vector<VRLSongIdentifier> getShuffledSongOrder() const;
    /// Whether the saves from now on write where playback stands (the current song, the position, both song
    /// orders, the list's type and sort) whole from this program's settings, changed or not, or leave it exactly as
    /// stored: set by the host's state save (VRLHostSavedState::save), whole once the host owns it, so that the last
    /// program to save leaves its own whole in the file, and kept before, so that a program that has only restored
    /// it never writes its older copy over another program's.
    void setPlaybackStoredWhole(bool whole)
    {
        data().settingRecord().setPlaybackWrite(whole ? VRLSettingRecord::PlaybackWrite::Whole
                                                      : VRLSettingRecord::PlaybackWrite::Kept);
    }
    bool isPlaybackStoredWhole() const
    {
        return data().settingRecord().playbackWriteMode() == VRLSettingRecord::PlaybackWrite::Whole;
    }

    /// The 40-byte little-endian record of a song identifier.
    static SongRecord encodeSongRecord(const VRLSongIdentifier& song);
    /// Decodes a record; data of any other size than 40 bytes gives the default record.
    static VRLSongIdentifier decodeSongRecord(const platform::PropertyValue::Data& data);

private:
    VRLSettingController();
    /// The shared data manager, which owns the record and the rule by which each key is read.
    static VRLSettingDataManager& data() { return *VRLSettingDataManager::sharedManager(); }

    bool loaded = false;
    /// save() runs the other pending saves, ahead of its own write of the record.
    bool saving = false;
    std::unique_ptr<VRLDeferredSave> deferredSave;
};
