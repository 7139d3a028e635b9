// The DSD-source strategies on modulated tones: every source and output pair of the converter rules gives the
// tone at its frequency and level, rates four and eight times apart are converted in steps, other pairs are
// refused without playing at the wrong speed, and the direct path passes the source's bits unchanged.
#include "engine/player/strategies/CAudioFilePlayerDsdOutputDsdBuffering.h"
#include "engine/player/strategies/CAudioFilePlayerDsdOutputDsdBufferingHQ.h"

#include "engine/dsp/buffers/CRingBufferUnit.h"
#include "engine/dsp/dsd/CFsConverterDsdDecimation.h"
#include "engine/dsp/dsd/CFsConverterDsdDirect.h"
#include "engine/dsp/dsd/CFsConverterDsdInterpolation.h"
#include "engine/dsp/dynamics/CDsdPlayerDynamicControl.h"
#include "tests/engine/player/strategies/StrategyTestSupport.h"
#include "tests/engine/player/support/PlayerTestInput.h"
#include "tests/support/TestDeltaSigma.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

using namespace strategytest;
using playertest::PlayerTestInput;

namespace
{

constexpr double kToneHz = 1000.0;
// The measuring window runs from 0.01 s to 0.05 s of output, so 0.06 s of tone leaves a margin at
// both ends for the converter to settle and for output missing at the end.
constexpr double kSeconds = 0.06;

struct DsdPair {
    uint64_t source;
    uint64_t output;
    bool highQuality;
    // Compared as text by the test: a value other than "direct" or "decimation" is checked as
    // interpolation.
    const char* converter; // "direct", "decimation", "interpolation"
    // Halvings (negative) or doublings (positive) beyond the one the converter does itself. A
    // ratio of 2 gives 0; 11289600 to 2822400 is a ratio of 4 and gives -1; 22579200 to 2822400 is
    // a ratio of 8 and gives -2.
    int steps;
};

// The quality prefix is needed because the same two rates are listed for both strategies, and
// googletest requires unique names made of letters, digits and underscores.
std::string pairName(const testing::TestParamInfo<DsdPair>& info)
{
    return std::string(info.param.highQuality ? "HQ_" : "Light_") + std::to_string(info.param.source) + "_to_" +
           std::to_string(info.param.output);
}

// The strategy is handed plain pointers to the ring and the gain control, so callers declare both
// before it and they are destroyed after it.
std::unique_ptr<CAudioFilePlayerDsdOutputDsdBuffering> makeStrategy(bool hq, CRingBufferUnit& ring,
                                                                    CDsdPlayerDynamicControl& control)
{
    if (hq)
        return std::make_unique<CAudioFilePlayerDsdOutputDsdBufferingHQ>(&ring, &control);
    return std::make_unique<CAudioFilePlayerDsdOutputDsdBuffering>(&ring, &control);
}

// A stereo DSD tone (the right channel shifted in phase) as a player input.
struct DsdTone {
    // The bit count is rounded down to whole bytes. The byte callback captures `this`, so a
    // DsdTone must stay where it was built: in a copy, the input would still read the first
    // object's vectors. Reads past the tone return the silence pattern 0x96.
    explicit DsdTone(double rate, double seconds = kSeconds)
        : bits(static_cast<uint64_t>(rate * seconds) / 8 * 8),
          left(testsupport::TestDeltaSigma::sine(kToneHz, 0.25, rate, bits)),
          right(testsupport::TestDeltaSigma::sine(kToneHz, 0.25, rate, bits, 1.0)),
          input(PlayerTestInput::Spec()
                    .withRate(static_cast<uint32_t>(rate))
                    .withBits(1)
                    .withTracks({static_cast<int64_t>(bits)})
                    .withDsdByte([this](int64_t i, unsigned ch) {
                        const auto& v = ch == 0 ? left : right;
                        return static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : uint8_t{0x96};
                    }))
    {
    }
    // Members are initialised in the order they are declared: the tones need `bits`, and the input
    // comes last because its callback reads the tones.
    uint64_t bits;
    std::vector<uint8_t> left, right;
    PlayerTestInput input;
};

class DsdBufferingPairs : public testing::TestWithParam<DsdPair>
{
};

// Checks first which converter was chosen and in how many steps, then renders the tone and
// compares it with the source bits measured the same way.
TEST_P(DsdBufferingPairs, ToneAtItsFrequencyAndLevel)
{
    const DsdPair pair = GetParam();
    CRingBufferUnit ring(1 << 20, 2);
    CDsdPlayerDynamicControl control(2);
    auto strategy = makeStrategy(pair.highQuality, ring, control);
    EXPECT_TRUE(ring.isByteMode());
    DsdTone tone(static_cast<double>(pair.source));
    strategy->setInput(&tone.input);
    strategy->setOutputRate(static_cast<float>(pair.output));
    ASSERT_TRUE(strategy->isConversionSupported());
    const std::string converter = pair.converter;
    if (converter == "direct")
        EXPECT_NE(dynamic_cast<const CFsConverterDsdDirect*>(strategy->getConverter()), nullptr);
    else if (converter == "decimation")
        EXPECT_NE(dynamic_cast<const CFsConverterDsdDecimation*>(strategy->getConverter()), nullptr);
    else
        EXPECT_NE(dynamic_cast<const CFsConverterDsdInterpolation*>(strategy->getConverter()), nullptr);
    EXPECT_EQ(strategy->getSteps(), pair.steps);

    const double out = static_cast<double>(pair.output);
    // The source's duration carried over to the output rate: 338688 bits at 5644800 make 169344
    // samples at 2822400.
    const auto expected = static_cast<int64_t>(static_cast<double>(tone.bits) * out / pair.source);
    Rendered r = runStrategy(*strategy, expected);
    // Up to 4096 samples may be missing at the end without reaching the window: at 2822400, 169344
    // - 4096 = 165248 is still beyond its last sample, 141120.
    ASSERT_GE(static_cast<int64_t>(r.ch[0].size()), expected - 4096);
    const size_t first = static_cast<size_t>(0.01 * out), last = static_cast<size_t>(0.05 * out);
    for (int ch = 0; ch < 2; ++ch) {
        const Tone t = measureTone(r.ch[ch], first, last, kToneHz, out);
        // The reference is measured on each channel's own bits instead of taken from the nominal
        // 0.25, so a level error of the test modulator does not count against the converter.
        const double reference = dsdToneAmplitude(ch == 0 ? tone.left : tone.right, kToneHz, double(pair.source));
        // A halving or doubling too many or too few would put the tone a factor of two off, far
        // outside this tolerance.
        EXPECT_NEAR(t.frequency / kToneHz, 1.0, 2e-3) << "channel " << ch;
        EXPECT_NEAR(signalfit::toDb(t.amplitude / reference), 0.0, 0.1) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, DsdBufferingPairs,
    testing::Values(
        DsdPair{2822400, 2822400, false, "direct", 0}, DsdPair{5644800, 2822400, false, "decimation", 0},
        DsdPair{2822400, 5644800, false, "interpolation", 0}, DsdPair{5644800, 5644800, false, "direct", 0},
        DsdPair{11289600, 5644800, false, "decimation", 0}, DsdPair{5644800, 11289600, false, "interpolation", 0},
        DsdPair{11289600, 2822400, false, "decimation", -1}, DsdPair{2822400, 11289600, false, "interpolation", 1},
        DsdPair{22579200, 2822400, false, "decimation", -2}, DsdPair{2822400, 5644800, true, "interpolation", 0},
        DsdPair{5644800, 2822400, true, "decimation", 0}, DsdPair{11289600, 2822400, true, "decimation", -1}),
    pairName);

TEST(DsdBuffering, DirectPassesTheSourceBitsWhileTheGainIsAtMostZero)
{
    CRingBufferUnit ring(1 << 20, 2);
    CDsdPlayerDynamicControl control(2);
    CAudioFilePlayerDsdOutputDsdBuffering strategy(&ring, &control);
    // 40000 bytes for each channel, of which 30000 are asked for below, so the comparison does not
    // run into the end of the track.
    PlayerTestInput input(PlayerTestInput::Spec().withRate(2822400).withBits(1).withTracks({8 * 40000}));
    strategy.setInput(&input);
    strategy.setOutputRate(2822400.0f);
    Rendered r = runStrategy(strategy, 8 * 30000, 1000);
    ASSERT_GE(r.ch[0].size(), size_t{8 * 30000});
    EXPECT_FALSE(strategy.isFiltering());
    int64_t errors = 0;
    for (size_t i = 0; i < r.ch[0].size(); ++i)
        for (unsigned ch = 0; ch < 2; ++ch) {
            // The samples are compared from index 0 with no offset, so a delay in the direct path
            // would show as errors. Bits leave each byte highest first: sample 10 is bit 5 of byte
            // 1, and a set bit is +1, a clear one -1.
            const uint8_t b = PlayerTestInput::dsdPatternByte(static_cast<int64_t>(i / 8), ch);
            errors += r.ch[ch][i] != ((b >> (7 - i % 8)) & 1 ? 1.0f : -1.0f);
        }
    EXPECT_EQ(errors, 0);
    EXPECT_DOUBLE_EQ(strategy.getDelaySeconds(), 0.0);

    control.setGainDb(1.0f); // above 0 dB: the direct converter filters
    // The same strategy plays on without a new setInput, so the change to filtering has to happen
    // in the middle of the song.
    runStrategy(strategy, 8000, 1000);
    EXPECT_TRUE(strategy.isFiltering());
    EXPECT_GT(strategy.getDelaySeconds(), 0.0);
}

TEST(DsdBuffering, ANewDirectConverterFiltersWhenTheGainIsAlreadyRaised)
{
    CRingBufferUnit ring(1 << 20, 2);
    CDsdPlayerDynamicControl control(2);
    // The gain is raised before the strategy exists, so no later gain change can start the
    // filtering: the converter has to take up the gain it finds.
    control.setGainDb(3.0f);
    CAudioFilePlayerDsdOutputDsdBuffering strategy(&ring, &control);
    PlayerTestInput input(PlayerTestInput::Spec().withRate(2822400).withBits(1).withTracks({8 * 40000}));
    strategy.setInput(&input);
    runStrategy(strategy, 8000, 1000);
    EXPECT_TRUE(strategy.isFiltering());
}

TEST(DsdBuffering, APairNotAPowerOfTwoApartIsRefusedAndPlaysSilenceAtTheSourcesPace)
{
    CRingBufferUnit ring(1 << 20, 2);
    CDsdPlayerDynamicControl control(2);
    CAudioFilePlayerDsdOutputDsdBuffering strategy(&ring, &control);
    // The rates are 160 to 147, which no chain of halvings or doublings joins. The track is 307200
    // bits long; silence counted at the source's rate would give that many samples and miss the
    // 282240 expected below by far more than the tolerance.
    PlayerTestInput input(PlayerTestInput::Spec().withRate(3072000).withBits(1).withTracks({3072000 / 10}));
    strategy.setInput(&input);
    strategy.setOutputRate(2822400.0f);
    EXPECT_FALSE(strategy.isConversionSupported());
    // The count is far more than the track can give, so the length of the result is set by the
    // input running out.
    Rendered r = runStrategy(strategy, 1 << 30);
    // A tenth of a second of source makes a tenth of a second of silence at the output rate.
    EXPECT_NEAR(static_cast<double>(r.ch[0].size()), 282240.0, 4096.0 + 8.0);
    for (float v : r.ch[0])
        ASSERT_EQ(v, 0.0f);
}

TEST(DsdBuffering, RenderAfterTheRingRanDryDeliversWhatWasThereAndZeroes)
{
    CRingBufferUnit ring(1 << 20, 2);
    CDsdPlayerDynamicControl control(2);
    CAudioFilePlayerDsdOutputDsdBuffering strategy(&ring, &control);
    // 100 bytes hold 800 one-bit samples, much less than the block of 4096 requested below.
    PlayerTestInput input(PlayerTestInput::Spec().withRate(2822400).withBits(1).withTracks({8 * 100}));
    strategy.setInput(&input);
    strategy.produce();
    // Filled with 7 so that samples render leaves unwritten are told apart from the zeroes it has
    // to write.
    std::vector<float> a(4096, 7.0f), b(4096, 7.0f);
    float* planes[2] = {a.data(), b.data()};
    // The return value counts the samples delivered from the ring, not the zeroes that fill up the
    // block.
    EXPECT_EQ(strategy.render(planes, 4096), 800);
    for (size_t i = 800; i < 4096; ++i)
        ASSERT_EQ(a[i], 0.0f);
}

TEST(DsdBuffering, BlocksOfAnySizeAreServedWhole)
{
    // Interpolating by 4, a whole input byte makes 64 output samples; blocks of 1000 still come out whole.
    CRingBufferUnit ring(1 << 20, 2);
    CDsdPlayerDynamicControl control(2);
    CAudioFilePlayerDsdOutputDsdBuffering strategy(&ring, &control);
    DsdTone tone(2822400.0);
    strategy.setInput(&tone.input);
    strategy.setOutputRate(11289600.0f);
    // The tone gives 169344 x 4 = 677376 output samples, so a short block within these 400000
    // cannot come from the end of the input.
    Rendered r = runStrategy(strategy, 400000, 1000);
    EXPECT_EQ(r.shortBlocks, 0);
    EXPECT_EQ(r.ch[0].size(), size_t{400000});
}

TEST(DsdBuffering, ProduceReportsOutputRateSamples)
{
    CRingBufferUnit ring(1 << 20, 2);
    CDsdPlayerDynamicControl control(2);
    CAudioFilePlayerDsdOutputDsdBuffering strategy(&ring, &control);
    // Four read buffers long, so that a single produce call gets a full one.
    PlayerTestInput input(PlayerTestInput::Spec().withRate(5644800).withBits(1).withTracks({8 * 16384 * 4}));
    strategy.setInput(&input);
    strategy.setOutputRate(2822400.0f);
    // 16384 bytes are 131072 source bits and 65536 output samples; a count in source samples would
    // be twice as large.
    EXPECT_EQ(strategy.produce(), 8 * 16384 / 2); // one read buffer of bytes at half the rate
}

} // namespace
