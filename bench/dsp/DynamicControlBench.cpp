// The dynamic-control chain per block: the PCM player's chain at 44.1 kHz stereo and the DSD player's
// chain at 2822400 Hz.
#include "dynamics/CDsdPlayerDynamicControl.h"
#include "dynamics/DynamicControlForPlayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A fresh copy of the source block is processed every time (processing the same block again and again
// would shrink it into denormals and measure those instead).
struct Block {
    std::vector<float> srcL, srcR, l, r;
    const float* source[2];
    float* planes[2];
    explicit Block(size_t n) : srcL(n), srcR(n), l(n), r(n)
    {
        for (size_t i = 0; i < n; ++i)
            srcL[i] = srcR[i] = static_cast<float>(0.25 * std::sin(0.05 * static_cast<double>(i)));
        source[0] = srcL.data();
        source[1] = srcR.data();
        planes[0] = l.data();
        planes[1] = r.data();
    }
    void refill()
    {
        std::copy(srcL.begin(), srcL.end(), l.begin());
        std::copy(srcR.begin(), srcR.end(), r.begin());
    }
};

// range(0): 0 nothing to do, 1 gain + pan + DC cut, 2 the same plus three equaliser bands and a volume.
void configure(DynamicControlForPlayer& c, int64_t mode)
{
    c.setFadeSongLength(36000.0);
    c.setFade(1, 1, 2.0f, 2.0f);
    c.setFadePosition(100.0);
    if (mode >= 1) {
        c.setGainDb(-3.0f);
        c.setPan(0.2f);
        c.setDcCutEnabled(true);
    }
    if (mode >= 2) {
        c.setEqBandGain(1, 4.0f);
        c.setEqBandGain(5, -3.0f);
        c.setEqBandGain(8, 2.0f);
        c.setVolumeDb(-6.0f);
    }
}

void BM_DynamicControlPcm44k(benchmark::State& state)
{
    DynamicControlForPlayer c(2);
    c.setSampleRate(44100);
    configure(c, state.range(0));
    Block b(512);
    for (auto _ : state) {
        c.processCopy(b.source, b.planes, 512);
        benchmark::DoNotOptimize(b.l.data());
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_DynamicControlPcm44k)->Arg(0)->Arg(1)->Arg(2);

void BM_DynamicControlDsdRate(benchmark::State& state)
{
    CDsdPlayerDynamicControl c(2);
    c.setSampleRate(2822400);
    configure(c, state.range(0));
    c.setMuteNow(false);
    Block b(4096);
    int activity = 0;
    for (auto _ : state) {
        b.refill();
        c.processWithMute(b.planes, activity, 4096);
        benchmark::DoNotOptimize(activity);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_DynamicControlDsdRate)->Arg(0)->Arg(1)->Arg(2);

void BM_DynamicControlDsdMuteRamp(benchmark::State& state)
{
    CDsdPlayerDynamicControl c(2);
    c.setSampleRate(2822400);
    configure(c, 0);
    Block b(4096);
    int activity = 0;
    bool mute = false;
    for (auto _ : state) {
        if (c.getMuteState() == 0 || c.getMuteState() == 1) {
            c.setMuteRamped(mute);
            mute = !mute;
        }
        b.refill();
        c.processWithMute(b.planes, activity, 4096);
        benchmark::DoNotOptimize(activity);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_DynamicControlDsdMuteRamp);
} // namespace
