// Equaliser: designs checked against their transfer functions and measured tones at several rates,
// slot placement, block handling and the bypass.
#include "engine/dsp/eq/C10BandEqualizerDoublePrecisionPcm.h"
#include "engine/dsp/eq/C2BandEqualizerDoublePrecision.h"
#include "engine/dsp/eq/CEqControl.h"
#include "engine/dsp/eq/CEqualizerCoefficient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
constexpr double kPi = std::numbers::pi;

std::complex<double> response(const CEqualizerCoefficient& d, double hz, double rate)
{
    EqBiquadCoefficients c;
    d.getCoefficients(c);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 - c.a1 * z1 - c.a2 * z2);
}

double responseDb(const CEqualizerCoefficient& d, double hz, double rate)
{
    return 20.0 * std::log10(std::abs(response(d, hz, rate)));
}

CEqualizerCoefficient makeBand(int type, int side, double hz, double db, double rate)
{
    CEqualizerCoefficient d;
    d.setSampleRate(rate);
    d.setType(type);
    d.setShelfMode(side);
    d.setFrequency(hz);
    d.setQ(1.0);
    d.setGain(db);
    return d;
}

EqBiquadCoefficients designOf(int type, int side, double hz, double db, double rate)
{
    EqBiquadCoefficients c;
    makeBand(type, side, hz, db, rate).getCoefficients(c);
    return c;
}

// Reference direct-form-I biquad in double, independent of the stage code.
struct RefBiquad {
    EqBiquadCoefficients c;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double run(double x)
    {
        const double y = c.b0 * x + c.b1 * x1 + c.b2 * x2 + c.a1 * y1 + c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Amplitude of the component at hz in samples [from, end), by projection on sine and cosine over whole cycles.
double toneAmplitude(const std::vector<float>& s, size_t from, double hz, double rate)
{
    const double period = rate / hz;
    const auto cycles = static_cast<size_t>((s.size() - from) / period);
    const auto n = static_cast<size_t>(std::floor(cycles * period));
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
        const double ph = 2.0 * kPi * hz * static_cast<double>(from + i) / rate;
        re += s[from + i] * std::cos(ph);
        im += s[from + i] * std::sin(ph);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(n);
}

std::vector<float> sine(double hz, double rate, size_t n, double amp = 0.25)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amp * std::sin(2.0 * kPi * hz * static_cast<double>(i) / rate));
    return v;
}

const double kRates[] = {44100.0, 96000.0, 2822400.0};
} // namespace

TEST(EqCoefficient, NewDesignerIsFlatAtOneKilohertz)
{
    CEqualizerCoefficient d;
    EXPECT_TRUE(d.isBypassed());
    EXPECT_DOUBLE_EQ(d.getOmega(), 0.14247585730565954);
    EXPECT_DOUBLE_EQ(d.getSampleRate(), 44100.0);
    EqBiquadCoefficients c;
    c.b0 = 7;
    d.getCoefficients(c);
    EXPECT_EQ(c.b0, 1.0);
    EXPECT_EQ(c.b1, 0.0);
    EXPECT_EQ(c.b2, 0.0);
    EXPECT_EQ(c.a1, 0.0);
    EXPECT_EQ(c.a2, 0.0);
}

