#include "app/services/VRLEQManager.h"

#include "app/services/VRLSettingController.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>

namespace
{

// Bands 32 Hz .. 16 kHz, then the master gain, in dB.
struct FactoryPreset {
    const char* name;
    float gains[VRL10BandEQParameter::bandCount + 1];
};

const FactoryPreset factoryTable[] = {
    {"Bass Booster", {5, 4, 3.5f, 2, 1, 0, 0, 0, 0, 0, 0}},
    {"Bass Reducer", {-5, -4, -3.5f, -2, -1, 0, 0, 0, 0, 0, 0}},
    {"Flat", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"Treble Booster", {0, 0, 0, 0, 0, 1, 2, 3.5f, 4, 5, 0}},
    {"Treble Reducer", {0, 0, 0, 0, 0, -1, -2, -3.5f, -4, -5, 0}},
    {"Small Speaker", {5, 4, 3.5f, 2, 1, 0, -1, -2.5f, -3.5f, -4, 0}},
    {"Vocal Booster", {-1.5f, -3, -3, 1.5f, 4, 4, 3, 1.5f, 0.5f, -1.5f, 0}},
};

const char* const keyMasterGain = "EQ:MasterGain";
const char* const keyName = "EQ:Name";
const char* const keySwitch = "EQ:Switch";

std::string bandKey(int band)
{
    return "EQ:Gain" + std::to_string(band);
}

// Cuts UTF-8 text to at most maxBytes without splitting a character.
std::string limitName(std::string name)
{
    if (name.size() <= VRLEQManager::maxPresetNameBytes)
        return name;
    size_t end = VRLEQManager::maxPresetNameBytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    name.resize(end);
    return name;
}

// A damaged preset file is renamed, not deleted, so that it can still be looked at.
void setAside(const std::filesystem::path& file)
{
    std::filesystem::path aside = file;
    aside += ".damaged-" + std::to_string(std::time(nullptr));
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
}

std::mutex& sharedMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<VRLEQHostControl>& sharedHostSlot()
{
    static std::shared_ptr<VRLEQHostControl> slot;
    return slot;
}

// Stands in while no host was installed: holds the gains it is given and never bypasses.
class DetachedHostControl : public VRLEQHostControl
{
public:
    bool isEQBypassed() override { return false; }
    float getEQMasterGain() override { return master; }
    void setEQMasterGain(float gainDb) override { master = gainDb; }
    float getEQBandGain(int band) override
    {
        return band >= 0 && band < VRL10BandEQParameter::bandCount ? bands[static_cast<size_t>(band)] : 0.0f;
    }
    void setEQBandGain(float gainDb, int band) override
    {
        if (band >= 0 && band < VRL10BandEQParameter::bandCount)
            bands[static_cast<size_t>(band)] = gainDb;
    }

private:
    float master = 0.0f;
    std::array<float, VRL10BandEQParameter::bandCount> bands{};
};

} // namespace

namespace
{
VRLEQManager*& sharedModel()
{
    static VRLEQManager* model = nullptr;
    return model;
}
} // namespace

VRLEQManager* VRLEQManager::sharedInstance()
{
    static std::once_flag created;
    std::call_once(created, [] {
        std::shared_ptr<VRLEQHostControl> host;
        {
            std::lock_guard<std::mutex> guard(sharedMutex());
            host = sharedHostSlot();
        }
        if (!host)
            host = std::make_shared<DetachedHostControl>();
        // Lives until the process ends, as the model of the running application.
        auto* model = new VRLEQManager(std::move(host), platform::UserDefaults::standard(), userPresetsFilePath());
        std::lock_guard<std::mutex> guard(sharedMutex());
        sharedModel() = model;
    });
    std::lock_guard<std::mutex> guard(sharedMutex());
    return sharedModel();
}

void VRLEQManager::setSharedHostControl(std::shared_ptr<VRLEQHostControl> hostControl)
{
    VRLEQManager* model = nullptr;
    {
        std::lock_guard<std::mutex> guard(sharedMutex());
        sharedHostSlot() = hostControl;
        model = sharedModel();
    }
    // A model made before the host existed drives the new host from now on, starting from the gains it holds.
    if (model != nullptr)
        model->setHostControl(std::move(hostControl));
}

void VRLEQManager::setHostControl(std::shared_ptr<VRLEQHostControl> hostControl)
{
    host = hostControl ? std::move(hostControl) : std::make_shared<DetachedHostControl>();
    pushGainsToHost();
}

VRLEQManager::VRLEQManager(std::shared_ptr<VRLEQHostControl> hostControl, platform::UserDefaults& store,
                           std::filesystem::path file)
    : host(std::move(hostControl)), defaults(store), presetsFile(std::move(file))
{
    if (!host)
        host = std::make_shared<DetachedHostControl>();
    setUpPresets();
    loadUserPresets();
    settingName = "Manual";
    eqSwitchValue = false;
    eqGain = 0.0f;
    eqBandGainValue.fill(0.0f);
    loadCurrentSettings();
    // What was just read is what the defaults hold.
    deferredSave.cancel();
}

