// After the music stops, recursive filter states decay towards zero. They must reach exactly zero instead of
// lingering as denormal numbers (which cost many times the normal work per sample), with or without the
// flush-to-zero mode of the audio threads.
#include "engine/dsp/dynamics/CDcCutFilter.h"
#include "engine/dsp/dynamics/DynamicControlForPlayer.h"
#include "engine/dsp/eq/C2BandEqualizerDoublePrecision.h"
#include "engine/dsp/eq/CEqualizerCoefficient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr double kDenormalRate = 44100.0;

void tone(std::vector<float>& block, size_t start, double amplitude, double hz)
{
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * (start + i) / kDenormalRate));
}
} // namespace

// The DC cut's time constant is 0.17 s at 44.1 kHz: its state falls below -300 dB within 6 s of silence and is then
// exactly 0 (without the zeroing it would reach the denormal range after about 15 s and stay there).
TEST(DenormalStates, DcCutStateIsExactlyZeroAfterTheTailHasDecayed)
{
    CDcCutFilter f(2);
    f.setSampleRate(44100);
    f.setEnabled(true);
    std::vector<float> l(4096), r(4096);
    float* planes[2] = {l.data(), r.data()};
    for (size_t at = 0; at < kDenormalRate; at += 4096) {
        tone(l, at, 0.9, 50.0);
        std::fill(r.begin(), r.end(), 0.7f); // DC: the state holds a large value when the music stops
        f.process(planes, 4096);
    }
    size_t firstZeroBlock = 0;
    for (size_t block = 0; block * 4096 < 8 * kDenormalRate; ++block) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        f.process(planes, 4096);
        const bool zero = std::all_of(l.begin(), l.end(), [](float v) { return v == 0.0f; }) &&
                          std::all_of(r.begin(), r.end(), [](float v) { return v == 0.0f; });
        if (zero && firstZeroBlock == 0)
            firstZeroBlock = block;
        if (firstZeroBlock != 0) {
            ASSERT_TRUE(zero) << "stays exactly zero once there, block " << block;
        }
        for (float v : l)
            ASSERT_TRUE(v == 0.0f || std::fpclassify(v) == FP_NORMAL) << "no denormal output";
    }
    ASSERT_NE(firstZeroBlock, 0u);
    EXPECT_LT(firstZeroBlock * 4096 / kDenormalRate, 7.0);
}

// The equaliser's double-precision histories decay much faster: after one second of silence they are exactly 0.
TEST(DenormalStates, EqualiserStateIsExactlyZeroAfterOneSecondOfSilence)
{
    for (const auto& design : {std::pair{1, 32.0}, std::pair{0, 1000.0}, std::pair{0, 64.0}}) {
        CEqualizerCoefficient a, b;
        for (auto* d : {&a, &b}) {
            d->setType(design.first);
            d->setFrequency(design.second);
            d->setQ(1.0);
        }
        a.setGain(12.0);
        b.setGain(-9.0);
        EqBiquadCoefficients ca, cb;
        a.getCoefficients(ca);
        b.getCoefficients(cb);
        C2BandEqualizerDoublePrecision stage;
        stage.setCoefficients(ca, 0);
        stage.setCoefficients(cb, 1);
        std::vector<float> s(4096);
        for (size_t at = 0; at < kDenormalRate; at += 4096) {
            tone(s, at, 0.9, 37.0);
            stage.process(s.data(), 4096);
        }
        EXPECT_FALSE(stage.isStateClear());
        for (size_t at = 0; at < kDenormalRate; at += 4096) {
            std::fill(s.begin(), s.end(), 0.0f);
            stage.process(s.data(), 4096);
        }
        EXPECT_TRUE(stage.isStateClear()) << design.second << " Hz";
    }
}

// The whole player chain after a loud tone: once the DC cut's tail is gone, silence comes out as exact zeros.
TEST(DenormalStates, PlayerChainOutputsExactZerosInSilence)
{
    DynamicControlForPlayer c(2);
    c.setSampleRate(44100);
    c.setDcCutEnabled(true);
    c.setGainDb(-2.0f);
    c.setEqBandGain(0, 9.0f);
    c.setEqBandGain(4, -6.0f);
    c.setPan(0.3f);
    std::vector<float> l(2048), r(2048);
    float* planes[2] = {l.data(), r.data()};
    for (size_t at = 0; at < kDenormalRate; at += 2048) {
        tone(l, at, 0.8, 45.0);
        tone(r, at, 0.8, 440.0);
        c.process(planes, 2048);
    }
    for (size_t at = 0; at < 8 * kDenormalRate; at += 2048) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        c.process(planes, 2048);
    }
    for (int k = 0; k < 4; ++k) {
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        c.process(planes, 2048);
        ASSERT_TRUE(std::all_of(l.begin(), l.end(), [](float v) { return v == 0.0f; }));
        ASSERT_TRUE(std::all_of(r.begin(), r.end(), [](float v) { return v == 0.0f; }));
    }
}