TEST(EqCoefficient, PeakingCoefficientsAt44100FollowTheDesign)
{
    // 16 kHz with Q 1: omega / 2Q is about 1.14, below the bound.
    const double w = 2.0 * kPi * 16000.0 / 44100.0;
    for (double db : {6.0, -6.0}) {
        const double g = std::pow(10.0, db * 0.05);
        const double k = std::tan(w / 2.0);
        EXPECT_NEAR(w / 2.0, 1.14, 0.01);
        const CEqualizerCoefficient d = makeBand(0, 0, 16000.0, db, 44100.0);
        EqBiquadCoefficients c;
        d.getCoefficients(c);
        const double den = g >= 1 ? 1 + k : 1 + k / g;
        EXPECT_NEAR(c.b0, g >= 1 ? (1 + k * g) / den : (1 + k) / den, 1e-12);
        EXPECT_NEAR(c.b2, g >= 1 ? (1 - k * g) / den : (1 - k) / den, 1e-12);
        EXPECT_NEAR(c.a2, g >= 1 ? -(1 - k) / den : -(1 - k / g) / den, 1e-12);
        EXPECT_NEAR(c.b1, -2 * std::cos(w) / den, 1e-12);
        EXPECT_NEAR(c.a1, 2 * std::cos(w) / den, 1e-12);
    }
    // A smaller Q pushes omega / 2Q past the bound: k is held at tan(0.95 pi / 2).
    CEqualizerCoefficient wide = makeBand(0, 0, 16000.0, 6.0, 44100.0);
    wide.setQ(0.5);
    const double g = std::pow(10.0, 0.3);
    const double k = std::tan(1.4922565104551517);
    EqBiquadCoefficients c;
    wide.getCoefficients(c);
    EXPECT_NEAR(c.b0, (1 + k * g) / (1 + k), 1e-12);
    EXPECT_NEAR(c.a2, -(1 - k) / (1 + k), 1e-12);
}

TEST(EqCoefficient, PeakingBandsPeakAtTheirLabelledFrequencyAtEveryRate)
{
    const double bands[] = {64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    for (double rate : kRates) {
        for (double f0 : bands) {
            for (double db : {6.0, -9.0}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, band " << f0 << ", " << db << " dB");
                const CEqualizerCoefficient d = makeBand(0, 0, f0, db, rate);
                EXPECT_NEAR(responseDb(d, f0, rate), db, 1e-6);
                // Scan a log grid: the extreme lies at the labelled frequency (within the grid step).
                double bestHz = 0, best = 0;
                const double lo = f0 / 4, hi = std::min(f0 * 4, 0.45 * rate);
                for (int i = 0; i <= 4000; ++i) {
                    const double hz = lo * std::pow(hi / lo, i / 4000.0);
                    const double v = std::abs(responseDb(d, hz, rate));
                    if (v > best) {
                        best = v;
                        bestHz = hz;
                    }
                }
                EXPECT_NEAR(bestHz / f0, 1.0, 0.005);
                // Far from the band the response returns to 0 dB.
                EXPECT_NEAR(responseDb(d, f0 / 64, rate), 0.0, 0.2);
            }
        }
    }
}

TEST(EqCoefficient, OneKilohertzBandStaysAtOneKilohertzAt96k)
{
    const CEqualizerCoefficient d = makeBand(0, 0, 1000.0, 12.0, 96000.0);
    EXPECT_NEAR(responseDb(d, 1000.0, 96000.0), 12.0, 1e-6);
    EXPECT_LT(responseDb(d, 2177.0, 96000.0), 9.0);
}

TEST(EqCoefficient, ShelvesHaveTheirGainAtTheirEndAndTheSameCornerAtEveryRate)
{
    for (double db : {6.0, -6.0}) {
        double cornerLow = 0;
        for (double rate : kRates) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << db << " dB");
            const CEqualizerCoefficient low = makeBand(1, 0, 32.0, db, rate);
            const CEqualizerCoefficient high = makeBand(1, 1, 16000.0, db, rate);
            EXPECT_NEAR(responseDb(low, 0.0, rate), db, 1e-6);
            EXPECT_NEAR(responseDb(low, rate / 2, rate), 0.0, 1e-6);
            EXPECT_NEAR(responseDb(high, rate / 2, rate), db, 1e-6);
            EXPECT_NEAR(responseDb(high, 0.0, rate), 0.0, 1e-6);
            const double cl = responseDb(low, 32.0, rate);
            if (rate == kRates[0])
                cornerLow = cl;
            // The corner is pre-warped, so its level is the same at every rate.
            EXPECT_NEAR(cl, cornerLow, 1e-3);
            EXPECT_GT(std::abs(cl), 0.5);
            EXPECT_LT(std::abs(cl), std::abs(db) - 0.5);
            // The high shelf is the low shelf mirrored about a quarter of the rate: at its own corner it
            // has the same level.
            EXPECT_NEAR(responseDb(high, 16000.0, rate), cl, 1e-6);
        }
    }
}

