// Render-thread CPU time per second of output of the output device (device render path, DoP packing, float to
// S32 conversion, ALSA writes) for PCM and DoP, into ALSA's null PCM paced far faster than real time. The
// reported time of each iteration is that CPU time per second of output; the client renders a constant pattern
// so that its own cost stays out of the figure.
#include "engine/player/audiodevice/AudioIODeviceCallback.h"
#include "engine/player/audiodevice/iOSAudioDSDIODevice.h"
#include "platform/session/AudioSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{

class ConstantClient : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallback(const float**, int, float** outputs, int numOutputs, int numSamples) override
    {
        for (int ch = 0; ch < numOutputs; ++ch) {
            if (dsd)
                std::memset(outputs[ch], 0x69, static_cast<size_t>(numSamples / 8));
            else
                std::fill(outputs[ch], outputs[ch] + numSamples, 0.25f);
        }
    }
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override { dsd = device->getCurrentBitDepth() == 1; }
    void audioDeviceStopped() override {}

private:
    bool dsd = false;
};

void renderCpuPerOutputSecond(benchmark::State& state, double rate)
{
    session::AudioSession& session = session::AudioSession::sharedInstance();
    session.setAlsaConfiguration("pcm.virelo_bench { type null }\n");
    session.setOutputDeviceName("virelo_bench");
    session.setPacingSpeed(2000.0);
    ConstantClient client;
    juce::iOSAudioDSDIODevice device;
    juce::BigInteger outputs;
    outputs.setRange(0, 2, true);
    if (!device.open({}, outputs, rate, 1024).empty()) {
        state.SkipWithError("cannot open the device");
        return;
    }
    device.start(&client);
    const double hardwareRate = session.sampleRate();
    for (auto _ : state) {
        const uint64_t before = device.getOutputUnit()->framesWritten();
        device.startOutputUnit();
        while (device.getOutputUnit()->framesWritten() < before + static_cast<uint64_t>(hardwareRate))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        device.stopOutputUnit();
        const double seconds = static_cast<double>(device.getOutputUnit()->framesWritten() - before) / hardwareRate;
        state.SetIterationTime(device.getOutputUnit()->renderThreadCpuSeconds() / seconds);
    }
    device.stop();
    device.close();
    session.setOutputDeviceName("");
    session.setAlsaConfiguration("");
    session.setPacingSpeed(1.0);
}

void BM_RenderCpuPcm44k1(benchmark::State& state)
{
    renderCpuPerOutputSecond(state, 44100.0);
}
void BM_RenderCpuPcm192k(benchmark::State& state)
{
    renderCpuPerOutputSecond(state, 192000.0);
}
void BM_RenderCpuDop64(benchmark::State& state)
{
    renderCpuPerOutputSecond(state, 2822400.0);
}
void BM_RenderCpuDop256(benchmark::State& state)
{
    renderCpuPerOutputSecond(state, 11289600.0);
}

} // namespace

BENCHMARK(BM_RenderCpuPcm44k1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderCpuPcm192k)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderCpuDop64)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderCpuDop256)->UseManualTime()->Unit(benchmark::kMicrosecond);
