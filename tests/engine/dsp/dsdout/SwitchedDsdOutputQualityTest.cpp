// Switching a playing lane from the direct to the modulated stream and back, judged by ear's proxy:
// the difference to the untouched source, decoded by the test-only low-pass, must show no step or click
// above the re-modulation noise floor.
#include "engine/dsp/dsdout/CDeltaSigmaModulatorMultiCh.h"
#include "engine/dsp/dsdout/CSwitchedDsdOutputMultiCh.h"
#include "tests/engine/dsp/dsdout/DsdOutTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

constexpr double kRate = 2822400.0;
constexpr int kDelayBits = 8208;

std::vector<uint8_t> toneSource(size_t bits, double amp)
{
    std::vector<float> x(bits);
    for (size_t i = 0; i < bits; ++i)
        x[i] = static_cast<float>(amp * std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / kRate));
    std::vector<uint8_t> out(bits / 8);
    CDeltaSigmaModulatorMultiCh mod(1);
    const float* in[1] = {x.data()};
    uint8_t* o[1] = {out.data()};
    mod.process(in, o, static_cast<int>(bits));
    return out;
}

// Low-passed difference of the output (after its delay) and the source, centred on the bits
// [from, to) in steps of 8 bits, as peak and rms.
struct Level {
    double peak = 0.0;
    double rms = 0.0;
};

Level differenceLevel(const std::vector<int8_t>& e, const std::vector<double>& h, size_t from, size_t to)
{
    const size_t half = h.size() / 2;
    Level l;
    size_t count = 0;
    for (size_t c = std::max(from, half); c + half < std::min(to, e.size()); c += 8) {
        double acc = 0.0;
        const int8_t* p = e.data() + (c - half);
        for (size_t n = 0; n < h.size(); ++n)
            acc += h[n] * p[n];
        l.peak = std::max(l.peak, std::fabs(acc));
        l.rms += acc * acc;
        ++count;
    }
    l.rms = count ? std::sqrt(l.rms / static_cast<double>(count)) : 0.0;
    return l;
}

double db(double v)
{
    return 20.0 * std::log10(std::max(v, 1e-12));
}

} // namespace

