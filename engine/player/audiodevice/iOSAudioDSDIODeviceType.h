#pragma once
// The type of the DSD-capable output device.
#include "engine/player/audiodevice/AudioIODeviceType.h"

namespace juce
{

class iOSAudioDSDIODeviceType : public AudioIODeviceType
{
public:
    /// 0 for input, -1 for output.
    int getDefaultDeviceIndex(bool forInput) const override;
    /// A new iOSAudioDSDIODevice, owned by the caller.
    AudioIODevice* createDevice() override;
};

/// Creates the device type (owned by the caller).
AudioIODeviceType* createAudioIODeviceType_iOSAudioDSD();

} // namespace juce
