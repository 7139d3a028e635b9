/*
 * A two-step factory: the free function makes the device type, and each createDevice call on that
 * type makes a new DSD output device.
 */
#include "engine/player/audiodevice/iOSAudioDSDIODeviceType.h"

#include "engine/player/audiodevice/iOSAudioDSDIODevice.h"

namespace juce
{

int iOSAudioDSDIODeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return forInput ? 0 : -1;
}

AudioIODevice* iOSAudioDSDIODeviceType::createDevice()
{
    return new iOSAudioDSDIODevice();
}

AudioIODeviceType* createAudioIODeviceType_iOSAudioDSD()
{
    return new iOSAudioDSDIODeviceType();
}

} // namespace juce
