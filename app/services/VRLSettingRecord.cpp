#include "app/services/VRLSettingRecord.h"

#include "platform/foundation/UserDefaults.h"

#include <algorithm>

using platform::PropertyValue;

const std::array<const char*, VRLSettingRecord::kNumKeys>& VRLSettingRecord::keys()
{
    static const std::array<const char*, kNumKeys> names{"Driver Type",
                                                         "Device",
                                                         "SampleRate",
                                                         "Synchronize SampleRate",
                                                         "BufferSize",
                                                         "Channels",
                                                         "Real-Time Conversion",
                                                         "Auto Adjust Playback Volume",
                                                         "Resume Playback",
                                                         "Player Mode",
                                                         "Repeat",
                                                         "Master Volume",
                                                         "Master Volume Enabled",
                                                         "Current Song Info",
                                                         "Current TimeBar Position",
                                                         "Song Order",
                                                         "Shuffled Song Order",
                                                         "SongList Type,",
                                                         "SongList SortType,"};
    return names;
}

const std::array<int, 6>& VRLSettingRecord::playbackKeyIndices()
{
    // "Current Song Info", "Current TimeBar Position", "Song Order", "Shuffled Song Order", "SongList Type,",
    // "SongList SortType,".
    static const std::array<int, 6> indices{13, 14, 15, 16, kSongListTypeIndex, kSongListSortTypeIndex};
    return indices;
}

std::vector<std::vector<std::string>> VRLSettingRecord::takePlacesWrittenWhole()
{
    std::vector<std::vector<std::string>> places;
    if (playbackWrite == PlaybackWrite::Whole)
        for (const int index : playbackKeyIndices())
            places.push_back({kSettingsKey, keys()[static_cast<size_t>(index)]});
    for (const int index : setByUser)
        places.push_back({kSettingsKey, keys()[static_cast<size_t>(index)]});
    setByUser.clear();
    return places;
}

void VRLSettingRecord::markSetByUser(int index)
{
    if (index >= 0 && index < kNumKeys && std::find(setByUser.begin(), setByUser.end(), index) == setByUser.end())
        setByUser.push_back(index);
}

void VRLSettingRecord::forgetSetByUser(int index)
{
    setByUser.erase(std::remove(setByUser.begin(), setByUser.end(), index), setByUser.end());
}

VRLSettingRecord::VRLSettingRecord()
{
    setupRecords();
}

void VRLSettingRecord::setupRecords()
{
    if (loadData())
        return;
    dictionary = createDefaultSetting();
    saveData();
}

PropertyValue::Dictionary VRLSettingRecord::createDefaultSetting()
{
    const auto& k = keys();
    PropertyValue::Dictionary defaults;
    defaults[k[0]] = "";
    defaults[k[1]] = "";
    defaults[k[2]] = 0;
    defaults[k[3]] = false;
    defaults[k[4]] = 0;
    defaults[k[5]] = 0;
    defaults[k[6]] = 0;
    defaults[k[7]] = 0;
    defaults[k[8]] = true;
    defaults[k[9]] = 1;
    defaults[k[10]] = 0;
    defaults[k[11]] = 0.0f;
    defaults[k[12]] = false;
    defaults[k[14]] = 0.0f;
    defaults[k[17]] = 1;
    defaults[k[18]] = 2;
    return defaults;
}

void VRLSettingRecord::resetAllRecords()
{
    dictionary = createDefaultSetting();
}

int VRLSettingRecord::numOfSettings() const
{
    return dictionary ? static_cast<int>(dictionary->size()) : 0;
}

void VRLSettingRecord::setSettingInformationWithKeyIndex(int index, PropertyValue value)
{
    if (!dictionary || index < 0 || index >= kNumKeys)
        return;
    if (value.isNull())
        dictionary->erase(keys()[static_cast<size_t>(index)]);
    else
        (*dictionary)[keys()[static_cast<size_t>(index)]] = std::move(value);
}

const PropertyValue* VRLSettingRecord::getSettingInformationWithKeyIndex(int index) const
{
    if (!dictionary || index < 0 || index >= kNumKeys)
        return nullptr;
    auto found = dictionary->find(keys()[static_cast<size_t>(index)]);
    return found != dictionary->end() ? &found->second : nullptr;
}

PropertyValue::Dictionary VRLSettingRecord::dictionaryToStore() const
{
    PropertyValue::Dictionary stored = *dictionary;
    if (playbackWrite != PlaybackWrite::Kept)
        return stored;
    // Not this program's to store: the song, its orders and the position stay as the store holds them, so they are
    // no change of this one's. The list's type and sort are the library and page the user browses: those change
    // here only when the user changes them in this program, and such a change is stored as any setting's.
    const auto held = platform::UserDefaults::standard().objectForKey(kSettingsKey);
    const PropertyValue::Dictionary* heldEntries = held ? held->dictionaryIf() : nullptr;
    for (const int index : playbackKeyIndices()) {
        if (index == kSongListTypeIndex || index == kSongListSortTypeIndex)
            continue;
        const std::string key = keys()[static_cast<size_t>(index)];
        stored.erase(key);
        if (heldEntries == nullptr)
            continue;
        if (const auto found = heldEntries->find(key); found != heldEntries->end())
            stored.emplace(key, found->second);
    }
    return stored;
}

bool VRLSettingRecord::saveData()
{
    if (!dictionary)
        return false;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setObject(dictionaryToStore(), kSettingsKey, takePlacesWrittenWhole());
    return defaults.synchronize();
}

bool VRLSettingRecord::saveDataInBackground()
{
    if (!dictionary)
        return false;
    platform::UserDefaults::standard().setObjectsInBackground({{kSettingsKey, dictionaryToStore()}},
                                                              takePlacesWrittenWhole());
    return true;
}

bool VRLSettingRecord::loadData()
{
    const auto stored = platform::UserDefaults::standard().objectForKey(kSettingsKey);
    const PropertyValue::Dictionary* found = stored ? stored->dictionaryIf() : nullptr;
    if (found == nullptr) {
        dictionary.reset();
        return false;
    }
    dictionary = *found;
    return true;
}
