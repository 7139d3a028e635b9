#pragma once
// The DSD-capable output device. It sets up the audio session and one output unit, and runs in one of two
// modes chosen by open:
// - PCM mode: the hardware runs at the asked rate; the client fills 32-bit float planes, which are interleaved
//   into the unit's stereo float stream.
// - 1-bit mode (2822400 Hz and up): the hardware runs at a sixteenth of the DSD rate; the client writes two DSD
//   bytes per hardware frame and channel, and the device packs them as DSD over PCM (DoP): a marker byte that
//   alternates 0x05 / 0xFA from frame to frame, the earlier DSD byte, the later one, and a zero low byte.
//
// The render callback holds the device lock while it calls the client; start and stop take it only to swap the
// client pointer. Every buffer is sized by open; the render path allocates nothing.
#include "engine/player/audiodevice/AudioIODevice.h"
#include "engine/player/audiodevice/AudioIODeviceCallback.h"

#include "platform/audiounit/AudioOutputUnit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace juce
{

class iOSAudioDSDIODevice : public AudioIODevice
{
public:
    iOSAudioDSDIODevice();
    ~iOSAudioDSDIODevice() override;

    std::vector<std::string> getOutputChannelNames() override;
    std::vector<std::string> getInputChannelNames() override;
    std::vector<double> getAvailableSampleRates() override;
    std::vector<int> getAvailableBufferSizes() override;
    /// The buffer sizes the device offers once opened at the given rate: in 1-bit mode the single fixed size,
    /// otherwise the PCM sizes (whatever mode the device is in now).
    static std::vector<int> getBufferSizesForRate(double sampleRate);
    std::string open(const BigInteger& inputChannels, const BigInteger& outputChannels, double sampleRate,
                     int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start(AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;
    bool setAudioPreprocessingEnabled(bool shouldBeEnabled) override;
    void startOutputUnit() override;
    /// Safe from the render callback: there it only asks the unit to stop after the block.
    void stopOutputUnit() override;
    bool isOutputUnitRunning() override;
    /// The running unit holds sound the card has still to play (a stop would let the card play it out first).
    bool isOutputUnitPlayingOut();
    void restartOutputUnit() override;
    /// Stops the unit and lets its PCM go (other programs may use the card), the device staying open with its
    /// configuration; acquireOutputUnit() takes the PCM again. Control threads only.
    void releaseOutputUnit();
    /// A unit for the open device, made again after releaseOutputUnit(); false when there is none (the device is
    /// closed, or the route's PCM cannot be had).
    bool acquireOutputUnit();

    /// The output unit (null when none): its statistics for tools and tests.
    const audiounit::AudioOutputUnit* getOutputUnit() const { return audioUnit.get(); }

    /// The DoP marker bytes, chosen per frame by a process-wide counter.
    static constexpr uint8_t kDopMarkers[2] = {0x05, 0xFA};
    /// The DSD silence pattern the rest of the engine uses (as many ones as zeros).
    static constexpr uint8_t kDsdSilence = 0x96;

private:
    bool createAudioUnit();
    void disposeAudioUnit();
    void pointChannelsAtScratch();
    static audiounit::OSStatus renderCallback(void* context, audiounit::AudioUnitRenderActionFlags* flags,
                                              const audiounit::AudioTimeStamp* timeStamp, uint32_t busNumber,
                                              uint32_t numFrames, audiounit::AudioBufferList* data);
    /// Fills one block of the unit's stream; true when the block is silence (PCM below 24 bits' resolution, or
    /// the DSD silence pattern throughout).
    bool render(uint32_t numFrames, audiounit::AudioBufferList* data);

    std::recursive_mutex deviceLock;
    AudioIODeviceCallback* callback = nullptr;
    audiounit::AudioStreamBasicDescription streamFormat;
    std::unique_ptr<audiounit::AudioOutputUnit> audioUnit;
    bool opened = false;
    std::atomic<bool> unitRunning{false};
    int numInputChannels = 2;
    int numOutputChannels = 2;
    AudioBuffer<float> scratch{1, 2};
    float* inputChannelPointers[3] = {};
    float* outputChannelPointers[3] = {};
    int firstInputChannel = -1;
    int firstOutputChannel = -1;
    bool dsdMode = false;
    const bool offerDsdRates = true;

    static std::atomic<uint32_t> stereoMarkerCounter;
    static std::atomic<uint32_t> monoMarkerCounter;
};

} // namespace juce
