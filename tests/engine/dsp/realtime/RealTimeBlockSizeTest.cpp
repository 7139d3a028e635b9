// The "High Quality" converter fed in blocks of random sizes, from a single frame up, gives bit for bit what it
// gives the same input in one call: for every kernel build the machine has, for channel counts that use the
// two-channel and the single-channel paths, on the pairs whose stages differ in kind (front stages before the
// table among them).
#include "engine/dsp/fir/FirKernels.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

struct BlockCase {
    uint64_t inputRate;
    uint64_t outputRate;
    uint32_t channels;
    int kernels; // 0 automatic, 1 portable, 2 AVX2, 3 AVX-512
};

const firkernels::Table* kernelTable(int kernels)
{
    switch (kernels) {
    case 1:
        return &firkernels::portable();
    case 2:
        return firkernels::avx2();
    case 3:
        return firkernels::avx512();
    default:
        return nullptr;
    }
}

const char* kernelName(int kernels)
{
    static const char* const names[] = {"Automatic", "Portable", "Avx2", "Avx512"};
    return names[kernels];
}

std::vector<std::vector<float>> randomPlanes(uint32_t channels, size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.9f, 0.9f);
    std::vector<std::vector<float>> planes(channels, std::vector<float>(n));
    for (auto& plane : planes)
        for (float& v : plane)
            v = d(rng);
    return planes;
}

/// Converts `x` in blocks whose sizes `nextBlock` gives; returns every channel's output.
template <typename NextBlock>
std::vector<std::vector<float>> convert(const BlockCase& c, const std::vector<std::vector<float>>& x,
                                        NextBlock nextBlock)
{
    CRealTimeFsConverterPcmOutputHQ conv(c.channels);
    conv.setRates(c.inputRate, c.outputRate);
    const size_t n = x[0].size();
    const size_t ratio = size_t(std::max<uint64_t>(1, (c.outputRate + c.inputRate - 1) / c.inputRate));
    std::vector<std::vector<float>> in(c.channels), y(c.channels);
    std::vector<float*> inPtr(c.channels), outPtr(c.channels);
    std::vector<std::vector<float>> out(c.channels);
    for (size_t done = 0; done < n;) {
        const size_t k = std::min(nextBlock(), n - done);
        for (uint32_t ch = 0; ch < c.channels; ++ch) {
            // A copy per call: the light path may overwrite its input, and each block must stand on its own.
            in[ch].assign(x[ch].begin() + std::ptrdiff_t(done), x[ch].begin() + std::ptrdiff_t(done + k));
            out[ch].assign(k * ratio + 64, 0.0f);
            inPtr[ch] = in[ch].data();
            outPtr[ch] = out[ch].data();
        }
        const int64_t got = conv.process(inPtr.data(), outPtr.data(), int32_t(k));
        EXPECT_GE(got, 0);
        EXPECT_LE(size_t(got), k * ratio + 64);
        for (uint32_t ch = 0; ch < c.channels; ++ch)
            y[ch].insert(y[ch].end(), out[ch].begin(), out[ch].begin() + got);
        done += k;
    }
    return y;
}

class RealTimeBlockSize : public testing::TestWithParam<BlockCase>
{
};

TEST_P(RealTimeBlockSize, RandomBlocksMatchOneCall)
{
    const BlockCase& c = GetParam();
    const firkernels::Table* table = kernelTable(c.kernels);
    if (c.kernels != 0 && table == nullptr)
        GTEST_SKIP() << kernelName(c.kernels) << " kernels are not available on this CPU";
    firkernels::overrideKernels(table);
    // A DSD-rate input needs more samples to give a useful number of outputs.
    const size_t n = c.inputRate >= 2822400 ? 120000 : 24000;
    const auto x = randomPlanes(c.channels, n, unsigned(c.inputRate + c.outputRate + c.channels));
    const auto whole = convert(c, x, [n] { return n; });
    std::mt19937 rng(unsigned(c.outputRate));
    // Mostly small blocks, single frames among them, now and then a large one.
    std::uniform_int_distribution<size_t> small(1, 40), large(41, 5000), pick(0, 9);
    const auto pieces = convert(c, x, [&] {
        const size_t p = pick(rng);
        return p == 0 ? size_t(1) : p < 7 ? small(rng) : large(rng);
    });
    firkernels::overrideKernels(nullptr);
    ASSERT_GT(whole[0].size(), n * c.outputRate / c.inputRate - 2000);
    for (uint32_t ch = 0; ch < c.channels; ++ch) {
        ASSERT_EQ(pieces[ch].size(), whole[ch].size()) << "channel " << ch;
        EXPECT_EQ(pieces[ch], whole[ch]) << "channel " << ch;
    }
    // The channels carry different signals, so a mix-up between them would show.
    if (c.channels > 1) {
        EXPECT_NE(whole[0], whole[1]);
    }
}

std::vector<BlockCase> cases()
{
    // The table's stage kinds, and front stages before it: rational (37.8 kHz), decimating (DXD), oversampling.
    const std::pair<uint64_t, uint64_t> pairs[] = {{44100, 96000},  {44100, 192000},  {96000, 44100},    {44100, 88200},
                                                   {48000, 44100},  {176400, 44100},  {2822400, 176400}, {37800, 48000},
                                                   {384000, 44100}, {352800, 192000}, {22050, 96000}};
    std::vector<BlockCase> v;
    for (const auto& [in, out] : pairs)
        for (uint32_t channels : {1u, 2u, 3u})
            for (int kernels : {0, 1, 2, 3})
                v.push_back({in, out, channels, kernels});
    return v;
}

std::string caseName(const testing::TestParamInfo<BlockCase>& info)
{
    const BlockCase& c = info.param;
    return std::to_string(c.inputRate) + "_to_" + std::to_string(c.outputRate) + "_" + std::to_string(c.channels) +
           "ch_" + kernelName(c.kernels);
}

INSTANTIATE_TEST_SUITE_P(HighQuality, RealTimeBlockSize, testing::ValuesIn(cases()), caseName);

} // namespace
