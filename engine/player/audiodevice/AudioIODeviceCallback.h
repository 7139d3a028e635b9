#pragma once
// The device callback interface, shaped after JUCE's but declared by us (JUCE's audio-devices module is not
// built): the device calls it to render each block and around the installation of a client.
#include <string>

namespace juce
{

class AudioIODevice;

class AudioIODeviceCallback
{
public:
    virtual ~AudioIODeviceCallback() = default;

    /// Renders one block on the render thread. In the device's 1-bit mode numSamples counts DSD bits per
    /// channel and each output plane receives numSamples / 8 bytes.
    virtual void audioDeviceIOCallback(const float** inputChannelData, int numInputChannels, float** outputChannelData,
                                       int numOutputChannels, int numSamples) = 0;
    /// Called by the device's start before the callback is installed.
    virtual void audioDeviceAboutToStart(AudioIODevice* device) = 0;
    /// Called by the device's stop after the callback was removed.
    virtual void audioDeviceStopped() = 0;
    /// A further notification; the device never calls it.
    virtual void audioDeviceError(const std::string& errorMessage) { (void)errorMessage; }
};

} // namespace juce
