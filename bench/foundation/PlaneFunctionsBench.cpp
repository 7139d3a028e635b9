// The float plane functions on stereo blocks, beside plain scalar loops of the same work
// (compiled without vectorisation) for comparison.
#include "engine/foundation/util/DsdHelpers.h"
#include "engine/foundation/util/SampleHelpers.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

// Times the plane functions over stereo blocks, with scalar loops as a baseline for gain and peak.
// Planes supplies the data for most of the benchmarks: random float inputs, separate output planes
// and random integers, with pointer arrays in the form the functions take. Since results go to
// separate planes, the input stays unchanged and needs no refill between iterations. The DSD
// expansion uses its own byte buffer, as it writes eight floats per input byte.
struct Planes {
    explicit Planes(size_t frames) : left(frames), right(frames), outLeft(frames), outRight(frames)
    {
        // The fixed seed repeats the same data on each run, so a function and its scalar
        // counterpart see equal input.
        std::mt19937 rng(1);
        // The range passes full scale on purpose of the clamp: about a third of the samples lie
        // outside -1 to 1 and are changed by it.
        std::uniform_real_distribution<float> dist(-1.5f, 1.5f);
        for (size_t i = 0; i < frames; ++i) {
            left[i] = dist(rng);
            right[i] = dist(rng);
        }
        // One allocation holds both channels: the first half is the left plane and the second
        // half, from index frames, is the right.
        ints.resize(frames * 2);
        for (auto& x : ints)
            x = static_cast<int32_t>(rng());
    }
    // These must stay declared before src and dst, whose initialisers read data() from them.
    // Resizing a vector later, or copying the struct, would leave the pointers aimed at the wrong
    // memory.
    std::vector<float> left, right, outLeft, outRight;
    std::vector<int32_t> ints;
    const float* src[2] = {left.data(), right.data()};
    float* dst[2] = {outLeft.data(), outRight.data()};
};

// A GCC function attribute that keeps the loops scalar even where the build's optimisation level
// would vectorise them. A compiler that ignores it may vectorise the baseline and spoil the
// comparison.
#define VRL_NO_VECTORIZE __attribute__((optimize("no-tree-vectorize")))

VRL_NO_VECTORIZE void scalarGain(const float* const* s, float* const* d, uint64_t n, unsigned ch, float g)
{
    for (unsigned c = 0; c < ch; ++c)
        for (uint64_t i = 0; i < n; ++i)
            d[c][i] = s[c][i] * g;
}

// Starts from zero, so an empty block gives 0. The samples -1.2 and 0.5 give 1.2. A NaN fails the
// comparison and leaves the peak as it was.
VRL_NO_VECTORIZE float scalarPeak(const float* s, uint64_t n)
{
    float p = 0.0f;
    for (uint64_t i = 0; i < n; ++i) {
        const float a = s[i] < 0 ? -s[i] : s[i];
        p = a > p ? a : p;
    }
    return p;
}

void BM_ApplyGain(benchmark::State& state)
{
    const auto n = static_cast<uint64_t>(state.range(0));
    Planes p(n);
    for (auto _ : state) {
        applyGain(p.src, p.dst, n, 2, 0.7f);
        // The outputs are never read here, so this keeps the compiler from discarding the stores.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * 2));
}

void BM_ApplyGainScalarLoop(benchmark::State& state)
{
    const auto n = static_cast<uint64_t>(state.range(0));
    Planes p(n);
    for (auto _ : state) {
        scalarGain(p.src, p.dst, n, 2, 0.7f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * 2));
}

void BM_HalveSamples(benchmark::State& state)
{
    const auto n = static_cast<uint64_t>(state.range(0));
    Planes p(n);
    for (auto _ : state) {
        halveSamples(p.src, p.dst, n, 2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * 2));
}

void BM_ClampSamples(benchmark::State& state)
{
    const auto n = static_cast<uint64_t>(state.range(0));
    Planes p(n);
    for (auto _ : state) {
        clampSamples(p.src, p.dst, n, 2, -1.0f, 1.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * 2));
}

void BM_Int32ToFloat(benchmark::State& state)
{
    const auto n = static_cast<uint64_t>(state.range(0));
    Planes p(n);
    // The second plane starts n integers into the shared array, which holds 2 * n.
    const int32_t* src[2] = {p.ints.data(), p.ints.data() + n};
    for (auto _ : state) {
        int32ToFloat(src, p.dst, n, 2, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * 2));
}

void BM_FindPeakLevel(benchmark::State& state)
{
    const auto n = static_cast<uint64_t>(state.range(0));
    Planes p(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(findPeakLevel(p.left.data(), n));
    // Only the left plane is scanned, so items are n, not n * 2 as in the stereo benchmarks.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_FindPeakScalarLoop(benchmark::State& state)
{
    const auto n = static_cast<uint64_t>(state.range(0));
    Planes p(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(scalarPeak(p.left.data(), n));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_ApplyFadeIn(benchmark::State& state)
{
    const auto n = static_cast<uint64_t>(state.range(0));
    Planes p(n);
    for (auto _ : state) {
        applyFadeIn(p.src, p.dst, n, 2, n * 4, 0, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * 2));
}

void BM_ExpandDsdToFloat(benchmark::State& state)
{
    const auto n = static_cast<uint64_t>(state.range(0));
    std::vector<uint8_t> bytes(n, 0x96);
    // One float per DSD bit: 512 bytes fill 4096 floats.
    std::vector<float> out(n * 8);
    const uint8_t* src[1] = {bytes.data()};
    float* dst[1] = {out.data()};
    for (auto _ : state) {
        expandDsdToFloat(src, dst, n, 1, 0);
        benchmark::ClobberMemory();
    }
    // Counts input bytes of the single channel, not the floats written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
}

} // namespace

// The scalar loops are registered with the same block sizes as the functions they mirror, so each
// pair compares directly.
BENCHMARK(BM_ApplyGain)->Arg(512)->Arg(4096);
BENCHMARK(BM_ApplyGainScalarLoop)->Arg(512)->Arg(4096);
BENCHMARK(BM_HalveSamples)->Arg(512)->Arg(4096);
BENCHMARK(BM_ClampSamples)->Arg(512)->Arg(4096);
BENCHMARK(BM_Int32ToFloat)->Arg(512)->Arg(4096);
BENCHMARK(BM_FindPeakLevel)->Arg(512)->Arg(4096);
BENCHMARK(BM_FindPeakScalarLoop)->Arg(512)->Arg(4096);
BENCHMARK(BM_ApplyFadeIn)->Arg(512)->Arg(4096);
BENCHMARK(BM_ExpandDsdToFloat)->Arg(512)->Arg(4096);
