// The rational stage with several channels, where outputs are computed in groups (channel pairs, whole phase
// cycles): a block split at every point through a few cycles gives the same outputs, in the same number, as one
// call.
#include "engine/dsp/stages/CFsConverter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{

struct Ratio {
    int32_t taps;
    int32_t inputRate;
    int32_t cutoff;
    int32_t up;
    int32_t down;
};

std::vector<std::vector<float>> randomStagePlanes(size_t channels, size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<std::vector<float>> v(channels, std::vector<float>(n));
    for (auto& plane : v)
        for (float& x : plane)
            x = d(rng);
    return v;
}

/// Runs the input through the reset stage in two calls split at `split` (0: one call); returns the outputs.
std::vector<std::vector<float>> run(CFsConverter& s, const Ratio& r, const std::vector<std::vector<float>>& x,
                                    size_t split)
{
    s.reset();
    const size_t n = x[0].size();
    std::vector<std::vector<float>> y(x.size(), std::vector<float>(n * size_t(r.up) / size_t(r.down) + 8, 0.0f));
    size_t produced = 0;
    for (const auto& [from, to] : {std::pair<size_t, size_t>{0, split}, std::pair<size_t, size_t>{split, n}}) {
        if (to <= from)
            continue;
        std::vector<float*> in(x.size()), out(x.size());
        for (size_t c = 0; c < x.size(); ++c) {
            in[c] = const_cast<float*>(x[c].data()) + from;
            out[c] = y[c].data() + produced;
        }
        produced += size_t(s.process(in.data(), out.data(), int32_t(to - from)));
    }
    for (auto& plane : y)
        plane.resize(produced);
    return y;
}

std::vector<std::vector<float>> run2(CFsConverter& s, const Ratio& r, const std::vector<std::vector<float>>& x)
{
    return run(s, r, x, 0);
}

class RationalStageSplit : public testing::TestWithParam<Ratio>
{
};

TEST_P(RationalStageSplit, EverySplitMatchesOneCall)
{
    const Ratio& r = GetParam();
    const size_t cycleInputs = size_t(r.down) / size_t(std::gcd(r.up, r.down));
    // Enough input for several cycles, and split points through the first three of them.
    const size_t n = 6 * cycleInputs + 200;
    for (size_t channels : {2u, 3u}) {
        const auto x = randomStagePlanes(channels, n, unsigned(r.up * 7 + r.down + channels));
        CFsConverter s(static_cast<uint32_t>(channels));
        s.setupRatio(r.taps, r.inputRate, r.cutoff, r.up, r.down, 0.0);
        const auto whole = run(s, r, x, 0);
        // Outputs fall at q = 0, M, 2M, ... while q < L n.
        const size_t expected = (size_t(r.up) * n + size_t(r.down) - 1) / size_t(r.down);
        ASSERT_EQ(whole[0].size(), expected) << channels << " channels";
        for (size_t split = 1; split < 3 * cycleInputs + 4; ++split) {
            const auto parts = run(s, r, x, split);
            for (size_t c = 0; c < channels; ++c)
                ASSERT_EQ(parts[c], whole[c]) << channels << " channels, split at " << split << ", channel " << c;
        }
    }
}

// Each channel of a several-channel stage equals a one-channel stage fed that channel alone (the grouped kernels
// sum every output as the single ones do), for one-call lengths around the history's run, where the stage stores
// input twice within a call and groups of whole cycles start at every phase.
TEST_P(RationalStageSplit, ChannelsMatchOneChannelStages)
{
    const Ratio& r = GetParam();
    const size_t cycleInputs = size_t(r.down) / size_t(std::gcd(r.up, r.down));
    CFsConverter stereo(2), mono(1);
    stereo.setupRatio(r.taps, r.inputRate, r.cutoff, r.up, r.down, 0.0);
    mono.setupRatio(r.taps, r.inputRate, r.cutoff, r.up, r.down, 0.0);
    const size_t run = size_t(CFscBase::kHistorySize - mono.getPhaseLength());
    const auto x = randomStagePlanes(2, run + 2 * cycleInputs + 64, unsigned(r.up + r.down));
    for (size_t n = run - 32; n < x[0].size(); ++n) {
        std::vector<std::vector<float>> part(2);
        for (size_t c = 0; c < 2; ++c)
            part[c].assign(x[c].begin(), x[c].begin() + std::ptrdiff_t(n));
        const auto both = run2(stereo, r, part);
        for (size_t c = 0; c < 2; ++c) {
            const auto alone = run2(mono, r, {part[c]});
            ASSERT_EQ(both[c], alone[0]) << "length " << n << ", channel " << c;
        }
    }
}

std::string ratioName(const testing::TestParamInfo<Ratio>& info)
{
    return std::to_string(info.param.up) + "_over_" + std::to_string(info.param.down);
}

INSTANTIATE_TEST_SUITE_P(HighQualityStages, RationalStageSplit,
                         testing::Values(Ratio{30721, 44100, 22050, 320, 147}, Ratio{56449, 96000, 22050, 147, 320},
                                         Ratio{673, 67200, 24000, 5, 7}, Ratio{14113, 48000, 24000, 147, 40}),
                         ratioName);

} // namespace
