#pragma once
// The one owner of the settings record, with a typed setter and getter per key. Setters change the dictionary
// in memory only; saveData writes it. A getter reads a missing entry, or one whose stored value cannot stand for
// its type (a damaged or hand-edited file), as 0, false, 0.0 or nothing, except where noted. Main thread.
#include "app/services/VRLSettingRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VRLSettingDataManager
{
public:
    /// The shared instance, created on first call (its record loads the stored dictionary or writes the
    /// defaults).
    static VRLSettingDataManager* sharedManager();
    /// Forgets the shared instance, so that the next sharedManager() reads the user defaults afresh (tests).
    static void resetSharedManagerForTesting();

    VRLSettingDataManager() = default;
    VRLSettingDataManager(const VRLSettingDataManager&) = delete;
    VRLSettingDataManager& operator=(const VRLSettingDataManager&) = delete;

    bool saveData() { return record.saveData(); }
    bool saveDataInBackground() { return record.saveDataInBackground(); }
    bool loadData() { return record.loadData(); }
    VRLSettingRecord& settingRecord() { return record; }
    void setSettingRecord(const VRLSettingRecord& newRecord) { record = newRecord; }

    void setDriverType(const std::string& type);
    std::optional<std::string> driverType() const;
    void setDeviceName(const std::string& name);
    std::optional<std::string> deviceName() const;
    /// Output port name -> rate in Hz.
    void setSampleRate(const platform::PropertyValue::Dictionary& rates);
    /// Empty when the stored value is no dictionary (the default number 0 included).
    platform::PropertyValue::Dictionary sampleRate() const;
    void setSynchronizeSampleRate(bool on);
    bool synchronizeSampleRate() const;
    void setBufferSize(unsigned frames);
    unsigned bufferSize() const;
    void setChannels(unsigned pair);
    unsigned channels() const;
    void setRealTimeConversion(unsigned mode);
    unsigned realTimeConversion() const;
    void setResumePlayback(bool on);
    /// True when missing.
    bool resumePlayback() const;
    void setPlayerMode(unsigned mode);
    unsigned playerMode() const;
    void setRepeat(unsigned repeat);
    unsigned repeat() const;
    void setMasterVolume(float db);
    float masterVolume() const;
    void setMasterVolumeEnabled(bool on);
    bool masterVolumeEnabled() const;
    /// Stored as given; nothing removes the entry.
    void setCurrentSongInfo(const std::optional<platform::PropertyValue::Data>& data);
    std::optional<platform::PropertyValue::Data> currentSongInfo() const;
    void setCurrentTimeBarPosition(float fraction);
    float currentTimeBarPosition() const;
    void setSongOrder(const platform::PropertyValue::Array& records);
    /// Empty when the stored value is no array.
    platform::PropertyValue::Array songOrder() const;
    void setShuffledSongOrder(const platform::PropertyValue::Array& records);
    platform::PropertyValue::Array shuffledSongOrder() const;
    void setSongListType(int64_t type);
    int64_t songListType() const;
    void setSongListSortType(int64_t type);
    int64_t songListSortType() const;

    /// The indices of the keys.
    enum Key {
        DriverType = 0,
        DeviceName,
        SampleRate,
        SynchronizeSampleRate,
        BufferSize,
        Channels,
        RealTimeConversion,
        AutoAdjustPlaybackVolume,
        ResumePlayback,
        PlayerMode,
        Repeat,
        MasterVolume,
        MasterVolumeEnabled,
        CurrentSongInfo,
        CurrentTimeBarPosition,
        SongOrder,
        ShuffledSongOrder,
        SongListType,
        SongListSortType
    };

private:
    std::optional<std::string> stringValue(Key key) const;
    bool boolValue(Key key, bool missing) const;
    unsigned unsignedValue(Key key) const;
    int64_t integerValue(Key key) const;
    float floatValue(Key key) const;
    platform::PropertyValue::Array arrayValue(Key key) const;

    VRLSettingRecord record;
};
