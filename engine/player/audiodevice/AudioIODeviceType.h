#pragma once
// The device type interface, shaped after JUCE's but slimmed (JUCE's audio-devices module is not built).
namespace juce
{

class AudioIODevice;

class AudioIODeviceType
{
public:
    virtual int getDefaultDeviceIndex(bool forInput) const = 0;
    /// A new device owned by the caller, or null.
    virtual AudioIODevice* createDevice() = 0;
    virtual ~AudioIODeviceType() = default;
};

} // namespace juce
