// CPU cost of the players per second of audio: the player thread (read, convert, ring) plus the render side
// (ring, chain, output stage), counted as process CPU time while a render loop of the benchmark's own plays
// a synthetic song as fast as the player thread keeps up.
#include "players/CAudioFilePlayerPcmOutputX.h"
#include "transport/VRLPlayerListener.h"

#include "input/CAudioPlayerInput.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

/// An hour-long stereo tone from a one-second table, so that reading costs about what a cached file does.
class ToneInput : public CAudioPlayerInput
{
public:
    explicit ToneInput(uint32_t r) : rate(r), table(r)
    {
        for (uint32_t i = 0; i < r; ++i)
            table[i] = static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * 997.0 * i / r));
    }
    uint32_t getSampleRate() override { return rate; }
    uint32_t getBitsPerSample() override { return 24; }
    uint32_t getChannelCount() override { return 2; }
    int64_t getFrameCount() override { return int64_t{rate} * 3600; }
    int64_t getPosition() override { return position; }
    int64_t seek(int64_t frame) override { return position = std::clamp<int64_t>(frame, 0, getFrameCount()); }
    bool isOnOpticalDisc() override { return false; }
    bool reopen() override { return true; }
    int64_t readFloat(float* const* planes, int64_t frames, int64_t offset) override
    {
        const int64_t n = std::min(frames, getFrameCount() - position);
        for (int64_t done = 0; done < n;) {
            const int64_t at = (position + done) % rate;
            const int64_t chunk = std::min<int64_t>(n - done, rate - at);
            for (unsigned ch = 0; ch < 2; ++ch)
                if (planes[ch] != nullptr)
                    std::copy_n(table.data() + at, chunk, planes[ch] + offset + done);
            done += chunk;
        }
        position += n;
        return n;
    }

private:
    uint32_t rate;
    std::vector<float> table;
    int64_t position = 0;
};

class NoListener : public VRLPlayerListener
{
public:
    void playerDidStop() override {}
};

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

/// Plays `seconds` of audio per iteration; reports the process CPU time per second of audio in percent of
/// one core.
void runPcm(benchmark::State& state, uint32_t sourceRate, float outputRate, bool highQuality)
{
    NoListener listener;
    ToneInput input(sourceRate);
    CAudioFilePlayerPcmOutputX player(2, &listener);
    player.setOutputSampleRate(outputRate);
    if (highQuality)
        player.setHighQuality(true);
    player.attachInput(&input);
    player.play();
    constexpr int64_t kBlock = 512;
    std::vector<float> left(kBlock), right(kBlock);
    float* out[2] = {left.data(), right.data()};
    const auto perIteration = static_cast<int64_t>(outputRate); // one second of audio
    double cpu = 0.0;
    int64_t audioFrames = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        int64_t rendered = 0;
        while (rendered < perIteration) {
            const int64_t got = player.renderOutput(nullptr, out, kBlock);
            if (got == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200)); // waiting for the player thread
            rendered += got;
        }
        cpu += processCpuSeconds() - before;
        audioFrames += rendered;
        benchmark::DoNotOptimize(left.data());
    }
    const double audioSeconds = static_cast<double>(audioFrames) / outputRate;
    state.counters["cpu_percent_of_core"] = audioSeconds > 0.0 ? 100.0 * cpu / audioSeconds : 0.0;
    player.detachInput();
}

void BM_Pcm44kTo96kHighQuality(benchmark::State& state)
{
    runPcm(state, 44100, 96000.0f, true);
}
void BM_Pcm44kTo96kLightLoad(benchmark::State& state)
{
    runPcm(state, 44100, 96000.0f, false);
}
void BM_Pcm96kCopyThrough(benchmark::State& state)
{
    runPcm(state, 96000, 96000.0f, false);
}

} // namespace

BENCHMARK(BM_Pcm44kTo96kHighQuality)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcm44kTo96kLightLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcm96kCopyThrough)->Unit(benchmark::kMillisecond)->UseRealTime();
