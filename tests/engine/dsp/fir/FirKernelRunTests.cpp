// The run entry of the FIR kernels gives, bit for bit, what foldedDot4 gives each window on its own, whatever the
// stride (the strides of 2 and 8 have their own paths) and however many windows the run holds.
#include "engine/dsp/fir/FirKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

// Feeds seeded random signals and coefficients to the FIR kernel tables and requires results that
// do not depend on how the work is grouped. Kernels that compute many outputs in one call are
// compared bit for bit with single dot products or with smaller calls. Several tests also sum the
// definition in double precision, which catches an error that both groupings share. Vector tables
// may be null and are then skipped, while the portable one is always tested. Extra elements after
// some output buffers reveal writes past the end.
TEST(FirKernelRun, FoldedDotRunMatchesFoldedDot4WindowByWindow)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(8192);
    for (float& v : x)
        v = d(rng);
    for (const firkernels::Table* t : {&firkernels::portable(), firkernels::avx2()}) {
        if (t == nullptr)
            continue;
        for (size_t taps : {9u, 17u, 105u, 129u, 505u}) {
            // h is the number of folded pairs and hp rounds it up to a multiple of 8: 105 taps
            // give h = 52 and hp = 56. Entries from h to hp stay zero, so summing whole groups of
            // eight adds nothing.
            const size_t h = taps / 2, hp = (h + 7) & ~size_t(7);
            std::vector<float> half(hp + 8, 0.0f);
            for (size_t j = 0; j < h; ++j)
                half[j] = d(rng);
            for (ptrdiff_t stride : {1, 2, 3, 7, 8, 9}) {
                // The counts lie on and around multiples of 4 and 8, so a run may end with or
                // without a remainder; 0 must write nothing at all.
                for (size_t count : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 13u, 16u, 37u}) {
                    // The start moves with the count, so the windows do not always have the same
                    // memory alignment.
                    const float* w = x.data() + 24 + count % 5;
                    std::vector<float> run(count + 1, 9.0f);
                    t->foldedDotRun(w, stride, count, taps, half.data(), hp, run.data());
                    for (size_t i = 0; i < count; ++i) {
                        float y[4];
                        // A stride of 0 points all four windows at the same samples, so y[0] is
                        // the result for window i alone.
                        t->foldedDot4(w + ptrdiff_t(i) * stride, 0, taps, half.data(), hp, y);
                        EXPECT_EQ(run[i], y[0]) << t->name << " taps " << taps << " stride " << stride << " count "
                                                << count << " window " << i;
                    }
                    EXPECT_EQ(run[count], 9.0f) << "written past the run";
                }
            }
        }
    }
}

} // namespace

