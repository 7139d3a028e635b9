#pragma once
// Shared by the output-device and device-manager tests: routes the audio session into ALSA's `file` plugin over
// `null` (or an in-process test PCM) through testsupport::SessionRoute, and a client that renders known PCM or
// DSD patterns.
#include "engine/player/audiodevice/AudioIODeviceCallback.h"
#include "engine/player/audiodevice/iOSAudioDSDIODevice.h"
#include "platform/session/AudioSession.h"

#include "tests/support/AlsaTestPcm.h"
#include "tests/support/AudioRoute.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace devicetest
{

/// 24-bit test value per frame and channel.
inline int32_t pcmValue(uint64_t frame, int channel)
{
    const uint32_t mixed = static_cast<uint32_t>(frame * 2654435761u + static_cast<uint64_t>(channel) * 40503u);
    return static_cast<int32_t>(mixed << 8) >> 8;
}

/// DSD test byte per hardware frame, channel and half (0: the earlier byte).
inline uint8_t dsdByte(uint64_t frame, int channel, int half)
{
    return static_cast<uint8_t>(frame * 7u + static_cast<uint64_t>(channel) * 101u + static_cast<uint64_t>(half) * 53u);
}

template <typename Predicate> bool waitFor(Predicate done, double seconds = 5.0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Renders the patterns above: PCM floats, or in 1-bit mode two DSD bytes per frame; from call silentFromCall on
/// (when above 0), silence (zeros, or the DSD silence pattern).
class PatternClient : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallback(const float**, int, float** outputs, int numOutputs, int numSamples) override
    {
        const bool dsd = bitDepth == 1;
        const int frames = dsd ? numSamples / 16 : numSamples;
        const int call = calls.load() + 1;
        const bool silent = silentFromCall > 0 && call >= silentFromCall;
        for (int ch = 0; ch < numOutputs; ++ch) {
            if (dsd) {
                auto* bytes = reinterpret_cast<uint8_t*>(outputs[ch]);
                for (int i = 0; i < frames; ++i) {
                    const uint64_t k = frame + static_cast<uint64_t>(i);
                    bytes[2 * i] = silent ? juce::iOSAudioDSDIODevice::kDsdSilence : dsdByte(k, ch, 0);
                    bytes[2 * i + 1] = silent ? juce::iOSAudioDSDIODevice::kDsdSilence : dsdByte(k, ch, 1);
                }
            } else {
                for (int i = 0; i < frames; ++i) {
                    const int32_t value = silent ? 0 : pcmValue(frame + static_cast<uint64_t>(i), ch);
                    outputs[ch][i] = static_cast<float>(value) / 8388608.0f;
                }
            }
        }
        frame += static_cast<uint64_t>(frames);
        lastNumSamples.store(numSamples);
        lastNumOutputs.store(numOutputs);
        calls.store(call);
        if (call == stopOutputAtCall && device != nullptr)
            device->stopOutputUnit();
    }
    void audioDeviceAboutToStart(juce::AudioIODevice* startingDevice) override
    {
        ++aboutToStart;
        bitDepth = startingDevice->getCurrentBitDepth();
        device = startingDevice;
    }
    void audioDeviceStopped() override { ++stopped; }

    uint64_t frame = 0; // render thread
    int bitDepth = 32;
    juce::AudioIODevice* device = nullptr;
    int stopOutputAtCall = 0;
    int silentFromCall = 0;
    std::atomic<int> calls{0};
    std::atomic<int> lastNumSamples{-1};
    std::atomic<int> lastNumOutputs{-1};
    std::atomic<int> aboutToStart{0};
    std::atomic<int> stopped{0};
};

using testsupport::SessionRoute;

inline juce::BigInteger channels(std::initializer_list<int> list)
{
    juce::BigInteger bits;
    for (int channel : list)
        bits.setBit(channel);
    return bits;
}

/// Frames the device's unit has written so far (0 without a unit).
inline uint64_t framesWritten(juce::iOSAudioDSDIODevice& device)
{
    const audiounit::AudioOutputUnit* unit = device.getOutputUnit();
    return unit != nullptr ? unit->framesWritten() : 0;
}

} // namespace devicetest
