// Polyphase rate-conversion stages against the defining sums over the full design, evaluated here in double
// precision, and the counting rules of the stages.
#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/stages/CFsConverter.h"
#include "engine/dsp/stages/CFsCwInterpolation.h"
#include "engine/dsp/stages/CLinearInterpolation.h"
#include "engine/dsp/stages/COversamplingFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

std::vector<float> rateStageSignal(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

// The stage's coefficients h[i] (designed at L x the input rate, scaled by L) as float, as the stage holds them.
std::vector<double> designOf(const CFscBase& s, int taps)
{
    std::vector<double> h(static_cast<size_t>(taps));
    for (int i = 0; i < taps; ++i)
        h[size_t(i)] = double(float(s.getCoeffs()->getCoefficient(i)));
    return h;
}

// Output at time t (units of 1/L input sample) after reset: sum_k h[p + kL] x[j - k], j = t / L, p = t mod L.
double polyphaseAt(const std::vector<double>& h, const std::vector<float>& x, uint64_t t, uint64_t l)
{
    const uint64_t j = t / l, p = t % l;
    double s = 0.0;
    for (uint64_t k = 0; p + k * l < h.size() && k <= j; ++k)
        if (j - k < x.size())
            s += h[p + k * l] * x[j - k];
    return s;
}

TEST(RateStage, PhaseTablesAndLimits)
{
    CFsConverter c(2);
    c.setupRatio(14113, 48000, 22050, 147, 160, 0.0);
    EXPECT_EQ(c.getPhaseLength(), 100);
    EXPECT_EQ(c.getUpFactor(), 147);
    EXPECT_EQ(c.getDownFactor(), 160);
    EXPECT_EQ(c.getDelay(), 48);
    // Table p holds h[p + jL]; table L is table 0 one input later.
    const std::vector<double> h = designOf(c, 14113);
    EXPECT_EQ(double(c.getPhaseTable(5)[3]), h[5 + 3 * 147]);
    EXPECT_EQ(double(c.getPhaseTable(147)[0]), h[147]);
    EXPECT_EQ(double(c.getPhaseTable(147)[95]), h[96 * 147]);
    EXPECT_EQ(c.getPhaseTable(146)[96], 0.0f); // 146 + 96 x 147 = 14258 is past the design

    c.setupRatio(56449, 96000, 22050, 147, 320, 0.0);
    EXPECT_EQ(c.getPhaseLength(), 388);
    c.setupRatio(384, 44100, 22000, 16, 1, 0.0);
    EXPECT_EQ(c.getPhaseLength(), 24);
    c.setupRatio(2000, 44100, 22000, 600, 1, 0.0);
    EXPECT_EQ(c.getUpFactor(), 511);
}

TEST(RateStage, RationalCountsAndBlockInvariance)
{
    for (auto [l, m] : {std::pair{160, 147}, std::pair{147, 160}}) {
        CFsConverter c(1);
        c.setupRatio(1537, 44100, 20000, l, m, 0.0);
        std::vector<float> x = rateStageSignal(size_t(m), 3), y(400);
        float* in[] = {x.data()};
        float* out[] = {y.data()};
        EXPECT_EQ(c.process(in, out, m), l);
    }
    // 4000 random samples 160/147 in one call and in uneven blocks, against the defining sum.
    CFsConverter c(2);
    c.setupRatio(1537, 44100, 20000, 160, 147, 0.0);
    const std::vector<double> h = designOf(c, 1537);
    const std::vector<float> x = rateStageSignal(4000, 7);
    std::vector<float> y0(5000), y1(5000);
    float* in[] = {const_cast<float*>(x.data()), const_cast<float*>(x.data())};
    float* out[] = {y0.data(), y0.data()};
    const int32_t total = c.process(in, out, 4000);
    EXPECT_EQ(total, (4000 * 160 + 146) / 147);
    double worst = 0.0;
    for (int32_t k = 0; k < total; ++k)
        worst = std::max(worst, std::fabs(y0[size_t(k)] - polyphaseAt(h, x, uint64_t(k) * 147, 160)));
    EXPECT_LT(worst, 2e-5);
    c.reset();
    size_t done = 0, produced = 0;
    for (size_t b = 1; done < x.size(); b = b * 3 % 1031) {
        const size_t n = std::min(b, x.size() - done);
        float* bi[] = {in[0] + done, in[0] + done};
        float* bo[] = {y1.data() + produced, y1.data() + produced};
        produced += size_t(c.process(bi, bo, int32_t(n)));
        done += n;
    }
    ASSERT_EQ(produced, size_t(total));
    for (size_t k = 0; k < produced; ++k)
        ASSERT_EQ(y1[k], y0[k]) << k;
}

TEST(RateStage, OversamplingMatchesDefiningSum)
{
    COversamplingFilter o(1);
    o.init(193, 44100, 22050, 2, 0.0);
    EXPECT_EQ(o.getUpFactor(), 2);
    EXPECT_EQ(o.getDelay(), 48);
    const std::vector<double> h = designOf(o, 193);
    const std::vector<float> x = rateStageSignal(3000, 9);
    std::vector<float> y(6000);
    float* in[] = {const_cast<float*>(x.data())};
    size_t done = 0;
    for (size_t n : {1000u, 1u, 1999u}) {
        float* bi[] = {in[0] + done};
        float* bo[] = {y.data() + 2 * done};
        EXPECT_EQ(o.process(bi, bo, int32_t(n)), int32_t(2 * n));
        done += n;
    }
    for (size_t k = 0; k < y.size(); ++k)
        ASSERT_NEAR(y[k], polyphaseAt(h, x, k, 2), 2e-5) << k;
}

TEST(RateStage, AnyRatioInterpolation)
{
    CFsCwInterpolation c(2);
    c.setup(384, 44100, 22000, 16, 48000.0f, 0.0);
    EXPECT_EQ(c.getDelay(), 12);
    EXPECT_EQ(c.getUpFactor(), 16 * 16384);
    EXPECT_EQ(c.getDownFactor(), int64_t(14.7 * 16384));
    std::vector<float> x(44100, 0.0f), y(48100);
    float* in[] = {x.data(), x.data()};
    float* out[] = {y.data(), y.data()};
    EXPECT_EQ(c.process(in, out, 44100), 48001);

    // Each output is the linear blend of the two neighbouring phases at its fixed-point position.
    c.reset();
    const std::vector<double> h = designOf(c, 384);
    const std::vector<float> r = rateStageSignal(2000, 11);
    float* rin[] = {const_cast<float*>(r.data()), const_cast<float*>(r.data())};
    const int32_t n = c.process(rin, out, 2000);
    const uint64_t up = 16 * 16384, step = uint64_t(c.getDownFactor());
    for (int32_t k = 0; k < n; ++k) {
        const uint64_t q = uint64_t(k) * step;
        const uint64_t phase = (q % up) / 16384, frac = q % 16384;
        const uint64_t base = (q / up) * 16;
        const double a = polyphaseAt(h, r, base + phase, 16), b = polyphaseAt(h, r, base + phase + 1, 16);
        const double f = double(frac) / 16384.0;
        ASSERT_NEAR(y[size_t(k)], (1.0 - f) * a + f * b, 3e-5) << k;
    }
}

TEST(RateStage, AnyRatioWithoutAUsableOutputRateProducesNothing)
{
    std::vector<float> x(100, 0.5f), y(100);
    float* in[] = {x.data()};
    float* out[] = {y.data()};
    for (float rate : {0.0f, -48000.0f, 1.0e12f}) {
        CFsCwInterpolation c(1);
        c.setup(384, 44100, 22000, 16, rate, 0.0);
        EXPECT_EQ(c.process(in, out, 100), 0) << rate;
    }
}

TEST(RateStage, LinearInterpolation)
{
    CLinearInterpolation li(1);
    EXPECT_EQ(li.setFactor(100), 64);
    EXPECT_EQ(li.setFactor(4), 4);
    float x[] = {0.0f, 1.0f};
    float y[8] = {};
    float* in[] = {x};
    float* out[] = {y};
    EXPECT_EQ(li.process(in, out, 2), 8);
    const float expected[] = {0, 0, 0, 0, 0, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(y[i], expected[i]) << i;
    li.setFactor(1);
    float z[] = {3.0f, 4.0f};
    EXPECT_EQ(li.process(in, out, 2), 2);
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], 0.0f);
    float* zin[] = {z};
    li.process(zin, out, 2);
    EXPECT_EQ(y[0], 1.0f); // the last sample of the previous block
    EXPECT_EQ(y[1], 3.0f);
}

TEST(RateStage, ZeroChannelStages)
{
    CFsConverter c(0);
    c.setupRatio(193, 44100, 20000, 2, 1, 0.0);
    EXPECT_EQ(c.process(nullptr, nullptr, 10), 0);
    COversamplingFilter o(0);
    o.init(193, 44100, 20000, 2, 0.0);
    EXPECT_EQ(o.process(nullptr, nullptr, 10), 20);
    CFsCwInterpolation w(0);
    w.setup(384, 44100, 22000, 16, 48000.0f, 0.0);
    EXPECT_EQ(w.process(nullptr, nullptr, 10), 0);
}

} // namespace
