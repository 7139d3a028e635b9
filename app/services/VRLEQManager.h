#pragma once
// The equaliser as the user sees it: the on/off switch, a master gain and ten band gains in dB, the name of the
// current setting, seven factory presets and the user's presets. The current setting lives in the user defaults,
// the user presets in a JSON file under the Library folder; the effective gains go to the playback host.
// A change of the switch or of a gain is written a moment after the last of a burst of changes (a dragged slider
// once), a preset at once; a killed program keeps them. Everything here runs on the main thread.
#include "app/services/VRL10BandEQParameter.h"
#include "app/services/VRLDeferredSave.h"

#include "platform/foundation/UserDefaults.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

/// The host's equaliser operations that the model drives (the playback host implements them).
class VRLEQHostControl
{
public:
    virtual ~VRLEQHostControl() = default;
    /// True while the host bypasses the equaliser (high output rates).
    virtual bool isEQBypassed() = 0;
    virtual float getEQMasterGain() = 0;
    virtual void setEQMasterGain(float gainDb) = 0;
    virtual float getEQBandGain(int band) = 0;
    virtual void setEQBandGain(float gainDb, int band) = 0;
};

/// Told on the main queue when the switch or the list of presets changed (the watch bridge implements it).
class VRLEQWatchListener
{
public:
    virtual ~VRLEQWatchListener() = default;
    virtual void eqSwitchDidChange() = 0;
    virtual void presetEQSetDidChange() = 0;
};

class VRLEQManager
{
public:
    /// Posted synchronously on the changing thread by set() and by setEqSwitch() when the switch changed.
    static constexpr const char* eqSettingsChangedNotification = "VRLHostEQSettingsChanged";
    /// The user-preset file, in the Library folder.
    static constexpr const char* userPresetsFileName = "user_preset_eq.dat";
    /// A larger preset file is treated as damaged.
    static constexpr std::uintmax_t maxUserPresetsFileSize = 1024 * 1024;
    /// Preset names are cut to this many bytes (at a character boundary).
    static constexpr size_t maxPresetNameBytes = 255;
    /// At most this many user presets are kept, so the file stays below its size limit.
    static constexpr size_t maxUserPresets = 500;

    /// The one model, created on first use (thread-safe) on the standard user defaults and the Library folder,
    /// driving the host installed with setSharedHostControl.
    static VRLEQManager* sharedInstance();
    /// The host that sharedInstance() drives (null: none). When the model already exists it drives the new host
    /// from now on and pushes its effective gains to it at once.
    static void setSharedHostControl(std::shared_ptr<VRLEQHostControl> host);

    /// A model on the given host, defaults and preset file: builds the presets, loads the user presets, then
    /// the stored current setting.
    VRLEQManager(std::shared_ptr<VRLEQHostControl> host, platform::UserDefaults& defaults,
                 std::filesystem::path presetsFile);
    VRLEQManager(const VRLEQManager&) = delete;
    VRLEQManager& operator=(const VRLEQManager&) = delete;

    /// The equaliser can be used now: the host does not bypass it.
    bool eqSwitchEnabled() const;
    /// The stored switch, but false while eqSwitchEnabled() is false.
    bool eqSwitch() const;
    /// Switches the equaliser; while the host bypasses it, it cannot be switched on and the stored choice stays.
    void setEqSwitch(bool on);

    float masterGain() const { return eqGain; }
    void setMasterGain(float gainDb);
    /// The stored gain of band 0..9 (0 dB for any other band).
    float retrieveEQGain(int band) const;
    /// Band 0..9; any other band is refused and changes nothing.
    void setEQGain(float gainDb, int band);

    /// Applies a preset (null does nothing), posts the change and saves the current setting.
    void set(const VRL10BandEQParameter* preset);

    const std::vector<VRL10BandEQParameter>& presets() const { return factoryPresets; }
    std::vector<VRL10BandEQParameter> userPresets() const { return userPresetList; }

    const std::string& currentSettingName() const { return settingName; }
    void setCurrentSettingName(std::string name);

    /// Appends the current setting as a user preset under the current name and saves the file.
    void addUserPresetFromCurrentSetting();
    /// Removes a user preset; false and no change when the index is not below the number of user presets.
    bool removeUserPresetAtIndex(size_t index);

    void saveCurrentSettings();
    void loadCurrentSettings();
    /// Back to the state of a model just made on its defaults and the preset file `file` (flat, switch off, then
    /// the user presets and the stored setting read again): a test process launches the application many times,
    /// each on other folders, while the shared model lives on.
    void reloadForTesting(std::filesystem::path file);
    /// True while a change of the switch or a gain waits for its deferred save.
    bool isSavePending() const { return deferredSave.isPending(); }

    /// Sends the effective master and band gains to the host again, whatever the host holds: the host has this
    /// called whenever its device starts, since the player then current may hold other gains, and whether the
    /// equaliser is bypassed follows the device's rate.
    void pushGainsToHost();

    /// Drives another host (null: a detached stand-in that only holds the gains) and pushes the gains to it.
    void setHostControl(std::shared_ptr<VRLEQHostControl> host);

    /// The listener told of switch and preset-list changes (held weakly).
    void setWatchListener(std::weak_ptr<VRLEQWatchListener> listener) { watchListener = std::move(listener); }

    /// The Library folder's "user_preset_eq.dat".
    static std::filesystem::path userPresetsFilePath();

private:
    /// Makes on the stored switch and gives the host the effective gains; announces a change.
    void storeSwitch(bool on);
    /// The user set the value under that key: the next save writes it whenever the file holds another value.
    void markSetByUser(const std::string& key);
    void setUpPresets();
    void loadUserPresets();
    void saveUserPresets();
    void currentEQSettingDidChange();
    void setForceEQGain(float gainDb);
    void setForceEQBandGain(float gainDb, int band);
    float effectiveGain(float gainDb) const;
    void eqSwitchModified();
    void userPresetsModified();

    std::shared_ptr<VRLEQHostControl> host;
    platform::UserDefaults& defaults;
    std::filesystem::path presetsFile;
    std::weak_ptr<VRLEQWatchListener> watchListener;

    bool eqSwitchValue = false;
    float eqGain = 0.0f;
    std::array<float, VRL10BandEQParameter::bandCount> eqBandGainValue{};
    std::vector<VRL10BandEQParameter> factoryPresets;
    std::vector<VRL10BandEQParameter> userPresetList;
    std::string settingName;
    /// The keys the user set since the last save (markSetByUser).
    std::vector<platform::UserDefaults::KeyPath> setByUser;
    /// Writes the current setting a moment after the user changed the switch or a gain.
    VRLDeferredSave deferredSave{[this] { saveCurrentSettings(); }};
};
