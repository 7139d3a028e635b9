// The DSD peak meter: the per-byte detector and one read.
#include "engine/dsp/meters/CDsdPeakMeter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Feeds the DSD peak meter 4096 pseudo-random bytes that are the same on each run. One benchmark
// times process over the whole pattern; the other processes it once beforehand and times only
// getPeakDb.
std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (auto& b : v) {
        x = x * 1664525u + 1013904223u;
        // The top byte is used because the low bits of this generator have short periods.
        b = static_cast<uint8_t>(x >> 24);
    }
    return v;
}

void BM_MeterDsdProcess(benchmark::State& state)
{
    CDsdPeakMeter m(65536);
    m.setEnabled(true);
    const auto bytes = pattern(4096);
    for (auto _ : state)
        m.process(bytes.data(), bytes.size() * 8);
    // Throughput is in bytes, though process takes its length in bits.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MeterDsdProcess);

void BM_MeterDsdRead(benchmark::State& state)
{
    CDsdPeakMeter m(65536);
    m.setEnabled(true);
    const auto bytes = pattern(4096);
    m.process(bytes.data(), bytes.size() * 8);
    for (auto _ : state)
        benchmark::DoNotOptimize(m.getPeakDb());
}
BENCHMARK(BM_MeterDsdRead);
} // namespace