TEST(EqCoefficient, ButterworthGainOnlyMattersBySign)
{
    for (int type : {2, 3}) {
        CEqualizerCoefficient a, b;
        a.setType(type);
        b.setType(type);
        a.setGain(-0.1);
        b.setGain(-12.0);
        EqBiquadCoefficients ca, cb;
        a.getCoefficients(ca);
        b.getCoefficients(cb);
        EXPECT_FALSE(a.isBypassed());
        EXPECT_EQ(ca.b0, cb.b0);
        EXPECT_EQ(ca.b1, cb.b1);
        EXPECT_EQ(ca.a1, cb.a1);
        EXPECT_EQ(ca.a2, cb.a2);
        b.setGain(0.0);
        EXPECT_TRUE(b.isBypassed());
        // -3 dB at the corner, the pass band at unity.
        a.setFrequency(1000.0);
        EXPECT_NEAR(responseDb(a, 1000.0, 44100.0), -3.0103, 0.01);
        EXPECT_NEAR(responseDb(a, type == 2 ? 20000.0 : 10.0, 44100.0), 0.0, 0.05);
    }
}

TEST(EqCoefficient, RiaaAndSubsonic)
{
    CEqualizerCoefficient riaa;
    riaa.setType(4);
    EXPECT_FALSE(riaa.isBypassed());
    EXPECT_NEAR(std::abs(response(riaa, 0.0, 44100.0)), 1.0, 1e-9);
    // RIAA playback: about -19.3 dB at 10 kHz relative to 1 kHz... relative to 0 Hz it falls steadily.
    EXPECT_LT(responseDb(riaa, 1000.0, 44100.0), responseDb(riaa, 100.0, 44100.0));
    EXPECT_LT(responseDb(riaa, 10000.0, 44100.0), responseDb(riaa, 1000.0, 44100.0) - 10.0);
    CEqualizerCoefficient sub;
    sub.setType(5);
    EXPECT_NEAR(std::abs(response(sub, 0.0, 44100.0)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(response(sub, 1000.0, 44100.0)), 1.0, 0.01);
}

TEST(EqCoefficient, SettersRecomputeOnlyWhenNeeded)
{
    CEqualizerCoefficient d;
    d.setType(1);
    d.setGain(6.0);
    EqBiquadCoefficients before, after;
    d.getCoefficients(before);
    d.setQ(3.0); // a shelf ignores Q
    d.getCoefficients(after);
    EXPECT_EQ(before.b0, after.b0);
    EXPECT_EQ(d.getQ(), 3.0);
    d.setShelfMode(1);
    d.getCoefficients(after);
    EXPECT_NE(before.a1, after.a1);
    EXPECT_EQ(d.setFrequency(250.0), 250.0);
    EXPECT_EQ(d.getShelfMode(), 1);
}

TEST(EqStage, NewStagePassesInputThroughDelayedByTwo)
{
    C2BandEqualizerDoublePrecision stage;
    std::vector<float> s = {1, 2, 3, 4, 5, 6, 7, 8};
    stage.process(s.data(), 8);
    const std::vector<float> want = {0, 0, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(s, want);
}

TEST(EqStage, BlockNotMultipleOfFourStopsAtItsEnd)
{
    // Guard values after the block must stay untouched.
    C2BandEqualizerDoublePrecision stage;
    const CEqualizerCoefficient d = makeBand(0, 0, 1000.0, 6.0, 44100.0);
    EqBiquadCoefficients c;
    d.getCoefficients(c);
    stage.setCoefficients(c, 0);
    for (int n : {1, 2, 3, 5, 6, 7}) {
        std::vector<float> buf(16, 42.0f);
        for (int i = 0; i < n; ++i)
            buf[i] = 0.1f * static_cast<float>(i + 1);
        EXPECT_EQ(stage.process(buf.data(), n), n);
        for (int i = n; i < 16; ++i)
            EXPECT_EQ(buf[i], 42.0f) << "count " << n << " index " << i;
    }
    std::vector<float> none(4, 42.0f);
    EXPECT_EQ(stage.process(none.data(), 0), 0);
    EXPECT_EQ(none[0], 42.0f);
}

TEST(EqStage, OddBlocksGiveTheSameOutputAsOneBlock)
{
    const EqBiquadCoefficients ca = designOf(0, 0, 1000.0, 6.0, 44100.0);
    const EqBiquadCoefficients cb = designOf(1, 1, 16000.0, -4.0, 44100.0);
    C2BandEqualizerDoublePrecision whole, pieces;
    for (auto* s : {&whole, &pieces}) {
        s->setCoefficients(ca, 0);
        s->setCoefficients(cb, 1);
    }
    std::vector<float> x = sine(997.0, 44100.0, 1000);
    std::vector<float> y = x;
    whole.process(x.data(), 1000);
    size_t at = 0;
    int size = 1;
    while (at < y.size()) {
        const int n = static_cast<int>(std::min<size_t>(size, y.size() - at));
        pieces.process(y.data() + at, n);
        at += n;
        size = size % 7 + 1;
    }
    EXPECT_EQ(x, y);
}

TEST(EqStage, MatchesTwoReferenceBiquadsInSeries)
{
    const CEqualizerCoefficient a = makeBand(0, 0, 500.0, 9.0, 44100.0);
    const CEqualizerCoefficient b = makeBand(0, 0, 4000.0, -6.0, 44100.0);
    C2BandEqualizerDoublePrecision stage;
    RefBiquad ra, rb;
    a.getCoefficients(ra.c);
    b.getCoefficients(rb.c);
    stage.setCoefficients(ra.c, 0);
    stage.setCoefficients(rb.c, 1);
    std::vector<float> x = sine(733.0, 44100.0, 2003, 0.5);
    for (size_t i = 0; i < x.size(); i += 3)
        x[i] += 0.2f; // something broadband
    std::vector<float> y = x;
    stage.process(y.data(), static_cast<int32_t>(y.size()));
    for (size_t i = 0; i + 2 < x.size(); ++i)
        ASSERT_NEAR(y[i + 2], rb.run(ra.run(x[i])), 2e-6) << i;
}

TEST(EqTenBand, OneBoostedBandUsesStageZeroOnly)
{
    C10BandEqualizerDoublePrecisionPcm eq;
    eq.setType(0, 5);
    eq.setFrequency(5, 1000.0);
    eq.setGain(5, 6.0);
    EXPECT_EQ(eq.getSlotOfBand(5), 0);
    EXPECT_EQ(eq.getBandInSlot(0), 5);
    EXPECT_TRUE(eq.isStageActive(0));
    for (int s = 1; s < 5; ++s)
        EXPECT_FALSE(eq.isStageActive(s));
    RefBiquad ref;
    eq.getDesigner(5)->getCoefficients(ref.c);
    std::vector<float> x = sine(1000.0, 44100.0, 500, 0.3);
    std::vector<float> y = x;
    eq.process(y.data(), 500);
    for (size_t i = 0; i + 2 < x.size(); ++i)
        ASSERT_NEAR(y[i + 2], ref.run(x[i]), 2e-6);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], 0.0f);
}