TEST(SwitchedDsdOutputQuality, DirectModulatedDirectLeavesNoStep)
{
    const size_t bits = 16384 * 60; // 0.35 s
    const auto src = toneSource(bits, 0.25);
    std::vector<float> in(bits);
    for (size_t i = 0; i < bits; ++i)
        in[i] = dsdtest::bitAt(src, i) ? 1.0f : -1.0f;
    std::vector<uint8_t> out(bits / 8);

    CSwitchedDsdOutputMultiCh stage(1);
    stage.setChannelMode(1, 0);
    const size_t toModulated = 16384 * 12, toDirect = 16384 * 40;
    for (size_t done = 0; done < bits; done += 16384) {
        if (done == toModulated)
            stage.setChannelMode(2, 0);
        if (done == toDirect)
            stage.setChannelMode(1, 0);
        const float* ip[1] = {in.data() + done};
        uint8_t* op[1] = {out.data() + done / 8};
        ASSERT_EQ(stage.process(ip, op, 16384), 16384);
    }
    EXPECT_FALSE(stage.isChannelOverloaded(0));
    ASSERT_TRUE(stage.isChannelDirect(0));

    // Where the output left and rejoined the source (compared after the stage's delay).
    const size_t outBits = bits - kDelayBits;
    size_t firstDiff = 0, lastDiff = 0;
    for (size_t i = 0; i < outBits; ++i)
        if (dsdtest::bitAt(out, kDelayBits + i) != dsdtest::bitAt(src, i)) {
            if (firstDiff == 0)
                firstDiff = i;
            lastDiff = i;
        }
    ASSERT_GT(firstDiff, toModulated - kDelayBits);
    ASSERT_GT(lastDiff, toDirect - kDelayBits);
    ASSERT_LT(lastDiff, toDirect + 3 * 16384);

    // Output minus source in units of the +/-1 stream (-2, 0 or 2).
    std::vector<int8_t> e(outBits);
    for (size_t i = 0; i < outBits; ++i)
        e[i] = static_cast<int8_t>(2 * (dsdtest::bitAt(out, kDelayBits + i) - dsdtest::bitAt(src, i)));
    const size_t ms = static_cast<size_t>(kRate / 1000.0);
    const size_t steadyFrom = firstDiff + 40 * ms, steadyTo = steadyFrom + 30 * ms;
    ASSERT_LT(steadyTo + 40 * ms, lastDiff);

    // A step shows in the low band: 2 kHz low-pass. The switch windows must stay at the floor of the
    // steady modulated stretch (re-modulation differs from its source by its own noise and response).
    const auto low = dsdtest::designLowPass(16001, 2000.0, kRate, 14.0);
    const Level floorLow = differenceLevel(e, low, steadyFrom, steadyTo);
    const Level inLow = differenceLevel(e, low, firstDiff - 3 * ms, firstDiff + 3 * ms);
    const Level outLow = differenceLevel(e, low, lastDiff - 3 * ms, lastDiff + 3 * ms);
    // The whole audio band (20 kHz low-pass) for the record: a switch leaves a short broadband tick.
    const auto band = dsdtest::designLowPass(8001, 20000.0, kRate, 14.0);
    const Level floorBand = differenceLevel(e, band, steadyFrom, steadyTo);
    const Level inBand = differenceLevel(e, band, firstDiff - 3 * ms, firstDiff + 3 * ms);
    const Level outBand = differenceLevel(e, band, lastDiff - 3 * ms, lastDiff + 3 * ms);
    const Level before = differenceLevel(e, band, 0, firstDiff - 2 * ms);
    const Level after = differenceLevel(e, band, lastDiff + 2 * ms, outBits);
    std::printf("[ figures  ] output minus source, dB re full modulation (peak/rms):\n"
                "[ figures  ]   below 2 kHz: modulated floor %.1f/%.1f, switch in %.1f/%.1f, switch out %.1f/%.1f\n"
                "[ figures  ]   below 20 kHz: modulated floor %.1f/%.1f, switch in %.1f/%.1f, switch out %.1f/%.1f\n",
                db(floorLow.peak), db(floorLow.rms), db(inLow.peak), db(inLow.rms), db(outLow.peak), db(outLow.rms),
                db(floorBand.peak), db(floorBand.rms), db(inBand.peak), db(inBand.rms), db(outBand.peak),
                db(outBand.rms));

    // For comparison, cuts into the modulated stream at arbitrary points (no search): the output would
    // be the source up to the cut and the modulated stream after it.
    std::vector<double> cutLow, cutBand;
    for (int k = 1; k <= 8; ++k) {
        const size_t cut = firstDiff + static_cast<size_t>(k) * 1237 * 8 + 3;
        std::vector<int8_t> cutE(e);
        std::fill(cutE.begin(), cutE.begin() + static_cast<std::ptrdiff_t>(cut), 0);
        cutLow.push_back(differenceLevel(cutE, low, cut - 3 * ms, cut + 3 * ms).peak);
        cutBand.push_back(differenceLevel(cutE, band, cut - 3 * ms, cut + 3 * ms).peak);
    }
    std::sort(cutLow.begin(), cutLow.end());
    std::sort(cutBand.begin(), cutBand.end());
    std::printf("[ figures  ]   arbitrary cuts, median peak: below 2 kHz %.1f, below 20 kHz %.1f\n",
                db(0.5 * (cutLow[3] + cutLow[4])), db(0.5 * (cutBand[3] + cutBand[4])));

    EXPECT_EQ(before.peak, 0.0) << "direct stretches are the source itself";
    EXPECT_EQ(after.peak, 0.0);
    EXPECT_LE(inLow.peak, 1.5 * floorLow.peak);
    EXPECT_LE(outLow.peak, 1.5 * floorLow.peak);
    // The tick stays far below the signal: at most -55 dB re full modulation over the audio band.
    EXPECT_LE(db(inBand.peak), -55.0);
    EXPECT_LE(db(outBand.peak), -55.0);
}
