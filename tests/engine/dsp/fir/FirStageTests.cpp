// Decimation and DSD-rate FIR stages against a direct-form convolution computed here in double precision,
// plus the counting rules of their streaming interfaces.
#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/fir/CDsdFilter.h"
#include "engine/dsp/fir/FirKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{

// Runs the decimation and DSD-rate filters on random, constant and byte input and compares them
// with a plain convolution that uses the filter's own coefficients. This checks the filtering and
// streaming, not the design. Both filters keep history between calls, so the tests split one
// signal into blocks, work in place and call reset before starting the signal again. Other cases
// cover tap rounding, output counts, an unconfigured decimator and stages without channels. The
// last test checks the kernels directly against sums in double precision.
std::vector<float> randomSignal(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

// y[m] = sum_k h[k] x[m M - k], x before the stream start being 0.
std::vector<double> referenceDecimation(const std::vector<float>& x, const float* h, int taps, int factor)
{
    std::vector<double> y;
    // The first output belongs to sample 0, so the count is the length divided by the factor,
    // rounded up: 4000 samples at factor 3 give 1334.
    for (size_t pos = 0; pos < x.size(); pos += size_t(factor)) {
        double s = 0.0;
        // Skipping these terms is the same as having zeros before the stream, the state the
        // filters are expected to have after setup or reset.
        for (int k = 0; k < taps; ++k)
            if (pos >= size_t(k))
                s += double(h[k]) * double(x[pos - size_t(k)]);
        y.push_back(s);
    }
    return y;
}

// Each expected length is a multiple of 8 plus 1, and 505 is the ceiling for the longer requests.
// The nearest such length is taken, so 290 drops to 289 while 16 rises to 17, and 0 still yields
// one tap.
TEST(FirStage, DecimationTapRounding)
{
    const struct {
        int requested, used;
    } cases[] = {{290, 289}, {289, 289}, {600, 505}, {511, 505}, {510, 505}, {17, 17}, {16, 17}, {0, 1}};
    for (const auto& c : cases) {
        CDecimationFilter f(2);
        f.setupDecimation(c.requested, 88200, 22050, 2, 0.0);
        EXPECT_EQ(f.getTaps(), c.used) << c.requested;
        EXPECT_EQ(f.getDownFactor(), 2);
        // This delay is in input samples and is not divided by the factor: 289 taps give 144.
        EXPECT_EQ(f.getDelay(), c.used / 2);
    }
}

TEST(FirStage, DecimationOutputCounts)
{
    CDecimationFilter f(1);
    f.setupDecimation(17, 88200, 20000, 2, 0.0);
    std::vector<float> x(10, 0.5f), y(10);
    float* in[] = {x.data()};
    float* out[] = {y.data()};
    // Samples 0, 2, 4, 6 and 8 each produce an output.
    EXPECT_EQ(f.process(in, out, 10), 5);
    f.reset();
    EXPECT_EQ(f.process(in, out, 1), 1);
    float* in9[] = {x.data() + 1};
    // The phase carries over from the single sample before, so these are samples 1 to 9 and the
    // outputs fall on 2, 4, 6 and 8. Restarting the phase on each call would give 5.
    EXPECT_EQ(f.process(in9, out, 9), 4);
    f.reset();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f.process(in, out, 1), (i % 2 == 0) ? 1 : 0) << i;
}