TEST(EqTenBand, FlatBandOfStageZeroTakesTheBandOfSlotThree)
{
    C10BandEqualizerDoublePrecisionPcm eq;
    for (int b = 0; b < 5; ++b)
        eq.setGain(b, 3.0 + b);
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ(eq.getSlotOfBand(b), b);
    EXPECT_TRUE(eq.isStageActive(0));
    EXPECT_TRUE(eq.isStageActive(1));
    EXPECT_TRUE(eq.isStageActive(2));
    eq.setGain(0, 0.0);
    EXPECT_EQ(eq.getSlotOfBand(0), -1);
    EXPECT_EQ(eq.getSlotOfBand(3), 0);
    EXPECT_EQ(eq.getBandInSlot(0), 3);
    EXPECT_EQ(eq.getBandInSlot(3), -1);
    EXPECT_TRUE(eq.isStageActive(1)); // slot 2 still holds band 2
    // Band 1 flat: band 2 moves from slot 2 into slot 1, stage 1 empties.
    eq.setGain(1, 0.0);
    EXPECT_EQ(eq.getSlotOfBand(2), 1);
    EXPECT_FALSE(eq.isStageActive(1));
    EXPECT_TRUE(eq.isStageActive(2));
}

TEST(EqTenBand, LateSlotsKeepWorkingWhenTheFirstOnesEmpty)
{
    C10BandEqualizerDoublePrecisionPcm eq;
    for (int b = 0; b < 6; ++b) {
        eq.setType(0, b);
        eq.setFrequency(b, 250.0 * (b + 1));
        eq.setGain(b, 4.0);
    }
    // Bands in slots 0..3 go flat one after another (moves happen on the way).
    for (int b = 0; b < 4; ++b)
        eq.setGain(b, 0.0);
    EXPECT_EQ(eq.getSlotOfBand(4), 4);
    EXPECT_EQ(eq.getSlotOfBand(5), 5);
    EXPECT_FALSE(eq.isStageActive(0));
    EXPECT_FALSE(eq.isStageActive(1));
    EXPECT_TRUE(eq.isStageActive(2));
    eq.setGain(2, -5.0);
    EXPECT_EQ(eq.getSlotOfBand(2), 0);
    // The output is the cascade of bands 2, 4 and 5, whatever their slots.
    RefBiquad r2, r4, r5;
    eq.getDesigner(2)->getCoefficients(r2.c);
    eq.getDesigner(4)->getCoefficients(r4.c);
    eq.getDesigner(5)->getCoefficients(r5.c);
    eq.reset();
    std::vector<float> x = sine(800.0, 44100.0, 1200, 0.3);
    std::vector<float> y = x;
    eq.process(y.data(), 1200);
    // Stage 0 (band 2) delays by 2, stage 2 (bands 4 then 5) by 2 more.
    for (size_t i = 0; i + 4 < x.size(); ++i)
        ASSERT_NEAR(y[i + 4], r5.run(r4.run(r2.run(x[i]))), 5e-6) << i;
}