std::filesystem::path VRLEQManager::userPresetsFilePath()
{
    return platform::AppFolders::library() / userPresetsFileName;
}

void VRLEQManager::setUpPresets()
{
    factoryPresets.clear();
    for (const auto& row : factoryTable) {
        VRL10BandEQParameter preset;
        preset.setName(row.name);
        for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
            preset.setEQGain(row.gains[band], band);
        preset.setMasterGain(row.gains[VRL10BandEQParameter::bandCount]);
        factoryPresets.push_back(std::move(preset));
    }
}

bool VRLEQManager::eqSwitchEnabled() const
{
    return !host->isEQBypassed();
}

bool VRLEQManager::eqSwitch() const
{
    return eqSwitchEnabled() && eqSwitchValue;
}

float VRLEQManager::effectiveGain(float gainDb) const
{
    return eqSwitchValue && eqSwitchEnabled() ? gainDb : 0.0f;
}

void VRLEQManager::setEqSwitch(bool on)
{
    // The switch cannot be turned on while the output bypasses the equaliser (DSD output, say); the user's stored
    // choice is kept as it is, so that the curve is heard again when the bypass ends.
    if (on && !eqSwitchEnabled())
        return;
    // The user's word is stored also where this program holds it already: another program may have stored the
    // other value since this one read the settings.
    markSetByUser(keySwitch);
    if (on == eqSwitchValue)
        deferredSave.changed();
    storeSwitch(on);
}

void VRLEQManager::markSetByUser(const std::string& key)
{
    const platform::UserDefaults::KeyPath place{key};
    if (std::find(setByUser.begin(), setByUser.end(), place) == setByUser.end())
        setByUser.push_back(place);
}

void VRLEQManager::storeSwitch(bool on)
{
    if (on == eqSwitchValue)
        return;
    eqSwitchValue = on;
    deferredSave.changed();
    setMasterGain(eqGain);
    for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
        setEQGain(eqBandGainValue[static_cast<size_t>(band)], band);
    platform::NotificationCenter::defaultCenter().post(eqSettingsChangedNotification);
    eqSwitchModified();
}

void VRLEQManager::setMasterGain(float gainDb)
{
    if (gainDb != eqGain) {
        eqGain = gainDb;
        currentEQSettingDidChange();
        deferredSave.changed();
    }
    setForceEQGain(effectiveGain(gainDb));
}

float VRLEQManager::retrieveEQGain(int band) const
{
    if (band < 0 || band >= VRL10BandEQParameter::bandCount)
        return 0.0f;
    return eqBandGainValue[static_cast<size_t>(band)];
}

void VRLEQManager::setEQGain(float gainDb, int band)
{
    // Only ten bands exist; any other index would write past the gains.
    if (band < 0 || band >= VRL10BandEQParameter::bandCount)
        return;
    float& stored = eqBandGainValue[static_cast<size_t>(band)];
    if (gainDb != stored) {
        stored = gainDb;
        currentEQSettingDidChange();
        deferredSave.changed();
    }
    setForceEQBandGain(effectiveGain(gainDb), band);
}

void VRLEQManager::setForceEQGain(float gainDb)
{
    if (host->getEQMasterGain() != gainDb)
        host->setEQMasterGain(gainDb);
}

void VRLEQManager::setForceEQBandGain(float gainDb, int band)
{
    if (host->getEQBandGain(band) != gainDb)
        host->setEQBandGain(gainDb, band);
}

void VRLEQManager::pushGainsToHost()
{
    host->setEQMasterGain(effectiveGain(eqGain));
    for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
        host->setEQBandGain(effectiveGain(eqBandGainValue[static_cast<size_t>(band)]), band);
}

void VRLEQManager::currentEQSettingDidChange()
{
    settingName = "Manual";
}

void VRLEQManager::setCurrentSettingName(std::string name)
{
    std::string limited = limitName(std::move(name));
    if (limited == settingName)
        return;
    settingName = std::move(limited);
    deferredSave.changed();
}

void VRLEQManager::set(const VRL10BandEQParameter* preset)
{
    if (preset == nullptr)
        return;
    // The preset may be one of our own lists' entries: work from a copy.
    const VRL10BandEQParameter applied = *preset;
    // A preset is the user's choice of the whole curve and its name, stored whole whatever this program held.
    markSetByUser(keyMasterGain);
    for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
        markSetByUser(bandKey(band));
    markSetByUser(keyName);
    setMasterGain(applied.masterGain());
    for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
        setEQGain(applied.retrieveEQGain(band), band);
    setCurrentSettingName(applied.name());
    platform::NotificationCenter::defaultCenter().post(eqSettingsChangedNotification);
    saveCurrentSettings();
}

