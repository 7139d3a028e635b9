#include "app/services/VRLSettingRecord.h"

#include "platform/foundation/UserDefaults.h"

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
    static const std::array<int, 6> indices{13, 14, 15, 16, 17, 18};
    return indices;
}

std::vector<std::vector<std::string>> VRLSettingRecord::placesWrittenWhole() const
{
    std::vector<std::vector<std::string>> places;
    if (playbackWhole)
        for (const int index : playbackKeyIndices())
            places.push_back({kSettingsKey, keys()[static_cast<size_t>(index)]});
    return places;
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

bool VRLSettingRecord::saveData()
{
    if (!dictionary)
        return false;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setObject(*dictionary, kSettingsKey, placesWrittenWhole());
    return defaults.synchronize();
}

bool VRLSettingRecord::saveDataInBackground()
{
    if (!dictionary)
        return false;
    platform::UserDefaults::standard().setObjectsInBackground({{kSettingsKey, *dictionary}}, placesWrittenWhole());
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