TEST(EqTenBand, TypeChangeResetsTheStageAndGainChangeDoesNot)
{
    auto ringAfterChange = [](bool typeChange) {
        C10BandEqualizerDoublePrecisionPcm eq;
        eq.setType(0, 3);
        eq.setFrequency(3, 200.0);
        eq.setGain(3, 10.0);
        std::vector<float> x = sine(200.0, 44100.0, 400, 0.5);
        eq.process(x.data(), 400);
        if (typeChange)
            eq.setType(1, 3); // a shelf, still not flat: the stage stays active and restarts from zero
        else
            eq.setGain(3, 8.0);
        EXPECT_TRUE(eq.isStageActive(0));
        std::vector<float> zeros(64, 0.0f);
        eq.process(zeros.data(), 64);
        double energy = 0;
        for (float v : zeros)
            energy += v * v;
        return energy;
    };
    EXPECT_GT(ringAfterChange(false), 1e-4);
    EXPECT_EQ(ringAfterChange(true), 0.0);
}

// Gains toggled every block move bands between slots; with rate changes on top the output must stay near
// the signal's level (a moved band must not ring out another filter's state).
TEST(EqTenBand, BandMovesAndRateChangesDoNotClick)
{
    CEqControl eq(1);
    eq.setSampleRate(48000);
    eq.setBandGain(5, 6.0);
    std::vector<float> l(256);
    size_t t = 0;
    float peak = 0;
    for (int i = 0; i < 2000; ++i) {
        eq.setBandGain(static_cast<unsigned>(i % 10), (i % 3) * 4.0 - 4.0);
        if (i % 500 == 0)
            eq.setSampleRate(i % 1000 == 0 ? 96000 : 48000);
        for (size_t k = 0; k < 256; ++k, ++t)
            l[k] = static_cast<float>(0.25 * std::sin(2 * kPi * 1000.0 * static_cast<double>(t) / 48000.0));
        float* planes[1] = {l.data()};
        eq.process(planes, 250);
        for (int k = 0; k < 250; ++k) {
            ASSERT_TRUE(std::isfinite(l[k]));
            peak = std::max(peak, std::abs(l[k]));
        }
    }
    // At most +12 dB of boost around 1 kHz: 0.25 x 4 = 1.0.
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.25f);
}

