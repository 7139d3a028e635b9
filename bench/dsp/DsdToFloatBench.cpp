// DSD-to-float converters: one stereo block of 4096 bytes per channel per iteration. Items are input bits.
#include "engine/dsp/dsd/CFsConverterDsdDecimation.h"
#include "engine/dsp/dsd/CFsConverterDsdDirect.h"
#include "engine/dsp/dsd/CFsConverterDsdInterpolation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

// kind: 0 direct, 1 direct filtering, 2 decimation, 3 interpolation.
void BM_DsdToFloat(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const bool hq = state.range(1) != 0;
    // The pointer is to the base class so that one timed loop serves the three converter classes.
    std::unique_ptr<CFsConverterDsdBase> conv;
    if (kind <= 1) {
        auto direct = std::make_unique<CFsConverterDsdDirect>(2, hq);
        // Called through the concrete pointer, before the object moves into the base pointer.
        if (kind == 1)
            direct->onGainChanged(1.0f);
        conv = std::move(direct);
    } else if (kind == 2) {
        conv = std::make_unique<CFsConverterDsdDecimation>(2, hq);
    } else {
        conv = std::make_unique<CFsConverterDsdInterpolation>(2, hq);
    }
    const size_t bytes = 4096;
    std::vector<uint8_t> a(bytes), b(bytes);
    // A fixed seed gives the same bytes on each run, so timings compare.
    uint32_t seed = 1;
    for (size_t i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The channels take different bytes of the state, both from its upper half, because the
        // low bits of a generator modulo 2^32 repeat after short periods.
        a[i] = static_cast<uint8_t>(seed >> 24);
        b[i] = static_cast<uint8_t>(seed >> 16);
    }
    // Room for two floats per input bit: 4096 * 16 = 65536 per channel.
    std::vector<float> oa(bytes * 16), ob(bytes * 16);
    const uint8_t* inP[2] = {a.data(), b.data()};
    float* outP[2] = {oa.data(), ob.data()};
    for (auto _ : state) {
        // The length is passed in bits, 4096 * 8 = 32768, not in bytes.
        benchmark::DoNotOptimize(conv->process(inP, outP, bytes * 8));
        benchmark::ClobberMemory();
    }
    // Bits of one channel are counted, so a stereo block adds 32768 items, not 65536.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * bytes * 8));
}
BENCHMARK(BM_DsdToFloat)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->ArgNames({"kind", "hq"});

} // namespace
