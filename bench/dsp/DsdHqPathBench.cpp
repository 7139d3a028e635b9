// The "High Quality" DSD64 -> 176.4 kHz stereo path as a player (or dsptool hq) runs it, piece by piece, in
// blocks of 65536 DSD samples per channel: the DSF reader's byte work (bit reversal into the float planes, then
// the in-place expansion of bits to +1/-1 floats), the two decimation stages alone (105 taps x8, 129 taps x2) and
// the whole converter. Items are DSD samples per channel. The stage benchmarks' argument picks the kernels
// (bench/dsp/KernelChoice.h).
#include "bench/dsp/KernelChoice.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz_FastRolloff.h"
#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/fir/FirKernels.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"
#include "engine/foundation/util/DsdHelpers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{

constexpr int64_t kBits = 65536;
constexpr int64_t kBytes = kBits / 8;

/// Two channels of random DSD bytes (MSB first) and float planes with room for their expansion.
struct DsdBlock {
    std::vector<uint8_t> bytes[2];
    std::vector<float> floats[2];
    std::vector<float> out[2];
    float* floatPtrs[2];
    float* outPtrs[2];
    DsdBlock()
    {
        uint32_t seed = 7;
        for (int c = 0; c < 2; ++c) {
            bytes[c].resize(kBytes);
            for (auto& b : bytes[c]) {
                seed = seed * 1664525u + 1013904223u;
                b = static_cast<uint8_t>(seed >> 24);
            }
            floats[c].resize(kBits);
            out[c].resize(kBits / 8 + 64);
            floatPtrs[c] = floats[c].data();
            outPtrs[c] = out[c].data();
        }
        expand();
    }
    /// What the reader does: bytes at the start of each float plane, expanded in place.
    void expand()
    {
        const uint8_t* src[2] = {bytes[0].data(), bytes[1].data()};
        uint8_t* dst[2] = {reinterpret_cast<uint8_t*>(floatPtrs[0]), reinterpret_cast<uint8_t*>(floatPtrs[1])};
        copyDsdBitReversed(src, dst, kBytes, 2, 0, 0);
        const uint8_t* inPlace[2] = {dst[0], dst[1]};
        expandDsdToFloat(inPlace, floatPtrs, kBytes, 2, 0);
    }
};

void DsdBitReverse(benchmark::State& state)
{
    DsdBlock b;
    const uint8_t* src[2] = {b.bytes[0].data(), b.bytes[1].data()};
    uint8_t* dst[2] = {reinterpret_cast<uint8_t*>(b.floatPtrs[0]), reinterpret_cast<uint8_t*>(b.floatPtrs[1])};
    for (auto _ : state) {
        benchmark::DoNotOptimize(copyDsdBitReversed(src, dst, kBytes, 2, 0, 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBits);
}

void DsdExpandInPlace(benchmark::State& state)
{
    DsdBlock b;
    uint8_t* dst[2] = {reinterpret_cast<uint8_t*>(b.floatPtrs[0]), reinterpret_cast<uint8_t*>(b.floatPtrs[1])};
    const uint8_t* src[2] = {dst[0], dst[1]};
    for (auto _ : state) {
        // The source bytes are rewritten each time, since the expansion overwrites them.
        for (int c = 0; c < 2; ++c)
            std::copy(b.bytes[c].begin(), b.bytes[c].end(), dst[c]);
        benchmark::DoNotOptimize(expandDsdToFloat(src, b.floatPtrs, kBytes, 2, 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBits);
}

void DsdExpandSeparate(benchmark::State& state)
{
    DsdBlock b;
    const uint8_t* src[2] = {b.bytes[0].data(), b.bytes[1].data()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(expandDsdToFloat(src, b.floatPtrs, kBytes, 2, 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBits);
}

void DsdHqStage1Decimation105x8(benchmark::State& state)
{
    firkernels::overrideKernels(benchKernels(state.range(0)));
    state.SetLabel(firkernels::active().name);
    DsdBlock b;
    CDecimationFilter f(2);
    f.setAttenuation(120.0);
    f.setupDecimation(105, 2822400, 158500, 8, 0.0);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.process(b.floatPtrs, b.outPtrs, int32_t(kBits)));
    state.SetItemsProcessed(int64_t(state.iterations()) * kBits);
    firkernels::overrideKernels(nullptr);
}

/// The second stage as the converter runs it: 1024 frames at 352.8 kHz per call (its buffer size).
void DsdHqStage2Decimation129x2(benchmark::State& state)
{
    firkernels::overrideKernels(benchKernels(state.range(0)));
    state.SetLabel(firkernels::active().name);
    DsdBlock b;
    CDecimationFilter f(2);
    f.setAttenuation(138.0);
    f.setupDecimation(129, 352800, 44000, 2, 6.020599913279624);
    for (auto _ : state)
        for (int64_t i = 0; i < kBits / 8; i += 1024) {
            float* in[2] = {b.floatPtrs[0] + i, b.floatPtrs[1] + i};
            benchmark::DoNotOptimize(f.process(in, b.outPtrs, 1024));
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBits);
    firkernels::overrideKernels(nullptr);
}

void DsdHqConverter(benchmark::State& state)
{
    DsdBlock b;
    CConverter2_8MHz_To_176_4kHz_FastRolloff conv(2, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(conv.process(b.floatPtrs, b.outPtrs, kBits));
    state.SetItemsProcessed(int64_t(state.iterations()) * kBits);
}

/// Reader byte work plus the real-time "High Quality" converter, per block.
void DsdHqReadAndConvert(benchmark::State& state)
{
    DsdBlock b;
    CRealTimeFsConverterPcmOutputHQ conv(2);
    conv.setRates(2822400, 176400);
    for (auto _ : state) {
        b.expand();
        benchmark::DoNotOptimize(conv.process(b.floatPtrs, b.outPtrs, int32_t(kBits)));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBits);
}

BENCHMARK(DsdBitReverse);
BENCHMARK(DsdExpandInPlace);
BENCHMARK(DsdExpandSeparate);
BENCHMARK(DsdHqStage1Decimation105x8)->DenseRange(0, 3);
BENCHMARK(DsdHqStage2Decimation129x2)->DenseRange(0, 3);
BENCHMARK(DsdHqConverter);
BENCHMARK(DsdHqReadAndConvert);

} // namespace
