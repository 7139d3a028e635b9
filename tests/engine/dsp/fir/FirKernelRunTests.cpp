// The run entry of the FIR kernels gives, bit for bit, what foldedDot4 gives each window on its own, whatever the
// stride (the strides of 2 and 8 have their own paths) and however many windows the run holds.
#include "engine/dsp/fir/FirKernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{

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
            const size_t h = taps / 2, hp = (h + 7) & ~size_t(7);
            std::vector<float> half(hp + 8, 0.0f);
            for (size_t j = 0; j < h; ++j)
                half[j] = d(rng);
            for (ptrdiff_t stride : {1, 2, 3, 7, 8, 9}) {
                for (size_t count : {0u, 1u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 13u, 16u, 37u}) {
                    const float* w = x.data() + 24 + count % 5;
                    std::vector<float> run(count + 1, 9.0f);
                    t->foldedDotRun(w, stride, count, taps, half.data(), hp, run.data());
                    for (size_t i = 0; i < count; ++i) {
                        float y[4];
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