void VRLEQManager::addUserPresetFromCurrentSetting()
{
    // The list is bounded so that the preset file stays within its size limit.
    if (userPresetList.size() >= maxUserPresets)
        return;
    VRL10BandEQParameter preset;
    preset.setName(settingName);
    preset.setMasterGain(eqGain);
    for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
        preset.setEQGain(retrieveEQGain(band), band);
    userPresetList.push_back(std::move(preset));
    saveUserPresets();
    userPresetsModified();
}

bool VRLEQManager::removeUserPresetAtIndex(size_t index)
{
    if (index >= userPresetList.size())
        return false;
    userPresetList.erase(userPresetList.begin() + static_cast<std::ptrdiff_t>(index));
    saveUserPresets();
    userPresetsModified();
    return true;
}

void VRLEQManager::saveCurrentSettings()
{
    deferredSave.cancel(); // this writes what it would

    // The thirteen keys are stored at once (as setFloat and setBool store them) and written to the defaults file
    // in one background write, which is their synchronisation: applying a preset never waits for the disk (a
    // write is an fsync), and the values read back at once.
    platform::PropertyValue::Dictionary setting;
    setting[keyMasterGain] = platform::PropertyValue(static_cast<double>(masterGain()));
    for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
        setting[bandKey(band)] = platform::PropertyValue(static_cast<double>(retrieveEQGain(band)));
    setting[keyName] = platform::PropertyValue(settingName);
    // The user's own switch, also while it reads off because the output bypasses the equaliser: a save made
    // during DSD output must not switch off the curve the user chose for PCM output.
    setting[keySwitch] = platform::PropertyValue(eqSwitchValue);
    // Where playback stands goes with every choice of the user: written first, on the same queue of writes, so that
    // a program killed once its choice is in the file is resumed where its playback stood at the choice.
    if (VRLSettingController* settings = VRLSettingController::getInstance())
        settings->saveWithChoice();
    defaults.setObjectsInBackground(setting, setByUser);
    setByUser.clear();
}

void VRLEQManager::loadCurrentSettings()
{
    // Values from the file are kept in the designed range, so a damaged file cannot reach the host with
    // enormous or non-numeric gains.
    if (defaults.objectForKey(keyMasterGain))
        setMasterGain(VRL10BandEQParameter::clampGain(defaults.floatForKey(keyMasterGain)));
    for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
        if (defaults.objectForKey(bandKey(band)))
            setEQGain(VRL10BandEQParameter::clampGain(defaults.floatForKey(bandKey(band))), band);
    if (defaults.objectForKey(keyName))
        setCurrentSettingName(defaults.stringForKey(keyName).value_or(""));
    // Loaded as stored even while the output bypasses the equaliser: it reads off and the host stays flat until
    // the bypass ends.
    if (defaults.objectForKey(keySwitch))
        storeSwitch(defaults.boolForKey(keySwitch));
}

void VRLEQManager::reloadForTesting(std::filesystem::path file)
{
    presetsFile = std::move(file);
    loadUserPresets();
    storeSwitch(false);
    setMasterGain(0.0f);
    for (int band = 0; band < VRL10BandEQParameter::bandCount; ++band)
        setEQGain(0.0f, band);
    setCurrentSettingName("Manual");
    loadCurrentSettings();
    deferredSave.cancel();
}

void VRLEQManager::loadUserPresets()
{
    userPresetList.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(presetsFile, ec))
        return;
    const auto size = std::filesystem::file_size(presetsFile, ec);
    if (ec)
        return;
    if (size > maxUserPresetsFileSize) {
        setAside(presetsFile);
        return;
    }
    std::ifstream in(presetsFile, std::ios::binary);
    if (!in)
        return;
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<size_t>(in.gcount()));
    const auto parsed = platform::PropertyValue::fromJson(text);
    if (!parsed || parsed->arrayIf() == nullptr) {
        setAside(presetsFile);
        return;
    }
    for (const auto& element : *parsed->arrayIf()) {
        const auto* record = element.dictionaryIf();
        if (record == nullptr)
            continue;
        VRL10BandEQParameter preset = VRL10BandEQParameter::decode(*record);
        preset.setName(limitName(preset.name()));
        userPresetList.push_back(std::move(preset));
        if (userPresetList.size() >= maxUserPresets)
            break;
    }
}

void VRLEQManager::saveUserPresets()
{
    platform::PropertyValue::Array records;
    for (const auto& preset : userPresetList)
        records.emplace_back(preset.encode());
    const std::string text = platform::PropertyValue(std::move(records)).toJson(true);
    // A failed write leaves the file as it was.
    if (text.size() <= maxUserPresetsFileSize)
        platform::writeFileAtomically(presetsFile, text);
}

void VRLEQManager::eqSwitchModified()
{
    dispatch::mainQueue().async([listener = watchListener] {
        if (auto watch = listener.lock())
            watch->eqSwitchDidChange();
    });
}

void VRLEQManager::userPresetsModified()
{
    dispatch::mainQueue().async([listener = watchListener] {
        if (auto watch = listener.lock())
            watch->presetEQSetDidChange();
    });
}
