// The two- and three-stage converters give, sample for sample, what their stages give when each runs over the
// whole signal on its own into a buffer of its own: chaining through the shared intermediate buffer (the middle
// stage in place), in chunks of one buffer, changes no output bit, whatever blocks the caller passes.
#include "tests/engine/dsp/converters/ConverterCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace convertertest;

namespace
{

constexpr uint32_t kChannels = 2;

// The converters of two or three stages, made for a quality row (made when a test runs, not when it is listed).
std::vector<std::pair<const ConverterCase*, std::unique_ptr<CConverterPcmOutputDspBase>>> chainedConverters(int32_t row)
{
    std::vector<std::pair<const ConverterCase*, std::unique_ptr<CConverterPcmOutputDspBase>>> found;
    for (const ConverterCase& c : allConverters()) {
        std::unique_ptr<CConverterPcmOutputDspBase> conv(c.factory(kChannels, row));
        if (stagesOf(conv.get()).size() >= 2)
            found.emplace_back(&c, std::move(conv));
    }
    return found;
}

using ChainPlanes = std::vector<std::vector<float>>;

// A tone at a tenth of the input rate plus noise, different in each channel.
ChainPlanes signal(int64_t inRate, size_t frames)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.25f, 0.25f);
    ChainPlanes x(kChannels, std::vector<float>(frames));
    for (uint32_t c = 0; c < kChannels; ++c)
        for (size_t i = 0; i < frames; ++i)
            x[c][i] = 0.5f * float(std::sin(0.2 * std::numbers::pi * double(i) * (c + 1) * 44100.0 / double(inRate))) +
                      noise(random);
    return x;
}

std::vector<float*> pointers(ChainPlanes& planes, size_t offset)
{
    std::vector<float*> p;
    for (auto& plane : planes)
        p.push_back(plane.data() + offset);
    return p;
}

size_t capacityFor(size_t frames, int64_t up, int64_t down)
{
    return size_t((int64_t(frames) * up + down - 1) / down) + 16;
}

// Runs the converter's stages one after the other, each over the whole signal into a buffer of its own.
ChainPlanes runStagesApart(const CConverterPcmOutputDspBase& conv, const ChainPlanes& input)
{
    ChainPlanes current = input;
    size_t frames = input[0].size();
    for (const CFirLpfBase* constStage : stagesOf(&conv)) {
        auto* stage = const_cast<CFirLpfBase*>(constStage);
        ChainPlanes next(kChannels,
                         std::vector<float>(capacityFor(frames, stage->getUpFactor(), stage->getDownFactor())));
        auto in = pointers(current, 0);
        auto out = pointers(next, 0);
        const int32_t produced = stage->process(in.data(), out.data(), int32_t(frames));
        for (auto& plane : next)
            plane.resize(size_t(produced));
        current = std::move(next);
        frames = size_t(produced);
    }
    return current;
}

// Runs the converter in blocks whose sizes cycle through `blocks`.
ChainPlanes runChained(CConverterPcmOutputDspBase& conv, const ChainPlanes& input, const std::vector<size_t>& blocks)
{
    const size_t frames = input[0].size();
    ChainPlanes output(kChannels, std::vector<float>(capacityFor(frames, conv.getUpFactor(), conv.getDownFactor())));
    ChainPlanes source = input;
    size_t done = 0, produced = 0, b = 0;
    while (done < frames) {
        const size_t n = std::min(blocks[b++ % blocks.size()], frames - done);
        auto in = pointers(source, done);
        auto out = pointers(output, produced);
        produced += size_t(conv.process(in.data(), out.data(), int64_t(n)));
        done += n;
    }
    for (auto& plane : output)
        plane.resize(produced);
    return output;
}

size_t differingSamples(const ChainPlanes& a, const ChainPlanes& b)
{
    size_t differing = 0;
    for (uint32_t c = 0; c < kChannels; ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            differing += std::memcmp(&a[c][i], &b[c][i], sizeof(float)) != 0 ? 1 : 0;
    return differing;
}

class StageChain : public testing::TestWithParam<int32_t>
{
};

} // namespace

TEST_P(StageChain, ChainedOutputIsTheStagesRunApart)
{
    const auto converters = chainedConverters(GetParam());
    ASSERT_EQ(converters.size(), 18u) << "14 converters of two or three stages and 4 roll-off variants";
    for (const auto& [c, apart] : converters) {
        SCOPED_TRACE(c->name);
        // Enough input for several intermediate buffers of the first stage and some output after the latency.
        const size_t frames = size_t(c->down) * 2048 / size_t(c->up) + 3333;
        const ChainPlanes input = signal(c->inRate, frames);
        const ChainPlanes expected = runStagesApart(*apart, input);
        ASSERT_GT(expected[0].size(), 500u);

        const std::vector<std::vector<size_t>> blockPatterns = {{frames}, {1, 7, 1000, 4097}, {333}};
        for (const auto& blocks : blockPatterns) {
            std::unique_ptr<CConverterPcmOutputDspBase> chained(c->factory(kChannels, GetParam()));
            const ChainPlanes got = runChained(*chained, input, blocks);
            ASSERT_EQ(got[0].size(), expected[0].size()) << "first block " << blocks[0];
            EXPECT_EQ(differingSamples(got, expected), 0u) << "first block " << blocks[0];
        }
    }
}

TEST_P(StageChain, ResetStartsTheChainAfresh)
{
    for (const auto& [c, conv] : chainedConverters(GetParam())) {
        SCOPED_TRACE(c->name);
        const size_t frames = size_t(c->down) * 1024 / size_t(c->up) + 999;
        const ChainPlanes input = signal(c->inRate, frames);
        const ChainPlanes first = runChained(*conv, input, {frames});
        conv->reset();
        const ChainPlanes again = runChained(*conv, input, {frames});
        ASSERT_EQ(first[0].size(), again[0].size());
        EXPECT_EQ(differingSamples(first, again), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, StageChain, testing::Values(0, 1), [](const testing::TestParamInfo<int32_t>& info) {
    return "Row" + std::to_string(info.param);
});
