// CPU cost of the players per second of audio: the player thread (read, convert, ring) plus the render side
// (ring, chain, output stage), counted as process CPU time while a render loop of the benchmark's own plays
// a synthetic song as fast as the player thread keeps up. Goals: DoP direct under 0.5 % and PCM 44.1 kHz to
// DSD128 through the modulator under 25 % of one core.
#include "engine/player/players/CAudioFilePlayerDsdOutputX.h"
#include "engine/player/players/CAudioFilePlayerPcmOutputX.h"
#include "engine/player/transport/VRLPlayerListener.h"

#include "engine/foundation/input/CAudioPlayerInput.h"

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

/// An hour-long stereo DSD stream from a table of varied bytes (the direct path passes any bytes through).
class DsdInput : public CAudioPlayerInput
{
public:
    explicit DsdInput(uint32_t r) : rate(r), table(65536)
    {
        uint32_t x = 12345;
        for (auto& b : table) {
            x = x * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(x >> 24);
        }
    }
    uint32_t getSampleRate() override { return rate; }
    uint32_t getBitsPerSample() override { return 1; }
    uint32_t getChannelCount() override { return 2; }
    int64_t getFrameCount() override { return int64_t{rate} * 3600; }
    int64_t getPosition() override { return position; }
    int64_t seek(int64_t frame) override { return position = std::clamp<int64_t>(frame, 0, getFrameCount()) / 8 * 8; }
    bool isOnOpticalDisc() override { return false; }
    bool reopen() override { return true; }
    int64_t readDsd(uint8_t* const* planes, int64_t bits, int64_t bitOffset) override
    {
        const int64_t n = std::min(bits, getFrameCount() - position) / 8;
        for (int64_t done = 0; done < n;) {
            const int64_t at = (position / 8 + done) % static_cast<int64_t>(table.size());
            const int64_t chunk = std::min<int64_t>(n - done, static_cast<int64_t>(table.size()) - at);
            for (unsigned ch = 0; ch < 2; ++ch)
                if (planes[ch] != nullptr)
                    std::copy_n(table.data() + at, chunk, planes[ch] + bitOffset / 8 + done);
            done += chunk;
        }
        position += n * 8;
        return n * 8;
    }

private:
    uint32_t rate;
    std::vector<uint8_t> table;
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

/// Plays one second of audio per iteration through a player's render entry in blocks of `block` samples (the
/// planes sized for floats, read as bytes by the DSD player); reports the process CPU time per second of audio
/// in percent of one core.
void runPlayer(benchmark::State& state, CAudioFilePlayerBase& player, CAudioPlayerInput& input, float outputRate,
               bool highQuality, int64_t block)
{
    player.setOutputSampleRate(outputRate);
    if (highQuality)
        player.setHighQuality(true);
    player.attachInput(&input);
    player.play();
    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    float* out[2] = {left.data(), right.data()};
    const auto perIteration = static_cast<int64_t>(outputRate);
    double cpu = 0.0;
    int64_t rendered = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        for (int64_t done = 0; done < perIteration;) {
            const int64_t got = player.renderOutput(nullptr, out, block);
            if (got == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200)); // waiting for the player thread
            done += got;
            rendered += got;
        }
        cpu += processCpuSeconds() - before;
        benchmark::DoNotOptimize(left.data());
    }
    const double audioSeconds = static_cast<double>(rendered) / outputRate;
    state.counters["cpu_percent_of_core"] = audioSeconds > 0.0 ? 100.0 * cpu / audioSeconds : 0.0;
    player.detachInput();
}

void runPcm(benchmark::State& state, uint32_t sourceRate, float outputRate, bool highQuality)
{
    NoListener listener;
    ToneInput input(sourceRate);
    CAudioFilePlayerPcmOutputX player(2, &listener);
    runPlayer(state, player, input, outputRate, highQuality, 512);
}

void runDsd(benchmark::State& state, CAudioPlayerInput& input, float outputRate, bool highQuality)
{
    NoListener listener;
    CAudioFilePlayerDsdOutputX player(2, &listener);
    runPlayer(state, player, input, outputRate, highQuality, 8192); // one-bit samples: 512 DoP frames
}

void BM_DopDirectDsd64(benchmark::State& state)
{
    DsdInput input(2822400);
    runDsd(state, input, 2822400.0f, false);
}
void BM_Pcm44kToDsd128Light(benchmark::State& state)
{
    ToneInput input(44100);
    runDsd(state, input, 5644800.0f, false);
}
void BM_Pcm44kToDsd128HighQuality(benchmark::State& state)
{
    ToneInput input(44100);
    runDsd(state, input, 5644800.0f, true);
}

// A DXD source on DSD64: decimated by 2 into the high-quality table's 192 kHz row, against a 192 kHz source.
void BM_Pcm384kToDsd64HighQuality(benchmark::State& state)
{
    ToneInput input(384000);
    runDsd(state, input, 2822400.0f, true);
}
void BM_Pcm192kToDsd64HighQuality(benchmark::State& state)
{
    ToneInput input(192000);
    runDsd(state, input, 2822400.0f, true);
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
BENCHMARK(BM_DopDirectDsd64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcm44kToDsd128Light)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcm44kToDsd128HighQuality)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcm192kToDsd64HighQuality)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pcm384kToDsd64HighQuality)->Unit(benchmark::kMillisecond)->UseRealTime();
