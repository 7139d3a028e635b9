// The one-, two- and three-stage frameworks: chunking through the intermediate buffer, block invariance,
// several channels, and the stage layouts that the classes build.
#include "tests/engine/dsp/converters/ConverterCases.h"

#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/fir/CDsdFilter.h"
#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/fir/FirKernels.h"
#include "engine/dsp/stages/CFsConverter.h"
#include "engine/dsp/stages/CFsCwInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace convertertest;

namespace
{

// One generator runs on from plane to plane, so the channels differ, and equal arguments give
// equal data within one build. The first test relies on that when it regenerates its input to show
// that nothing was overwritten.
std::vector<std::vector<float>> randomPlanes(size_t channels, size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<std::vector<float>> v(channels, std::vector<float>(n));
    for (auto& plane : v)
        for (float& x : plane)
            x = d(rng);
    return v;
}

// Converts `planes` in calls of `block` frames; returns the output planes.
std::vector<std::vector<float>> convertPlanes(CConverterPcmOutputDspBase& c, const std::vector<std::vector<float>>& x,
                                              size_t block)
{
    // There must be at least one plane, and all must have the length of the first.
    const size_t n = x[0].size();
    // Room for the rounded-down output length plus 8 spare samples, because the real count is
    // rounded up: 10000 frames at 640/147 are 43537.4, so 43538 samples are produced.
    std::vector<std::vector<float>> y(x.size(),
                                      std::vector<float>(n * size_t(c.getUpFactor()) / size_t(c.getDownFactor()) + 8));
    size_t done = 0, produced = 0;
    std::vector<float*> in(x.size()), out(x.size());
    while (done < n) {
        const size_t k = std::min(block, n - done);
        for (size_t ch = 0; ch < x.size(); ++ch) {
            in[ch] = const_cast<float*>(x[ch].data()) + done;
            out[ch] = y[ch].data() + produced;
        }
        // The write position advances by the returned count, since equal blocks need not give
        // equal numbers of samples: 1000 frames at 147/160 are 918.75.
        produced += size_t(c.process(in.data(), out.data(), int64_t(k)));
        done += k;
    }
    for (auto& plane : y)
        plane.resize(produced);
    return y;
}

// The block size must not show in the output, so the two runs are compared exactly, with no
// tolerance. A stage that lost history or phase between calls would break the equality.
TEST(ConverterFramework, OneCallEqualsTenCallsForEveryFramework)
{
    // 10000 frames in one call and in ten calls of 1000 give identical output, for six channels that differ.
    const std::vector<std::vector<float>> x = randomPlanes(6, 10000, 3);
    for (const char* name :
         {"44_1kHz_To_176_4kHz", "44_1kHz_To_192kHz", "2_8MHz_To_48kHz", "48kHz_To_44_1kHz", "176_4kHz_To_44_1kHz"}) {
        const ConverterCase* c = nullptr;
        for (const ConverterCase& k : allConverters())
            if (std::string(k.name) == name)
                c = &k;
        ASSERT_NE(c, nullptr);
        std::unique_ptr<CConverterPcmOutputDspBase> a(c->factory(6, 0)), b(c->factory(6, 0));
        const auto ya = convertPlanes(*a, x, 10000);
        const auto yb = convertPlanes(*b, x, 1000);
        ASSERT_EQ(ya[0].size(), yb[0].size()) << name;
        // The count is n * up / down rounded up. For 48 to 44.1 kHz: (1470000 + 159) / 160 = 9188,
        // from 9187.5.
        EXPECT_EQ(int64_t(ya[0].size()), (10000 * c->up + c->down - 1) / c->down) << name;
        for (size_t ch = 0; ch < 6; ++ch) {
            EXPECT_EQ(ya[ch], yb[ch]) << name << " channel " << ch;
            // Catches every channel being filled from the same plane, which the comparison above
            // would not notice.
            if (ch > 0) {
                EXPECT_NE(ya[ch], ya[0]) << name;
            }
        }
        // The input planes are only read.
        EXPECT_EQ(x, randomPlanes(6, 10000, 3));
    }
}

// An empty call must change neither history nor phase: a converter that had one first has to match
// a twin that did not.
TEST(ConverterFramework, ZeroFramesLeaveTheStagesUntouched)
{
    const std::vector<std::vector<float>> x = randomPlanes(2, 3000, 5);
    // One class of each framework and stage kind.
    for (const ConverterCase& c : allConverters()) {
        const std::string name = c.name;
        if (name != "44_1kHz_To_48kHz" && name != "44_1kHz_To_88_2kHz" && name != "88_2kHz_To_44_1kHz" &&
            name != "44_1kHz_To_176_4kHz" && name != "176_4kHz_To_44_1kHz" && name != "2_8MHz_To_48kHz")
            continue;
        std::unique_ptr<CConverterPcmOutputDspBase> a(c.factory(2, 0)), b(c.factory(2, 0));
        const auto reference = convertPlanes(*b, x, 3000);
        // With null planes the call can succeed only if a zero count keeps process from touching
        // them.
        float* none[] = {nullptr, nullptr};
        EXPECT_EQ(a->process(none, none, 0), 0) << c.name;
        EXPECT_EQ(convertPlanes(*a, x, 3000), reference) << c.name;
        // Reset returns to the start of a stream.
        a->reset();
        // What the stages kept from the 3000 frames above has to be gone for this to match. Blocks
        // of 700 also put the call borders where the reference run had none.
        EXPECT_EQ(convertPlanes(*a, x, 700), reference) << c.name;
    }
}

TEST(ConverterFramework, LatencyRules)
{
    // One stage: its delay. Three stages, delays 36, 28, 96 and factors 8, 4: 36 + 28 x 8 + 96 x 32.
    std::unique_ptr<CConverterPcmOutputDspBase> one(make<CConverter88_2kHz_To_44_1kHz>(2, 0));
    EXPECT_EQ(one->getLatency(), 96);
    std::unique_ptr<CConverterPcmOutputDspBase> three(make<CConverter2_8MHz_To_44_1kHz>(2, 0));
    const auto stages = stagesOf(three.get());
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_EQ(stages[0]->getDelay(), 36);
    EXPECT_EQ(stages[1]->getDelay(), 28);
    EXPECT_EQ(stages[2]->getDelay(), 96);
    // The second stage's input samples are 8 converter input samples apart and the third's 32, so
    // their delays are scaled before adding: 36 + 224 + 3072 = 3332, the figure in the table.
    EXPECT_EQ(three->getLatency(), 36 + 28 * 8 + 96 * 32);
    // The roll-off variants keep the factors and shorten the latency.
    for (auto [parent, fast, slow] :
         {std::tuple<Factory, Factory, Factory>{make<CConverter2_8MHz_To_176_4kHz>,
                                                make<CConverter2_8MHz_To_176_4kHz_FastRolloff>,
                                                make<CConverter2_8MHz_To_176_4kHz_SlowRolloff>},
          std::tuple<Factory, Factory, Factory>{make<CConverter2_8MHz_To_192kHz>,
                                                make<CConverter2_8MHz_To_192kHz_FastRolloff>,
                                                make<CConverter2_8MHz_To_192kHz_SlowRolloff>}}) {
        std::unique_ptr<CConverterPcmOutputDspBase> p(parent(2, 0)), f(fast(2, 0)), s(slow(2, 0));
        EXPECT_EQ(f->getUpFactor(), p->getUpFactor());
        EXPECT_EQ(s->getDownFactor(), p->getDownFactor());
        EXPECT_LT(f->getLatency(), p->getLatency());
        EXPECT_LT(s->getLatency(), f->getLatency());
    }
}

TEST(ConverterFramework, StageLayouts)
{
    // 2.8224 MHz to 48 kHz: the 673-tap rational stage in 5 phases of 136 (135 rounded up to 4).
    std::unique_ptr<CConverterPcmOutputDspBase> a(make<CConverter2_8MHz_To_48kHz>(2, 0));
    // Index 2 is the last of three stages. The two before it decimate by 42 together, since the
    // whole chain divides by 294 and this stage by 7.
    const auto* rational = dynamic_cast<const CFsConverter*>(stagesOf(a.get())[2]);
    ASSERT_NE(rational, nullptr);
    EXPECT_EQ(rational->getUpFactor(), 5);
    EXPECT_EQ(rational->getDownFactor(), 7);
    EXPECT_EQ(rational->getPhaseLength(), 136);
    // Row 1 of 96 kHz to 44.1 kHz: 70561 taps in 147 phases of 484.
    std::unique_ptr<CConverterPcmOutputDspBase> b(make<CConverter96kHz_To_44_1kHz>(2, 1));
    const auto* big = dynamic_cast<const CFsConverter*>(stagesOf(b.get())[0]);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->getCoeffs()->getTaps(), 70561);
    // 70561 is 147 * 480 + 1, so the one extra tap makes a phase 481 long, which rounds up to 484.
    EXPECT_EQ(big->getPhaseLength(), 484);
    // The first stage of 2.8224 MHz to 192 kHz asks for 77 taps; the decimator keeps 8k + 1 = 73.
    std::unique_ptr<CConverterPcmOutputDspBase> c(make<CConverter2_8MHz_To_192kHz>(2, 0));
    const auto* first = dynamic_cast<const CDecimationFilter*>(stagesOf(c.get())[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTaps(), 73);
    // The roll-off variants redesign stage 2 at 138 dB.
    std::unique_ptr<CConverterPcmOutputDspBase> d(make<CConverter2_8MHz_To_176_4kHz_SlowRolloff>(2, 0));
    const auto* second = dynamic_cast<const CDecimationFilter*>(stagesOf(d.get())[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTaps(), 49);
    EXPECT_EQ(second->getCoeffs()->getAttenuation(), 138.0);
    EXPECT_EQ(second->getCoeffs()->getCutoff(), 54500);
}

TEST(ConverterFramework, PortableAndVectorKernelsAgree)
{
    // The SSE2 build that runs on CPUs without AVX2 gives the same outputs to float rounding.
    const std::vector<std::vector<float>> x = randomPlanes(3, 6000, 9);
    // Largest absolute difference over all samples. It walks the sizes of a, so b must be at least
    // as long; the size assertions before each use establish that.
    auto worstDifference = [](const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
        double worst = 0.0;
        for (size_t ch = 0; ch < a.size(); ++ch)
            for (size_t i = 0; i < a[ch].size(); ++i)
                worst = std::max(worst, double(std::fabs(a[ch][i] - b[ch][i])));
        return worst;
    };
    for (Factory f :
         {make<CConverter2_8MHz_To_48kHz>, make<CConverter44_1kHz_To_176_4kHz>, make<CConverter44_1kHz_To_48kHz>}) {
        std::unique_ptr<CConverterPcmOutputDspBase> a(f(3, 0)), b(f(3, 0));
        const auto ya = convertPlanes(*a, x, 777);
        // The override is global and not tied to one converter, so it is set only around the
        // second run. Both runs use the same 777-frame blocks, which leaves the kernels as the one
        // difference.
        firkernels::overrideKernels(&firkernels::portable());
        const auto yb = convertPlanes(*b, x, 777);
        // Taken off before the assertion: a failed ASSERT_EQ leaves the test at once and would
        // keep the portable kernels in force for whatever runs next.
        firkernels::overrideKernels(nullptr);
        ASSERT_EQ(ya[0].size(), yb[0].size());
        EXPECT_LT(worstDifference(ya, yb), 1e-5);
    }
    // The DSD-rate filter and the any-ratio stage, which no converter of this set uses.
    for (int stage = 0; stage < 2; ++stage) {
        std::vector<std::vector<float>> y[2];
        for (int pass = 0; pass < 2; ++pass) {
            // Pass 0 uses the default kernels and pass 1 the portable ones. Here the override is
            // set before the stage is built, so construction runs under it as well.
            firkernels::overrideKernels(pass == 1 ? &firkernels::portable() : nullptr);
            std::unique_ptr<CFirLpfBase> s;
            if (stage == 0) {
                s = std::make_unique<CDsdFilter>(3);
            } else {
                auto cw = std::make_unique<CFsCwInterpolation>(3);
                cw->setup(384, 44100, 22000, 16, 48000.0f, 0.0);
                s = std::move(cw);
            }
            // process is not told how large the output is, so 7000 samples must hold whatever
            // either stage makes of 6000.
            y[pass].assign(3, std::vector<float>(7000));
            float* in[] = {const_cast<float*>(x[0].data()), const_cast<float*>(x[1].data()),
                           const_cast<float*>(x[2].data())};
            float* out[] = {y[pass][0].data(), y[pass][1].data(), y[pass][2].data()};
            const int32_t n = s->process(in, out, 6000);
            for (auto& plane : y[pass])
                plane.resize(size_t(n));
        }
        // Pass 1 left the portable kernels installed; they are removed before an assertion can
        // return.
        firkernels::overrideKernels(nullptr);
        ASSERT_EQ(y[0][0].size(), y[1][0].size());
        EXPECT_LT(worstDifference(y[0], y[1]), 1e-5) << stage;
    }
}

} // namespace
