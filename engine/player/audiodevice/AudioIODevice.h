#pragma once
// The output device interface, shaped after JUCE's but slimmed and using standard strings and vectors (JUCE's
// audio-devices module is not built). The output-unit operations at the end are ours: opening and starting a
// device installs its client, while sound flows only between startOutputUnit and stopOutputUnit.
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace juce
{

class AudioIODeviceCallback;

class AudioIODevice
{
public:
    /// The names are not kept.
    AudioIODevice(const std::string& deviceName, const std::string& typeName)
    {
        (void)deviceName;
        (void)typeName;
    }
    virtual ~AudioIODevice() = default;

    virtual std::vector<std::string> getOutputChannelNames() = 0;
    virtual std::vector<std::string> getInputChannelNames() = 0;
    virtual std::vector<double> getAvailableSampleRates() = 0;
    virtual std::vector<int> getAvailableBufferSizes() = 0;
    /// Empty on success, else an error text.
    virtual std::string open(const BigInteger& inputChannels, const BigInteger& outputChannels, double sampleRate,
                             int bufferSizeSamples) = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    virtual void start(AudioIODeviceCallback* callback) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() = 0;
    virtual int getCurrentBufferSizeSamples() = 0;
    virtual double getCurrentSampleRate() = 0;
    virtual int getCurrentBitDepth() = 0;
    virtual int getOutputLatencyInSamples() = 0;
    virtual int getInputLatencyInSamples() = 0;
    virtual bool hasControlPanel() const { return false; }
    virtual bool showControlPanel() { return false; }
    virtual bool setAudioPreprocessingEnabled(bool shouldBeEnabled)
    {
        (void)shouldBeEnabled;
        return false;
    }
    virtual void startOutputUnit() {}
    virtual void stopOutputUnit() {}
    virtual bool isOutputUnitRunning() { return false; }
    virtual void restartOutputUnit() {}
};

} // namespace juce