// Changes while a stream runs glide instead of jumping, but must end exactly at the new design: the measured tone
// levels after each change are those of the designs, and a flat equaliser leaves the chain again.
TEST(EqTenBand, ChangesWhileStreamingEndAtTheNewDesign)
{
    const double rate = 48000.0;
    CEqControl eq(1);
    eq.setSampleRate(rate);
    size_t t = 0;
    // Runs 0.2 s of a 1 kHz and a 250 Hz tone and returns both levels in dB over its last 0.1 s.
    auto play = [&]() {
        std::vector<float> s(static_cast<size_t>(0.2 * rate));
        for (size_t i = 0; i < s.size(); ++i, ++t)
            s[i] = static_cast<float>(0.1 * std::sin(2.0 * kPi * 1000.0 * t / rate) +
                                      0.1 * std::sin(2.0 * kPi * 250.0 * t / rate));
        for (size_t at = 0; at < s.size(); at += 480) {
            float* p[1] = {s.data() + at};
            eq.process(p, 480);
        }
        const size_t from = s.size() / 2;
        return std::pair{20.0 * std::log10(toneAmplitude(s, from, 1000.0, rate) / 0.1),
                         20.0 * std::log10(toneAmplitude(s, from, 250.0, rate) / 0.1)};
    };
    auto designDb = [&](unsigned band, double hz) {
        return responseDb(*eq.getEqualizer(0)->getDesigner(static_cast<int>(band)), hz, rate);
    };
    auto [a, b] = play();
    EXPECT_NEAR(a, 0.0, 1e-3);
    eq.setBandGain(5, 6.0);
    std::tie(a, b) = play();
    EXPECT_NEAR(a, designDb(5, 1000.0), 0.01);
    eq.setBandGain(5, -6.0);
    eq.setBandGain(3, 4.0);
    eq.setBandGain(7, 5.0);
    std::tie(a, b) = play();
    EXPECT_NEAR(a, designDb(5, 1000.0) + designDb(3, 1000.0) + designDb(7, 1000.0), 0.01);
    EXPECT_NEAR(b, designDb(5, 250.0) + designDb(3, 250.0) + designDb(7, 250.0), 0.01);
    // Band 5 (slot 0) goes flat: band 7 moves from slot 2 into its slot, and the second stage leaves the chain.
    ASSERT_EQ(eq.getEqualizer(0)->getSlotOfBand(7), 2);
    eq.setBandGain(5, 0.0);
    EXPECT_EQ(eq.getEqualizer(0)->getSlotOfBand(7), 0);
    EXPECT_FALSE(eq.getEqualizer(0)->isStageActive(1));
    std::tie(a, b) = play();
    EXPECT_NEAR(a, designDb(3, 1000.0) + designDb(7, 1000.0), 0.01);
    EXPECT_NEAR(b, designDb(3, 250.0) + designDb(7, 250.0), 0.01);
    eq.setBandGain(3, 0.0);
    eq.setBandGain(7, 0.0);
    std::tie(a, b) = play();
    EXPECT_NEAR(a, 0.0, 1e-3);
    EXPECT_NEAR(b, 0.0, 1e-3);
    EXPECT_FALSE(eq.isRunning()) << "the faded-out stage has left the chain";
    EXPECT_FALSE(eq.getEqualizer(0)->isProcessing());
}

