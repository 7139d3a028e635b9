#include "app/services/VRLSettingController.h"

#include "app/services/VRLSettingDataManager.h"

#include "engine/player/audiodevice/VRLAudioDeviceManager.h"

#include "platform/foundation/UserDefaults.h"

#include <limits>

using platform::PropertyValue;

namespace
{

VRLSettingController* instance = nullptr;
VRLSettingHostState* hostState = nullptr;

void putLittleEndian(uint8_t* out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t getLittleEndian(const uint8_t* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(in[i]) << (8 * i);
    return value;
}

PropertyValue::Array encodeList(const std::vector<VRLSongIdentifier>& songs)
{
    PropertyValue::Array list;
    list.reserve(songs.size());
    for (const VRLSongIdentifier& song : songs) {
        const VRLSettingController::SongRecord record = VRLSettingController::encodeSongRecord(song);
        list.emplace_back(PropertyValue::Data(record.begin(), record.end()));
    }
    return list;
}

std::vector<VRLSongIdentifier> decodeList(const PropertyValue::Array& list)
{
    std::vector<VRLSongIdentifier> songs;
    songs.reserve(list.size());
    for (const PropertyValue& item : list) {
        const PropertyValue::Data* bytes = item.dataIf();
        songs.push_back(bytes != nullptr ? VRLSettingController::decodeSongRecord(*bytes) : VRLSongIdentifier());
    }
    return songs;
}

} // namespace

VRLSettingController::VRLSettingController()
    : deferredSave(std::make_unique<VRLDeferredSave>([this] {
          // Before the first load the dictionary and the device manager do not hold the user's choices yet.
          if (loaded)
              saveInBackground();
      }))
{
}

VRLSettingController::~VRLSettingController() = default;

VRLSettingController* VRLSettingController::createInstance()
{
    if (instance == nullptr)
        instance = new VRLSettingController();
    VRLSettingDataManager::sharedManager();
    VRLAudioDeviceManager::setSettingsStore(instance);
    return instance;
}

VRLSettingController* VRLSettingController::getInstance()
{
    return instance;
}

void VRLSettingController::deleteInstance()
{
    if (instance != nullptr)
        VRLAudioDeviceManager::setSettingsStore(nullptr);
    delete instance;
    instance = nullptr;
}

void VRLSettingController::setHostState(VRLSettingHostState* host)
{
    hostState = host;
}

void VRLSettingController::load()
{
    data().loadData();
    VRLAudioDeviceManager::getInstance()->restoreFromSettings();
    if (hostState != nullptr)
        hostState->restoreState();
    loaded = true;
}

void VRLSettingController::save()
{
    // This save writes everything the deferred one would; the other deferred saves (the equaliser's) hand their
    // values to the user defaults first, so that this write takes them along.
    deferredSave->cancel();
    saving = true; // the equaliser's pending save is written with this one, which takes the record along
    VRLDeferredSave::runPendingSaves();
    saving = false;
    if (hostState != nullptr)
        hostState->saveState();
    VRLAudioDeviceManager::getInstance()->saveToSettings();
    data().saveData();
}

void VRLSettingController::settingsDidChange()
{
    deferredSave->changed();
}

void VRLSettingController::userDidSet(VRLSettingDataManager::Key key)
{
    data().settingRecord().markSetByUser(key);
    settingsDidChange();
}

void VRLSettingController::saveWithChoice()
{
    if (!loaded || saving)
        return;
    deferredSave->cancel();
    saveInBackground();
}

void VRLSettingController::saveBeforeExit()
{
    // The writes of this save wait their turn and are made as one, at the end, with the whole wait for the lock.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.beginExitSave();
    save();
    defaults.synchronizeBeforeExit();
}

void VRLSettingController::saveInBackground()
{
    // Where playback stands goes with every write, taken whole: a song stored at one moment and lists stored at
    // another would resume as neither.
    if (hostState != nullptr)
        hostState->saveState();
    VRLAudioDeviceManager::getInstance()->saveToSettings();
    data().saveDataInBackground();
}

void VRLSettingController::setSampleRates(const std::map<std::string, unsigned>& rates)
{
    PropertyValue::Dictionary stored;
    for (const auto& [port, rate] : rates)
        stored[port] = rate;
    data().setSampleRate(stored);
}

std::map<std::string, unsigned> VRLSettingController::getSampleRates() const
{
    std::map<std::string, unsigned> rates;
    for (const auto& [port, value] : data().sampleRate()) {
        const std::optional<int64_t> rate = value.isNumber() ? value.toInteger() : std::nullopt;
        if (rate && *rate >= 0 && *rate <= std::numeric_limits<unsigned>::max())
            rates.emplace(port, static_cast<unsigned>(*rate));
    }
    return rates;
}

void VRLSettingController::setCurrentSongInfo(const VRLSongIdentifier& song)
{
    const SongRecord record = encodeSongRecord(song);
    data().setCurrentSongInfo(PropertyValue::Data(record.begin(), record.end()));
}

VRLSongIdentifier VRLSettingController::getCurrentSongInfo() const
{
    const std::optional<PropertyValue::Data> stored = data().currentSongInfo();
    return stored ? decodeSongRecord(*stored) : VRLSongIdentifier();
}

void VRLSettingController::setSongOrder(const std::vector<VRLSongIdentifier>& songs)
{
    data().setSongOrder(encodeList(songs));
}

std::vector<VRLSongIdentifier> VRLSettingController::getSongOrder() const
{
    return decodeList(data().songOrder());
}

void VRLSettingController::setShuffledSongOrder(const std::vector<VRLSongIdentifier>& songs)
{
    data().setShuffledSongOrder(encodeList(songs));
}

std::vector<VRLSongIdentifier> VRLSettingController::getShuffledSongOrder() const
{
    return decodeList(data().shuffledSongOrder());
}

VRLSettingController::SongRecord VRLSettingController::encodeSongRecord(const VRLSongIdentifier& song)
{
    SongRecord record{};
    record[0] = song.isiPodLibrary ? 1 : 0;
    putLittleEndian(&record[8], song.songID);
    record[16] = song.playlistInfo.isEmpty ? 1 : 0;
    record[17] = song.playlistInfo.songListType;
    putLittleEndian(&record[24], song.playlistInfo.playlistPlayOrder);
    putLittleEndian(&record[32], song.playlistInfo.playlistID);
    return record;
}

VRLSongIdentifier VRLSettingController::decodeSongRecord(const PropertyValue::Data& bytes)
{
    VRLSongIdentifier song;
    // Only a whole record is taken: a shorter or longer item is not one, and mixing it over the default record
    // would give a song that was never stored.
    if (bytes.size() != kSongRecordSize)
        return song;
    song.isiPodLibrary = bytes[0] != 0;
    song.songID = getLittleEndian(&bytes[8]);
    song.playlistInfo.isEmpty = bytes[16] != 0;
    song.playlistInfo.songListType = bytes[17];
    song.playlistInfo.playlistPlayOrder = getLittleEndian(&bytes[24]);
    song.playlistInfo.playlistID = getLittleEndian(&bytes[32]);
    return song;
}
