/*
 * Gives typed access to a keyed record of settings. Each setter hands its value to the record
 * under one key, and each getter looks the key up again and converts what it finds, so no typed
 * copy is held beside the record. A missing value or one of the wrong type never reaches the
 * caller as an error: it becomes a default or an empty optional, chosen by the shared helpers or
 * the getter. One shared instance is created on first request, and VRLSettingController works
 * through it. Setting a value here does not ask for a save; the controller does that separately.
 */
#include "app/services/VRLSettingDataManager.h"

#include <cmath>
#include <limits>

using platform::PropertyValue;

namespace
{
std::unique_ptr<VRLSettingDataManager>& sharedSlot()
{
    // A function-local static is built on the first call, so code that runs during the start-up of
    // other static objects can still use it.
    static std::unique_ptr<VRLSettingDataManager> manager;
    return manager;
}
} // namespace

VRLSettingDataManager* VRLSettingDataManager::sharedManager()
{
    auto& slot = sharedSlot();
    // The test and the creation take no lock, so calls have to come from one thread. The slot
    // keeps ownership, and callers must not delete the pointer.
    if (!slot)
        slot = std::make_unique<VRLSettingDataManager>();
    return slot.get();
}

void VRLSettingDataManager::resetSharedManagerForTesting()
{
    // Pointers handed out earlier dangle after this. The next sharedManager call builds a new
    // instance, which VRLSettingController picks up because it asks for the manager on each
    // access.
    sharedSlot().reset();
}