// A glide runs for its length and ends exactly at the new design; fades mix a biquad, or the stage, with its input.
TEST(EqStage, CoefficientGlideAndFades)
{
    const EqBiquadCoefficients ca = designOf(0, 0, 1000.0, 12.0, 44100.0);
    const EqBiquadCoefficients cb = designOf(0, 0, 1000.0, -12.0, 44100.0);
    C2BandEqualizerDoublePrecision stage;
    stage.setCoefficients(ca, 0);
    std::vector<float> warm = sine(1000.0, 44100.0, 4410);
    stage.process(warm.data(), 4410);
    stage.rampCoefficients(cb, 0, 441);
    EXPECT_TRUE(stage.isGliding());
    stage.rampCoefficients(cb, 0, 441); // the same target: the glide goes on unchanged
    std::vector<float> s(441, 0.0f);
    stage.process(s.data(), 220);
    EXPECT_TRUE(stage.isGliding());
    stage.process(s.data() + 220, 221);
    EXPECT_FALSE(stage.isGliding());
    const EqBiquadCoefficients end = stage.getTargetCoefficients(0);
    EXPECT_EQ(end.b0, cb.b0);
    EXPECT_EQ(end.a1, cb.a1);
    // Mix fades: at 0 the biquad passes its input on unchanged (still two samples late for the stage).
    stage.fadeBiquadMix(0, 0.0, 100);
    std::vector<float> x = sine(700.0, 44100.0, 400);
    std::vector<float> y = x;
    stage.process(y.data(), 400);
    EXPECT_EQ(stage.getBiquadMix(0), 0.0);
    for (size_t i = 200; i < 400; ++i)
        ASSERT_NEAR(y[i], x[i - 2], 1e-6) << i;
    // The stage's own mix: at 0 the input passes undelayed.
    stage.setWet(0.0);
    y = x;
    stage.process(y.data(), 400);
    EXPECT_EQ(y, x);
}

TEST(EqTenBand, InvalidBandChangesNothing)
{
    C10BandEqualizerDoublePrecisionPcm eq;
    EXPECT_EQ(eq.setGain(10, 6.0), 6.0);
    EXPECT_EQ(eq.setGain(-1, 6.0), 6.0);
    EXPECT_EQ(eq.setType(3, 12), 3);
    for (int s = 0; s < 5; ++s)
        EXPECT_FALSE(eq.isStageActive(s));
}

TEST(EqControl, FlatControlLeavesSamplesUntouchedWithoutDelay)
{
    CEqControl eq(2);
    EXPECT_TRUE(eq.isBypassed());
    std::vector<float> l = sine(440, 44100, 257), r = sine(660, 44100, 257);
    const auto l0 = l, r0 = r;
    float* planes[2] = {l.data(), r.data()};
    EXPECT_EQ(eq.process(planes, 257), 257u);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
    eq.setBandGain(4, 6.0);
    EXPECT_FALSE(eq.isBypassed());
    eq.setBandGain(4, 0.0);
    EXPECT_TRUE(eq.isBypassed());
    eq.process(planes, 257);
    EXPECT_EQ(l, l0);
    for (int s = 0; s < 5; ++s)
        EXPECT_FALSE(eq.getEqualizer(0)->isStageActive(s));
}

