// The search for the change from the re-modulated DSD stream back to the file's own bits, one channel. It runs inside
// the render callback once per channel at each change, so its time is taken from the device period (about 5.8 ms at
// DSD256 with 4096 frames of DoP). The streams are those of a resume: a native tone (a small second-order modulator)
// and the project's modulator re-modulating its bits, at unity gain; each run takes the next of 16 windows along it.
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"
#include "engine/dsp/dsdout/CDirectDsdGenerator.h"
#include "engine/dsp/dsdout/CDsdParallelBufferSwitch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

constexpr int kSwitchWindows = 16;
constexpr int kSwitchWindowBytes = static_cast<int>(CDsdParallelBufferSwitch::kLookAhead);
constexpr int kSwitchStride = 977; // bytes between the windows' starts

struct SwitchStreams {
    std::vector<uint8_t> modulated; // ring 0's content
    std::vector<uint8_t> direct;    // ring 1's content
};

SwitchStreams makeSwitchStreams()
{
    constexpr double kRate = 2822400.0;
    const int bits = (kSwitchWindows * kSwitchStride + kSwitchWindowBytes + 64) * 8;
    std::vector<float> source(static_cast<size_t>(bits));
    double i1 = 0.0, i2 = 0.0, last = 0.0;
    for (int n = 0; n < bits; ++n) {
        const double x = 0.45 * std::sin(2.0 * M_PI * 1000.0 * n / kRate);
        i1 += x - last;
        i2 += i1 - last;
        last = i2 >= 0.0 ? 1.0 : -1.0;
        source[static_cast<size_t>(n)] = static_cast<float>(last);
    }
    SwitchStreams s;
    s.modulated.resize(static_cast<size_t>(bits / 8));
    s.direct.resize(static_cast<size_t>(bits / 8));
    CDeltaSigmaModulatorMultiCh modulator(1);
    CDirectDsdGenerator generator;
    const float* in[1] = {source.data()};
    uint8_t* out[1] = {s.modulated.data()};
    modulator.process(in, out, bits);
    generator.generate(source.data(), s.direct.data(), bits);
    return s;
}

void BM_DsdSwitchPointSearch(benchmark::State& state)
{
    const SwitchStreams streams = makeSwitchStreams();
    CDsdParallelBufferSwitch sw;
    std::vector<uint8_t> drained(static_cast<size_t>(kSwitchWindowBytes));
    int window = 0;
    int64_t switches = 0;
    for (auto _ : state) {
        // The window after the initial silence holds the two streams; the search rewrites ring 0's copy.
        sw.reset();
        const size_t at = static_cast<size_t>(64 + window * kSwitchStride);
        std::memcpy(sw.getWritePointer(0), streams.modulated.data() + at, kSwitchWindowBytes);
        std::memcpy(sw.getWritePointer(1), streams.direct.data() + at, kSwitchWindowBytes);
        sw.advanceWrite(kSwitchWindowBytes);
        sw.read(drained.data(), kSwitchWindowBytes * 8);
        benchmark::DoNotOptimize(sw.findSwitchPoint());
        window = (window + 1) % kSwitchWindows;
        ++switches;
    }
    state.SetItemsProcessed(switches);
}

} // namespace

BENCHMARK(BM_DsdSwitchPointSearch)->Unit(benchmark::kMicrosecond);
