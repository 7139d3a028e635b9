// PCM at the DSD rate to DSD bytes through the delta-sigma modulator, stereo, one thread.
// The counter "x_realtime" is the speed relative to playing the stream in real time.
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"
#include "engine/dsp/dsdout/DeltaSigmaQuadKernels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

void modulateStereo(benchmark::State& state, double dsdRate)
{
    constexpr int kBlock = 16384; // samples per channel per call
    std::vector<float> left(kBlock), right(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        left[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / dsdRate));
        right[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1500.0 * i / dsdRate + 0.3));
    }
    std::vector<uint8_t> outL(kBlock / 8), outR(kBlock / 8);
    const float* in[2] = {left.data(), right.data()};
    uint8_t* out[2] = {outL.data(), outR.data()};
    CDeltaSigmaModulatorMultiCh modulator(2);
    int64_t samples = 0;
    for (auto _ : state) {
        samples += modulator.process(in, out, kBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    state.SetItemsProcessed(samples);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(samples) / dsdRate, benchmark::Counter::kIsRate);
}

void BM_DeltaSigmaStereoDsd64(benchmark::State& state)
{
    modulateStereo(state, 2822400.0);
}
void BM_DeltaSigmaStereoDsd128(benchmark::State& state)
{
    modulateStereo(state, 5644800.0);
}

// The SSE2 loop alone (the baseline every x86-64 CPU runs), stereo as the adjuster lays it out: the
// two spare lanes repeat the second channel.
void BM_DeltaSigmaStereoDsd64Sse2(benchmark::State& state)
{
    constexpr int kBlock = 16384;
    constexpr double kRate = 2822400.0;
    std::vector<float> left(kBlock), right(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        left[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * i / kRate));
        right[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1500.0 * i / kRate + 0.3));
    }
    std::vector<uint8_t> outL(kBlock / 8), outR(kBlock / 8);
    const float* in[4] = {left.data(), right.data(), right.data(), right.data()};
    uint8_t* out[4] = {outL.data(), outR.data(), outR.data(), outR.data()};
    DeltaSigmaQuadState quad = deltaSigmaQuadInitialState();
    int64_t samples = 0;
    for (auto _ : state) {
        deltaSigmaQuadSse2(quad, in, out, kBlock / 8, false);
        samples += kBlock;
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    state.SetItemsProcessed(samples);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(samples) / kRate, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_DeltaSigmaStereoDsd64);
BENCHMARK(BM_DeltaSigmaStereoDsd128);
BENCHMARK(BM_DeltaSigmaStereoDsd64Sse2);
