#include "tools/virelo-cli/CliStoredSettings.h"

#include "app/host/VRLHost.h"
#include "app/services/VRLSettingDataManager.h"

namespace
{

using Key = VRLSettingDataManager::Key;

/// The choices the host saves with its state (VRLHostSavedState).
constexpr Key kChoices[] = {Key::PlayerMode,         Key::Repeat,       Key::SynchronizeSampleRate,
                            Key::RealTimeConversion, Key::MasterVolume, Key::MasterVolumeEnabled};

VRLSettingRecord& storedRecord()
{
    return VRLSettingDataManager::sharedManager()->settingRecord();
}

} // namespace

CliStoredSettings::CliStoredSettings(VRLSettingController& controller, VRLHost& playbackHost)
    : settings(controller), host(playbackHost)
{
    for (const Key key : kChoices) {
        const platform::PropertyValue* stored = storedRecord().getSettingInformationWithKeyIndex(key);
        storedChoices.emplace_back(key,
                                   stored != nullptr ? std::optional<platform::PropertyValue>(*stored) : std::nullopt);
    }
    runOptionsApplied();
    VRLSettingController::setHostState(this);
    VRLAudioDeviceManager::setSettingsStore(this);
}

CliStoredSettings::~CliStoredSettings()
{
    VRLAudioDeviceManager::setSettingsStore(&settings);
    VRLSettingController::setHostState(&host);
}

void CliStoredSettings::runOptionsApplied()
{
    runVolumeEnabled = host.isMasterVolumeEnabled();
    runVolume = host.getMasterVolume();
}

void CliStoredSettings::saveState()
{
    host.saveState();
    // Nothing but the user changes the run's volume once it plays (the watch remote, the desktop): a level other
    // than the run's is the user's, and stays so. The switch of the application volume stays as stored: --volume
    // turned it on for this run alone, and a level set meanwhile does not make it the user's.
    if (host.getMasterVolume() != runVolume)
        volumeChangedByUser = true;
    if (host.isMasterVolumeEnabled() != runVolumeEnabled)
        volumeSwitchChangedByUser = true;
    for (const auto& [key, value] : storedChoices) {
        if ((volumeChangedByUser && key == Key::MasterVolume) ||
            (volumeSwitchChangedByUser && key == Key::MasterVolumeEnabled))
            continue;
        storedRecord().setSettingInformationWithKeyIndex(key, value.value_or(platform::PropertyValue()));
        // The run's options set some of these (the volume, say): what goes back is not the user's to store.
        storedRecord().forgetSetByUser(key);
    }
}

bool CliStoredSettings::restoreState()
{
    return host.restoreState();
}

std::map<std::string, unsigned> CliStoredSettings::getSampleRates() const
{
    return settings.getSampleRates();
}

void CliStoredSettings::setSampleRates(const std::map<std::string, unsigned>&) {}

unsigned CliStoredSettings::getChannels() const
{
    return settings.getChannels();
}

void CliStoredSettings::setChannels(unsigned pair)
{
    settings.setChannels(pair);
}

unsigned CliStoredSettings::getBufferSize() const
{
    return settings.getBufferSize();
}

void CliStoredSettings::setBufferSize(unsigned frames)
{
    settings.setBufferSize(frames);
}

void CliStoredSettings::deviceSettingsDidChange()
{
    settings.deviceSettingsDidChange();
}
