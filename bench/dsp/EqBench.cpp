// The ten-band equaliser on one channel: one active band (one stage) and all ten bands (five stages).
#include "engine/dsp/eq/C10BandEqualizerDoublePrecisionPcm.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Times the equaliser on a sine block with a chosen number of boosted bands. All ten bands get a
// type, a side and a frequency first, then the gain loop raises only the first ones, and the timed
// loop filters a working copy of the block.
void BM_EqTenBand(benchmark::State& state)
{
    const auto bands = static_cast<int>(state.range(0));
    const auto count = static_cast<int32_t>(state.range(1));
    C10BandEqualizerDoublePrecisionPcm eq;
    const double freqs[10] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    for (int b = 0; b < 10; ++b) {
        eq.setType(b == 0 || b == 9 ? 1 : 0, b);
        eq.setShelfSide(b == 9 ? 1 : 0, b);
        eq.setFrequency(b, freqs[b]);
    }
    for (int b = 0; b < bands; ++b)
        eq.setGain(b, 3.0);
    std::vector<float> src(static_cast<size_t>(count)), s(src.size());
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<float>(0.25 * std::sin(0.05 * static_cast<double>(i)));
    for (auto _ : state) {
        // The equaliser works in place, so without this copy each iteration would filter the
        // previous result again and the level would drift.
        std::copy(src.begin(), src.end(), s.begin());
        eq.process(s.data(), count);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// 4093 is odd, so a vector loop has a remainder to handle, which 4096 does not leave.
BENCHMARK(BM_EqTenBand)->Args({1, 512})->Args({10, 512})->Args({10, 4096})->Args({10, 4093});
} // namespace