TEST(EqControl, ConstructorSetsUpTheBands)
{
    CEqControl eq(1);
    auto* e = eq.getEqualizer(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(eq.getEqualizer(1), nullptr);
    EXPECT_EQ(e->getDesigner(0)->getType(), 1);
    EXPECT_EQ(e->getDesigner(0)->getShelfMode(), 0);
    EXPECT_EQ(e->getDesigner(9)->getType(), 1);
    EXPECT_NE(e->getDesigner(9)->getShelfMode(), 0);
    for (int b = 1; b <= 8; ++b)
        EXPECT_EQ(e->getDesigner(b)->getType(), 0);
    for (int b = 0; b < 10; ++b) {
        EXPECT_EQ(e->getDesigner(b)->getFrequency(), CEqControl::kBandFrequencies[b]);
        EXPECT_EQ(e->getDesigner(b)->getQ(), 1.0);
        EXPECT_TRUE(e->getDesigner(b)->isBypassed());
    }
}

TEST(EqControl, BandTenIsIgnored)
{
    CEqControl eq(2);
    eq.setBandGain(2, 3.0);
    EXPECT_EQ(eq.setBandGain(10, 5.0), 5.0f);
    EXPECT_EQ(eq.getBandGain(10), 0.0f);
    EXPECT_EQ(eq.getBandGain(2), 3.0f);
    EXPECT_FALSE(eq.isBypassed());
    eq.setBandGain(2, 0.0);
    eq.setBandGain(10, 5.0);
    EXPECT_TRUE(eq.isBypassed());
}

// Measured tones through the whole control: each band's boost sits at its labelled frequency at every rate.
TEST(EqControl, MeasuredToneResponseAtEveryRate)
{
    struct Case {
        double rate;
        unsigned band;
    };
    const Case cases[] = {{44100, 2}, {44100, 5},   {44100, 8},   {96000, 3},  {96000, 5},
                          {96000, 7}, {2822400, 5}, {2822400, 7}, {2822400, 9}};
    for (const Case& c : cases) {
        const double f0 = CEqControl::kBandFrequencies[c.band];
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, band " << c.band);
        auto measure = [&](double hz) {
            CEqControl eq(1);
            eq.setSampleRate(c.rate);
            eq.setBandGain(c.band, 6.0);
            // Settle for 20 cycles of the band, then measure over 20 cycles of the tone.
            const auto settle = static_cast<size_t>(20 * c.rate / f0);
            const auto n = settle + static_cast<size_t>(20 * c.rate / hz) + 8;
            std::vector<float> s = sine(hz, c.rate, n);
            float* planes[1] = {s.data()};
            for (size_t at = 0; at < n; at += 4096) {
                float* p[1] = {planes[0] + at};
                eq.process(p, static_cast<uint32_t>(std::min<size_t>(4096, n - at)));
            }
            return 20.0 * std::log10(toneAmplitude(s, settle, hz, c.rate) / 0.25);
        };
        if (c.band == 9) {
            // High shelf: +6 dB well above its corner, about 0 dB well below it.
            EXPECT_NEAR(measure(4 * f0 < c.rate / 2 ? 4 * f0 : f0 * 1.2), 6.0, 1.0);
            EXPECT_NEAR(measure(f0 / 16), 0.0, 0.3);
        } else {
            const double at = measure(f0);
            EXPECT_NEAR(at, 6.0, 0.05);
            EXPECT_LT(measure(f0 * 2.5), at - 1.0);
            EXPECT_LT(measure(f0 / 2.5), at - 1.0);
        }
    }
}

// Gains change on another thread while blocks are filtered: every block is filtered with one complete
// coefficient set, so each impulse response equals exactly one of the two designs.
TEST(EqThreads, CoefficientReloadWhileProcessing)
{
    constexpr int32_t kBlock = 203;
    auto impulseResponse = [](double db) {
        C10BandEqualizerDoublePrecisionPcm eq;
        eq.setFrequency(5, 1000.0);
        eq.setGain(5, db);
        std::vector<float> s(kBlock, 0.0f);
        s[0] = 1.0f;
        eq.process(s.data(), kBlock);
        return s;
    };
    const std::vector<float> boost = impulseResponse(6.0);
    const std::vector<float> cut = impulseResponse(-6.0);
    ASSERT_NE(boost, cut);

    C10BandEqualizerDoublePrecisionPcm eq;
    eq.setFrequency(5, 1000.0);
    eq.setGain(5, 6.0);
    std::atomic<bool> done{false};
    int boosts = 0, cuts = 0, others = 0;
    std::thread audio([&] {
        std::vector<float> s(kBlock);
        for (int block = 0; block < 3000; ++block) {
            std::fill(s.begin(), s.end(), 0.0f);
            s[0] = 1.0f;
            eq.reset();
            eq.process(s.data(), kBlock);
            if (s == boost)
                ++boosts;
            else if (s == cut)
                ++cuts;
            else
                ++others;
        }
        done = true;
    });
    for (int i = 0; !done.load(); ++i)
        eq.setGain(5, i % 2 == 0 ? -6.0 : 6.0);
    audio.join();
    EXPECT_EQ(others, 0);
    EXPECT_EQ(boosts + cuts, 3000);
}