std::optional<std::string> VRLSettingDataManager::stringValue(Key key) const
{
    const PropertyValue* value = record.getSettingInformationWithKeyIndex(key);
    const std::string* text = value != nullptr ? value->stringIf() : nullptr;
    // The text is copied out, so the result stays valid when the record changes later.
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

bool VRLSettingDataManager::boolValue(Key key, bool missing) const
{
    const PropertyValue* value = record.getSettingInformationWithKeyIndex(key);
    const std::optional<bool> flag = value != nullptr ? value->toBool() : std::nullopt;
    // The caller's default covers both a missing key and a value that has no boolean reading.
    return flag.value_or(missing);
}

// A count: a negative or oversized number is no count and reads as missing.
unsigned VRLSettingDataManager::unsignedValue(Key key) const
{
    const PropertyValue* value = record.getSettingInformationWithKeyIndex(key);
    const std::optional<int64_t> number = value != nullptr ? value->toInteger() : std::nullopt;
    // The range is tested on the 64-bit number before the cast, which would otherwise wrap: with a
    // 32-bit unsigned, 4294967297 would become 1 and -1 would become 4294967295. Both read as 0
    // here, which a caller cannot tell from a stored 0.
    if (!number || *number < 0 || *number > std::numeric_limits<unsigned>::max())
        return 0;
    return static_cast<unsigned>(*number);
}

int64_t VRLSettingDataManager::integerValue(Key key) const
{
    const PropertyValue* value = record.getSettingInformationWithKeyIndex(key);
    // Unlike unsignedValue, negative numbers pass through unchanged; only a missing or non-integer
    // value becomes 0.
    return (value != nullptr ? value->toInteger() : std::nullopt).value_or(0);
}

// A volume or position that is not a finite float reads as missing: it would reach the audio path.
float VRLSettingDataManager::floatValue(Key key) const
{
    const PropertyValue* value = record.getSettingInformationWithKeyIndex(key);
    const std::optional<double> number = value != nullptr ? value->toDouble() : std::nullopt;
    if (!number)
        return 0.0f;
    const float result = static_cast<float>(*number);
    // The test comes after the narrowing because a finite double can be too large for a float:
    // 1e39 turns into infinity and so reads as 0.
    return std::isfinite(result) ? result : 0.0f;
}

PropertyValue::Array VRLSettingDataManager::arrayValue(Key key) const
{
    const PropertyValue* value = record.getSettingInformationWithKeyIndex(key);
    const PropertyValue::Array* list = value != nullptr ? value->arrayIf() : nullptr;
    // The whole list is copied, and its items are not checked; the reader of the list has to
    // handle items of an unexpected type.
    return list != nullptr ? *list : PropertyValue::Array();
}

void VRLSettingDataManager::setDriverType(const std::string& type)
{
    record.setSettingInformationWithKeyIndex(DriverType, type);
}

std::optional<std::string> VRLSettingDataManager::driverType() const
{
    return stringValue(DriverType);
}

void VRLSettingDataManager::setDeviceName(const std::string& name)
{
    record.setSettingInformationWithKeyIndex(DeviceName, name);
}

std::optional<std::string> VRLSettingDataManager::deviceName() const
{
    return stringValue(DeviceName);
}

void VRLSettingDataManager::setSampleRate(const PropertyValue::Dictionary& rates)
{
    // The dictionary is stored as a whole, so a port absent from the new one is not carried over
    // from the old.
    record.setSettingInformationWithKeyIndex(SampleRate, rates);
}

PropertyValue::Dictionary VRLSettingDataManager::sampleRate() const
{
    const PropertyValue* value = record.getSettingInformationWithKeyIndex(SampleRate);
    const PropertyValue::Dictionary* rates = value != nullptr ? value->dictionaryIf() : nullptr;
    // Only the outer type is checked. VRLSettingController::getSampleRates drops the entries whose
    // value is not a usable rate.
    return rates != nullptr ? *rates : PropertyValue::Dictionary();
}

void VRLSettingDataManager::setSynchronizeSampleRate(bool on)
{
    record.setSettingInformationWithKeyIndex(SynchronizeSampleRate, on);
}

bool VRLSettingDataManager::synchronizeSampleRate() const
{
    return boolValue(SynchronizeSampleRate, false);
}

void VRLSettingDataManager::setBufferSize(unsigned frames)
{
    record.setSettingInformationWithKeyIndex(BufferSize, frames);
}

unsigned VRLSettingDataManager::bufferSize() const
{
    // 0 stands for no usable stored size, so callers have to treat it as unset rather than as a
    // length.
    return unsignedValue(BufferSize);
}

void VRLSettingDataManager::setChannels(unsigned pair)
{
    record.setSettingInformationWithKeyIndex(Channels, pair);
}

unsigned VRLSettingDataManager::channels() const
{
    return unsignedValue(Channels);
}

void VRLSettingDataManager::setRealTimeConversion(unsigned mode)
{
    record.setSettingInformationWithKeyIndex(RealTimeConversion, mode);
}

unsigned VRLSettingDataManager::realTimeConversion() const
{
    return unsignedValue(RealTimeConversion);
}

void VRLSettingDataManager::setResumePlayback(bool on)
{
    record.setSettingInformationWithKeyIndex(ResumePlayback, on);
}

bool VRLSettingDataManager::resumePlayback() const
{
    // This flag defaults to on, unlike the other two boolean settings: playback resumes unless a
    // stored value says otherwise.
    return boolValue(ResumePlayback, true);
}

void VRLSettingDataManager::setPlayerMode(unsigned mode)
{
    record.setSettingInformationWithKeyIndex(PlayerMode, mode);
}

unsigned VRLSettingDataManager::playerMode() const
{
    return unsignedValue(PlayerMode);
}

void VRLSettingDataManager::setRepeat(unsigned repeat)
{
    record.setSettingInformationWithKeyIndex(Repeat, repeat);
}

unsigned VRLSettingDataManager::repeat() const
{
    return unsignedValue(Repeat);
}

void VRLSettingDataManager::setMasterVolume(float db)
{
    record.setSettingInformationWithKeyIndex(MasterVolume, db);
}

float VRLSettingDataManager::masterVolume() const
{
    // A missing volume reads as 0 dB, the top of the slider's scale and not silence.
    return floatValue(MasterVolume);
}

void VRLSettingDataManager::setMasterVolumeEnabled(bool on)
{
    record.setSettingInformationWithKeyIndex(MasterVolumeEnabled, on);
}

bool VRLSettingDataManager::masterVolumeEnabled() const
{
    // Off by default, so the 0 dB fallback of masterVolume is not in use until this is turned on.
    return boolValue(MasterVolumeEnabled, false);
}

void VRLSettingDataManager::setCurrentSongInfo(const std::optional<PropertyValue::Data>& data)
{
    // No data is stored as an empty value under the key, so that an earlier song does not stay
    // behind.
    if (data)
        record.setSettingInformationWithKeyIndex(CurrentSongInfo, *data);
    else
        record.setSettingInformationWithKeyIndex(CurrentSongInfo, PropertyValue());
}

std::optional<PropertyValue::Data> VRLSettingDataManager::currentSongInfo() const
{
    const PropertyValue* value = record.getSettingInformationWithKeyIndex(CurrentSongInfo);
    const PropertyValue::Data* data = value != nullptr ? value->dataIf() : nullptr;
    // The length of the data is not checked here; VRLSettingController::decodeSongRecord gives a
    // default identifier unless it is exactly 40 bytes.
    return data != nullptr ? std::optional<PropertyValue::Data>(*data) : std::nullopt;
}

void VRLSettingDataManager::setCurrentTimeBarPosition(float fraction)
{
    record.setSettingInformationWithKeyIndex(CurrentTimeBarPosition, fraction);
}

float VRLSettingDataManager::currentTimeBarPosition() const
{
    // A missing or non-finite position reads as 0, the start of the song.
    return floatValue(CurrentTimeBarPosition);
}

void VRLSettingDataManager::setSongOrder(const PropertyValue::Array& records)
{
    record.setSettingInformationWithKeyIndex(SongOrder, records);
}

PropertyValue::Array VRLSettingDataManager::songOrder() const
{
    // An empty array means either a stored empty list or none at all.
    return arrayValue(SongOrder);
}

void VRLSettingDataManager::setShuffledSongOrder(const PropertyValue::Array& records)
{
    // The shuffled order has its own key, so storing it leaves the plain order untouched.
    record.setSettingInformationWithKeyIndex(ShuffledSongOrder, records);
}

PropertyValue::Array VRLSettingDataManager::shuffledSongOrder() const
{
    return arrayValue(ShuffledSongOrder);
}

void VRLSettingDataManager::setSongListType(int64_t type)
{
    record.setSettingInformationWithKeyIndex(SongListType, type);
}

int64_t VRLSettingDataManager::songListType() const
{
    // 0 is returned both for a stored 0 and for no stored type.
    return integerValue(SongListType);
}

void VRLSettingDataManager::setSongListSortType(int64_t type)
{
    record.setSettingInformationWithKeyIndex(SongListSortType, type);
}

int64_t VRLSettingDataManager::songListSortType() const
{
    return integerValue(SongListSortType);
}
