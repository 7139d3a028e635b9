// The dynamic-control chain per block: the PCM player's chain at 44.1 kHz stereo and the DSD player's
// chain at 2822400 Hz.
#include "engine/dsp/dynamics/CDsdPlayerDynamicControl.h"
#include "engine/dsp/dynamics/DynamicControlForPlayer.h"

#include <benchmark/benchmark.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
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

// Turns flush-to-zero and denormals-are-zero off for the scope (x86 only), to show what the chain's own zeroing
// of tiny filter states does on a thread that forgot them.
class ScopedDenormalsAllowed
{
public:
#if defined(__SSE__) || defined(__x86_64__)
    ScopedDenormalsAllowed() : saved(_mm_getcsr())
    {
        _mm_setcsr(saved & ~0x8040u);
    }
    ~ScopedDenormalsAllowed()
    {
        _mm_setcsr(saved);
    }

private:
    unsigned saved;
#endif
};

// Per block: range(0) 0 a loud tone, 1 silence after that tone has stopped for 20 s; range(1) 1 with flush-to-zero
// (as on the player's threads), 0 without. DC cut, gain and a 32 Hz band make recursive states that decay in
// silence; silence must cost no more than the tone.
void BM_DynamicControlSilenceAfterTone(benchmark::State& state)
{
    const bool silence = state.range(0) != 0;
    std::unique_ptr<ScopedDenormalsAllowed> allowed;
    if (state.range(1) == 0)
        allowed = std::make_unique<ScopedDenormalsAllowed>();
    DynamicControlForPlayer c(2);
    c.setSampleRate(44100);
    c.setDcCutEnabled(true);
    c.setGainDb(-1.0f);
    c.setEqBandGain(0, 6.0f);
    c.setEqBandGain(3, -4.0f);
    constexpr uint32_t kBlock = 512;
    Block tone(kBlock);
    for (size_t i = 0; i < kBlock; ++i)
        tone.srcL[i] = tone.srcR[i] = static_cast<float>(0.9 * std::sin(0.0057 * static_cast<double>(i)));
    Block quiet(kBlock);
    std::fill(quiet.srcL.begin(), quiet.srcL.end(), 0.0f);
    std::fill(quiet.srcR.begin(), quiet.srcR.end(), 0.0f);
    for (int i = 0; i < 400; ++i)
        c.processCopy(tone.source, tone.planes, kBlock);
    if (silence)
        for (uint32_t done = 0; done < 20 * 44100; done += kBlock)
            c.processCopy(quiet.source, quiet.planes, kBlock);
    Block& b = silence ? quiet : tone;
    for (auto _ : state) {
        c.processCopy(b.source, b.planes, kBlock);
        benchmark::DoNotOptimize(b.l.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DynamicControlSilenceAfterTone)->ArgNames({"silence", "ftz"})->ArgsProduct({{0, 1}, {1, 0}});
} // namespace
