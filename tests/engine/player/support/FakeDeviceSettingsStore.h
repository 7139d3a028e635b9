#pragma once
// The device manager's settings store for the engine's tests: keeps the values in memory, like the settings
// controller above the engine keeps them in the user defaults (nothing stored reads back as 0, no rates as none).
// It installs itself as the manager's store for its lifetime.
#include "engine/player/audiodevice/VRLAudioDeviceManager.h"

#include <map>
#include <string>

namespace playertest
{

class FakeDeviceSettingsStore : public VRLAudioDeviceSettingsStore
{
public:
    FakeDeviceSettingsStore() { VRLAudioDeviceManager::setSettingsStore(this); }
    ~FakeDeviceSettingsStore() override { VRLAudioDeviceManager::setSettingsStore(nullptr); }
    FakeDeviceSettingsStore(const FakeDeviceSettingsStore&) = delete;
    FakeDeviceSettingsStore& operator=(const FakeDeviceSettingsStore&) = delete;

    std::map<std::string, unsigned> getSampleRates() const override { return rates; }
    void setSampleRates(const std::map<std::string, unsigned>& r) override { rates = r; }
    unsigned getChannels() const override { return channels; }
    void setChannels(unsigned pair) override { channels = pair; }
    unsigned getBufferSize() const override { return bufferSize; }
    void setBufferSize(unsigned frames) override { bufferSize = frames; }

private:
    std::map<std::string, unsigned> rates;
    unsigned channels = 0;
    unsigned bufferSize = 0;
};

} // namespace playertest