namespace
{

// The portable table comes first and is always present; a vector build joins when its accessor
// returns a table, so callers need no null check.
std::vector<const firkernels::Table*> kernelBuilds()
{
    std::vector<const firkernels::Table*> v = {&firkernels::portable()};
    for (const firkernels::Table* t : {firkernels::avx2(), firkernels::avx512()})
        if (t != nullptr)
            v.push_back(t);
    return v;
}

// The same seed gives the same values again, so a failure can be repeated; callers pass different
// seeds for signal and coefficients to keep them unrelated.
std::vector<float> randomValues(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

// In dot8Pairs output i uses table i / 2, in dot8Quads table i / 4. Output 5 thus reads the third
// table in the first case and the second table in the other.
TEST(FirKernelRun, SharedTableDotsEqualSingleDots)
{
    const std::vector<float> x = randomValues(4096, 11), c = randomValues(4 * 600, 12);
    for (const firkernels::Table* t : kernelBuilds()) {
        for (size_t n : {8u, 16u, 24u, 104u, 392u}) {
            const float* xs[8];
            // The odd spacing of 37 gives the eight windows different alignments.
            for (size_t i = 0; i < 8; ++i)
                xs[i] = x.data() + 3 + 37 * i;
            const float* cs[4] = {c.data(), c.data() + 600, c.data() + 1200, c.data() + 1800};
            float paired[8], quads[8];
            t->dot8Pairs(xs, cs, n, paired);
            t->dot8Quads(xs, cs, n, quads);
            for (int i = 0; i < 8; ++i) {
                // Window and table are repeated in all four places, so q[0] is the plain dot
                // product for output i.
                const float* quadTable[4] = {cs[i / 4], cs[i / 4], cs[i / 4], cs[i / 4]};
                const float* quadWindow[4] = {xs[i], xs[i], xs[i], xs[i]};
                float q[4];
                t->dot4(quadWindow, quadTable, n, q);
                EXPECT_EQ(quads[i], q[0]) << t->name << " n " << n << " output " << i;
                const float* one[4] = {cs[i / 2], cs[i / 2], cs[i / 2], cs[i / 2]};
                const float* win[4] = {xs[i], xs[i], xs[i], xs[i]};
                float y[4];
                t->dot4(win, one, n, y);
                EXPECT_EQ(paired[i], y[0]) << t->name << " n " << n << " output " << i;
                double ref = 0.0;
                for (size_t j = 0; j < n; ++j)
                    ref += double(xs[i][j]) * cs[i / 2][j];
                EXPECT_NEAR(paired[i], ref, 1e-4) << t->name << " n " << n << " output " << i;
            }
        }
    }
}

// The interpolation kernel: each output is the defining sum, and a run split anywhere gives the same bits.
TEST(FirKernelRun, InterpolationRunsMatchTheSumAndAnySplit)
{
    const std::vector<float> x = randomValues(2000, 21);
    for (const firkernels::Table* t : kernelBuilds()) {
        for (size_t up : {1u, 2u, 3u, 4u, 16u}) {
            for (size_t len : {1u, 17u, 24u, 97u, 512u}) {
                // Rows of the table are 5 values further apart than their length. The gaps hold
                // random values, not zeros, so a kernel that steps by len or reads beyond a row
                // gives a wrong sum.
                const size_t stride = len + 5;
                const std::vector<float> rev = randomValues(up * stride, unsigned(up * 1000 + len));
                const size_t count = 203;
                std::vector<float> whole(count * up + 1, 7.0f);
                t->upBlock(x.data(), count, len, rev.data(), stride, up, whole.data());
                EXPECT_EQ(whole[count * up], 7.0f) << "written past the run";
                for (size_t i = 0; i < count; ++i)
                    for (size_t p = 0; p < up; ++p) {
                        // Output i * up + p uses the window starting at input i and row p. Both
                        // are read forwards, so the rows hold their coefficients in the order of
                        // the samples.
                        double ref = 0.0;
                        for (size_t k = 0; k < len; ++k)
                            ref += double(x[i + k]) * rev[p * stride + k];
                        // Stops at the first mismatch, since one combination can hold 203 x 16
                        // outputs.
                        ASSERT_NEAR(whole[i * up + p], ref, 1e-4)
                            << t->name << " up " << up << " len " << len << " input " << i << " phase " << p;
                    }
                for (size_t split : {1u, 5u, 16u, 63u, 64u, 100u}) {
                    std::vector<float> parts(count * up);
                    t->upBlock(x.data(), split, len, rev.data(), stride, up, parts.data());
                    // The second call begins split inputs and split * up outputs further on.
                    // Nothing carries over between calls, so the window's later samples must
                    // already be in x.
                    t->upBlock(x.data() + split, count - split, len, rev.data(), stride, up, parts.data() + split * up);
                    // Drops the guard element so that both vectors have the same length; after the
                    // first split this changes nothing.
                    whole.resize(count * up);
                    EXPECT_EQ(parts, whole) << t->name << " up " << up << " len " << len << " split " << split;
                }
            }
        }
    }
}

// The block filter: a run of outputs computed at once equals the same outputs eight at a time (each build's wide
// and narrow paths), and the defining sum.
TEST(FirKernelRun, BlockFilterGivesTheSameBitsInAnyGrouping)
{
    const std::vector<float> x = randomValues(1200, 31);
    for (const firkernels::Table* t : kernelBuilds()) {
        for (size_t taps : {1u, 33u, 73u, 127u, 385u}) {
            const size_t h = taps / 2;
            // The middle coefficient sits at index h, after the h folded ones. With one tap h is 0
            // and the middle is all there is.
            std::vector<float> half = randomValues(h + 1, unsigned(taps));
            // Must be a multiple of 8, because the loop below writes eight outputs at a time into
            // a buffer of this size.
            const size_t count = 96;
            std::vector<float> whole(count), eights(count);
            t->firBlock(x.data() + 5, count, taps, half.data(), whole.data());
            for (size_t i = 0; i < count; i += 8)
                t->firBlock(x.data() + 5 + i, 8, taps, half.data(), eights.data() + i);
            EXPECT_EQ(whole, eights) << t->name << " taps " << taps;
            for (size_t i = 0; i < count; ++i) {
                const float* w = x.data() + 5 + i;
                // The middle sample counts once and the others are added in mirrored pairs: with
                // 33 taps, w[0] goes with w[32] and w[16] stands alone. Widening before the
                // addition keeps float rounding out of the reference.
                double ref = double(half[h]) * w[h];
                for (size_t j = 0; j < h; ++j)
                    ref += double(half[j]) * (double(w[j]) + w[taps - 1 - j]);
                ASSERT_NEAR(whole[i], ref, 1e-4) << t->name << " taps " << taps << " output " << i;
            }
        }
    }
}

} // namespace