TEST(FirStage, DecimationMatchesDirectConvolutionInAnyBlocksAndInPlace)
{
    const struct {
        int taps, factor;
    } cases[] = {{73, 8}, {193, 2}, {505, 3}, {1, 2}, {9, 7}};
    for (const auto& c : cases) {
        const std::vector<float> x = randomSignal(4000, unsigned(c.taps));
        CDecimationFilter f(3);
        f.setupDecimation(c.taps, 352800, 41000, c.factor, 0.0);
        // The decimator's table holds the full set of taps, so it can serve as h directly. getTaps
        // is used because setup may round the requested length.
        const std::vector<double> ref = referenceDecimation(x, f.getTable(), int(f.getTaps()), c.factor);
        // Channel 0 in one call, channel 1 the same data in uneven blocks, channel 2 in place.
        std::vector<float> y0(x.size()), y1(x.size()), x2 = x;
        // The casts only satisfy the parameter type. Channels 0 and 1 must leave x unchanged, as
        // it is read again below; channel 2 overwrites its own copy.
        float* in[] = {const_cast<float*>(x.data()), const_cast<float*>(x.data()), x2.data()};
        float* out[] = {y0.data(), y1.data(), x2.data()};
        EXPECT_EQ(size_t(f.process(in, out, int32_t(x.size()))), ref.size());
        double worst = 0.0;
        for (size_t m = 0; m < ref.size(); ++m) {
            worst = std::max(worst, std::fabs(y0[m] - ref[m]));
            // The in-place result must be bit-identical: writing output m must not disturb samples
            // that are still to be read.
            EXPECT_EQ(x2[m], y0[m]);
        }
        EXPECT_LT(worst, 1e-5) << c.taps;
        // Without this the second pass would start with the end of the first one as its history.
        f.reset();
        size_t consumed = 0, produced = 0;
        // One round of these sizes covers 1595 samples, so 4000 take two full rounds and part of a
        // third, with the last block cut to 202. Sizes smaller than the factor also give calls
        // that produce nothing.
        const int blocks[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610};
        for (size_t b = 0; consumed < x.size(); ++b) {
            const size_t n = std::min(size_t(blocks[b % 14]), x.size() - consumed);
            // The three channels read the same input and write to the same place, which works
            // because their results are equal.
            float* bi[] = {in[0] + consumed, in[1] + consumed, in[0] + consumed};
            float* bo[] = {y1.data() + produced, y1.data() + produced, y1.data() + produced};
            // The output position advances by the returned count, since the number of outputs in a
            // block depends on the phase as well as on its size.
            produced += size_t(f.process(bi, bo, int32_t(n)));
            consumed += n;
        }
        ASSERT_EQ(produced, ref.size());
        for (size_t m = 0; m < ref.size(); ++m)
            EXPECT_EQ(y1[m], y0[m]) << m;
    }
}

// Before setup the factor is 0; process must then return 0 without writing to the output.
TEST(FirStage, DecimatorBeforeSetUpProducesNothing)
{
    CDecimationFilter f(1);
    EXPECT_EQ(f.getDownFactor(), 0);
    std::vector<float> x(10, 1.0f), y(10, 7.0f);
    float* in[] = {x.data()};
    float* out[] = {y.data()};
    EXPECT_EQ(f.process(in, out, 10), 0);
    EXPECT_EQ(y[0], 7.0f);
}

// With no channels the pointers may be null. The decimator reports 0 outputs although ten samples
// at factor 2 would give 5, while the DSD filter still reports all 10 samples.
TEST(FirStage, ZeroChannelStages)
{
    CDecimationFilter d(0);
    d.setupDecimation(17, 88200, 20000, 2, 0.0);
    EXPECT_EQ(d.process(nullptr, nullptr, 10), 0);
    CDsdFilter s(0);
    EXPECT_EQ(s.process(nullptr, nullptr, 10), 10);
}

TEST(FirStage, DsdFilterTapsAndStepDelay)
{
    CDsdFilter f(2);
    EXPECT_EQ(f.getTaps(), 73);
    EXPECT_EQ(f.getDelay(), 36);
    f.setup(128, 2822400, 68000, 0.0);
    // The even requests here go to neighbouring odd lengths, 128 down to 127 and 72 up to 73.
    // Unlike the decimator, this filter accepts 127, which is not a multiple of 8 plus 1.
    EXPECT_EQ(f.getTaps(), 127);
    f.setup(72, 2822400, 68000, 0.0);
    EXPECT_EQ(f.getTaps(), 73);

    // A step: the output crosses half its final value at the delay (the response is symmetric about it).
    std::vector<float> x(200, 1.0f), y(200);
    float* in[] = {x.data(), x.data()};
    float* out[] = {y.data(), y.data()};
    f.reset();
    EXPECT_EQ(f.process(in, out, 200), 200);
    double dc = 0.0;
    // getTable holds the first half of the symmetric response and the middle tap, so the first 36
    // entries count twice and entry 36 once.
    for (int k = 0; k <= 36; ++k)
        dc += (k == 36 ? 1.0 : 2.0) * f.getTable()[k];
    // By sample 150 all 73 taps lie on ones, so the output has settled at the sum of the taps.
    EXPECT_NEAR(y[150], dc, 1e-6);
    // y[36] sums the first half of the response plus the middle tap: (dc + middle) / 2.
    EXPECT_NEAR(y[36], (dc + f.getTable()[36]) / 2.0, 1e-6);
    // One sample earlier the middle tap is missing, which leaves (dc - middle) / 2.
    EXPECT_LT(y[35], dc / 2.0);
    EXPECT_GT(y[37], dc / 2.0);
}

