#pragma once
// The stored settings around one run of virelo-cli play. The run plays with its options, and with the defaults of
// the options not given, yet it stores none of them: every save of the run writes the choices (play mode, repeat,
// rate synchronisation, conversion, the application volume and its switch) as they were stored when the run
// began, by the window or an earlier run, and leaves the stored rates of the outputs as they were. A setting the
// user changes while the run plays (the volume's level, from the watch remote or the desktop) is stored as the user
// left it, and where playback stands is stored as every save stores it.
//
// It stands between the settings controller and the host and device manager the controller saves: installed once
// the stored settings are loaded and before the options are applied, it takes the host's place in the controller
// (saving the host's state, then putting the stored choices back over the run's) and the controller's place in the
// device manager (forwarding everything but the outputs' rates). Main thread.
#include "app/services/VRLSettingController.h"

#include "engine/player/audiodevice/VRLAudioDeviceManager.h"

#include "platform/foundation/PropertyValue.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class VRLHost;

class CliStoredSettings : public VRLSettingHostState, public VRLAudioDeviceSettingsStore
{
public:
    /// Keeps the choices as now stored and installs itself.
    CliStoredSettings(VRLSettingController& settings, VRLHost& host);
    /// Gives the controller its host and the device manager its store back.
    ~CliStoredSettings() override;
    CliStoredSettings(const CliStoredSettings&) = delete;
    CliStoredSettings& operator=(const CliStoredSettings&) = delete;

    /// The run's options are applied: the volume the host has now is the run's own, and any other the user's.
    void runOptionsApplied();

    // VRLSettingHostState
    void saveState() override;
    bool restoreState() override;

    // VRLAudioDeviceSettingsStore
    std::map<std::string, unsigned> getSampleRates() const override;
    /// The rates the run used (the one --rate fixed, or each song's) stay the run's own: nothing is stored.
    void setSampleRates(const std::map<std::string, unsigned>& rates) override;
    unsigned getChannels() const override;
    void setChannels(unsigned pair) override;
    unsigned getBufferSize() const override;
    void setBufferSize(unsigned frames) override;
    void deviceSettingsDidChange() override;

private:
    VRLSettingController& settings;
    VRLHost& host;
    /// The stored value of each choice when the run began (nullopt: not stored), by the settings' key index.
    std::vector<std::pair<int, std::optional<platform::PropertyValue>>> storedChoices;
    /// The run's volume: whether the application volume is in use, and its level.
    bool runVolumeEnabled = false;
    float runVolume = 0.0f;
    /// The user changed the volume's level during the run: from then on the host's level is stored.
    bool volumeChangedByUser = false;
    /// The user switched the application volume during the run: from then on the host's switch is stored.
    bool volumeSwitchChangedByUser = false;
};