TEST(FirStage, DsdFilterMatchesDirectConvolution)
{
    const std::vector<float> x = randomSignal(3000, 5);
    for (int taps : {73, 127, 33, 1, 3}) {
        CDsdFilter f(1);
        f.setup(taps, 2822400, 68900, 0.0);
        std::vector<float> h(size_t(f.getTaps()));
        // Unfolds the half table: with 73 taps, index 40 reads entry 72 - 40 = 32.
        for (int k = 0; k < f.getTaps(); ++k)
            h[size_t(k)] = f.getTable()[std::min<int64_t>(k, f.getTaps() - 1 - k)];
        const std::vector<double> ref = referenceDecimation(x, h.data(), int(f.getTaps()), 1);
        std::vector<float> y = x;
        float* io[] = {y.data()};
        size_t done = 0;
        // The sizes add up to 3000. After the first single sample, the next block depends on
        // history kept from that call.
        for (size_t n : {1u, 700u, 1299u, 1000u}) {
            float* p[] = {io[0] + done};
            EXPECT_EQ(f.process(p, p, int32_t(n)), int32_t(n));
            done += n;
        }
        for (size_t m = 0; m < ref.size(); ++m)
            ASSERT_NEAR(y[m], ref[m], 1e-5) << taps << " " << m;
    }
}

TEST(FirStage, DsdFilterExpandsBytes)
{
    CDsdFilter f(1);
    f.setup(1, 2822400, 1411200, 0.0); // one tap: 2 fc / fs = 1, the expansion passes unchanged
    EXPECT_EQ(f.getTable()[0], 1.0f);
    const uint8_t bytes[] = {0x69, 0x01, 0xff};
    std::vector<float> y(24, 9.0f);
    const uint8_t* in[] = {bytes};
    float* out[] = {y.data()};
    // Only whole bytes are expanded: 20 samples hold two bytes, so 16 come back and the third byte
    // is left alone. Bits go out highest first, 1 as +1 and 0 as -1, so 0x69 begins -1, 1, 1, -1.
    EXPECT_EQ(f.processDsd(in, out, 20), 16);
    const float expected[] = {-1, 1, 1, -1, 1, -1, -1, 1, -1, -1, -1, -1, -1, -1, -1, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(y[size_t(i)], expected[i]) << i;
    EXPECT_EQ(y[16], 9.0f);
}

TEST(FirStage, VectorKernelsAgreeWithPortableOnes)
{
    const firkernels::Table& p = firkernels::portable();
    const firkernels::Table* a = firkernels::avx2();
    // Logs which table is in use on this machine; the loop below tests its tables whatever this
    // prints.
    std::printf("[ kernels ] active: %s\n", firkernels::active().name);
    const std::vector<float> x = randomSignal(3000, 1), c = randomSignal(1100, 2);
    for (const firkernels::Table* t : {&p, a}) {
        if (t == nullptr)
            continue;
        for (size_t n : {8u, 16u, 24u, 104u, 392u, 1024u}) {
            // Some entries share a window or a table and others are shifted by one sample or by 8
            // coefficients, so mixing up the four inputs would show.
            const float* xs[4] = {x.data() + 40, x.data() + 41, x.data() + 900, x.data() + 40};
            const float* cs[4] = {c.data(), c.data() + 8, c.data(), c.data() + 16};
            float r[4];
            t->dot4(xs, cs, n, r);
            for (int k = 0; k < 4; ++k) {
                double ref = 0.0;
                for (size_t j = 0; j < n; ++j)
                    ref += double(xs[k][j]) * cs[k][j];
                EXPECT_NEAR(r[k], ref, 1e-4) << t->name << " " << n;
            }
        }
        for (size_t taps : {1u, 3u, 17u, 33u, 73u, 127u, 505u}) {
            const size_t h = taps / 2, hp = (h + 7) & ~size_t(7);
            std::vector<float> half(hp + 8, 0.0f);
            for (size_t j = 0; j < h; ++j)
                half[j] = c[j];
            float r[4];
            // The windows start 7 samples apart. The middle tap is not part of this sum, so the
            // reference leaves it out too.
            t->foldedDot4(x.data() + 40, 7, taps, half.data(), hp, r);
            for (int k = 0; k < 4; ++k) {
                const float* w = x.data() + 40 + 7 * k;
                double ref = 0.0;
                for (size_t j = 0; j < h; ++j)
                    ref += double(half[j]) * (double(w[j]) + w[taps - 1 - j]);
                EXPECT_NEAR(r[k], ref, 1e-4) << t->name << " " << taps;
            }
            // The block filter, middle tap included, for 24 consecutive outputs.
            half[h] = 0.5f;
            std::vector<float> y(24);
            t->firBlock(x.data() + 40, 24, taps, half.data(), y.data());
            for (size_t i = 0; i < 24; ++i) {
                const float* w = x.data() + 40 + i;
                double ref = 0.5 * w[h];
                for (size_t j = 0; j < h; ++j)
                    ref += double(half[j]) * (double(w[j]) + w[taps - 1 - j]);
                EXPECT_NEAR(y[i], ref, 1e-4) << t->name << " " << taps;
            }
        }
    }
}

} // namespace
