// The PCM-source strategies on tones: every source and output rate of the light rules and every row of the
// high-quality table gives the tone at its frequency, 6 dB down (PCM full scale is half modulation); sources
// outside the table reach it through a front stage (oversampler, decimator or rational stage) and other pairs take
// the light stage instead of failing; the ring rate, factors and designs are the ones laid down; blocks of any size
// are served whole and a dry ring shows.
#include "engine/player/strategies/CAudioFilePlayerDsdOutputPcmBuffering.h"
#include "engine/player/strategies/CAudioFilePlayerDsdOutputPcmBufferingHQ.h"

#include "engine/dsp/buffers/CRingBufferUnit.h"
#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/stages/CFsConverter.h"
#include "tests/engine/player/strategies/StrategyTestSupport.h"
#include "tests/engine/player/support/PlayerTestInput.h"
#include "tests/support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace strategytest;
using playertest::PlayerTestInput;

namespace
{

constexpr double kPcmToneHz = 1000.0;
constexpr double kAmplitude = 0.5;

struct PcmPair {
    uint64_t source;
    uint64_t output;
    bool highQuality;
};

std::string pcmPairName(const testing::TestParamInfo<PcmPair>& info)
{
    return std::string(info.param.highQuality ? "HQ_" : "Light_") + std::to_string(info.param.source) + "_to_" +
           std::to_string(info.param.output);
}

PlayerTestInput::Spec toneSpec(uint64_t rate, double seconds)
{
    const double r = static_cast<double>(rate);
    return PlayerTestInput::Spec()
        .withRate(static_cast<uint32_t>(rate))
        .withTracks({static_cast<int64_t>(r * seconds)})
        .withSample([r](int64_t n, unsigned ch) {
            return static_cast<float>(kAmplitude * std::sin(2.0 * signalfit::kPi * kPcmToneHz * n / r + ch));
        });
}

std::unique_ptr<CAudioFilePlayerDsdOutputBufferingBase> makePcmStrategy(bool hq, CRingBufferUnit& ring)
{
    if (hq)
        return std::make_unique<CAudioFilePlayerDsdOutputPcmBufferingHQ>(&ring);
    return std::make_unique<CAudioFilePlayerDsdOutputPcmBuffering>(&ring);
}

class PcmBufferingPairs : public testing::TestWithParam<PcmPair>
{
};

TEST_P(PcmBufferingPairs, ToneAtItsFrequencySixDecibelsDown)
{
    const PcmPair pair = GetParam();
    CRingBufferUnit ring(1 << 20, 2);
    auto strategy = makePcmStrategy(pair.highQuality, ring);
    EXPECT_FALSE(ring.isByteMode());
    EXPECT_TRUE(strategy->isFiltering());
    PlayerTestInput input(toneSpec(pair.source, 0.05));
    strategy->setInput(&input);
    strategy->setOutputRate(static_cast<float>(pair.output));
    const double out = static_cast<double>(pair.output);
    Rendered r = runStrategy(*strategy, static_cast<int64_t>(0.04 * out));
    ASSERT_GE(r.ch[0].size(), static_cast<size_t>(0.04 * out));
    // Half modulation: -6.0 dB in the light strategy, -6.02 dB in the high-quality one.
    const double gain = pair.highQuality ? 0.5 : std::pow(10.0, -6.0 / 20.0);
    for (int ch = 0; ch < 2; ++ch) {
        const Tone t =
            measureTone(r.ch[ch], static_cast<size_t>(0.01 * out), static_cast<size_t>(0.04 * out), kPcmToneHz, out);
        EXPECT_NEAR(t.frequency / kPcmToneHz, 1.0, 1e-4) << "channel " << ch;
        EXPECT_NEAR(signalfit::toDb(t.amplitude / (kAmplitude * gain)), 0.0, 0.05) << "channel " << ch;
        // Linear interpolation leaves images near the ring rate's multiples; the band itself stays clean.
        EXPECT_GT(t.snrDb, 30.0) << "channel " << ch;
    }
    EXPECT_EQ(r.shortBlocks, 0);
}

/// Runs a strategy the way the player does to the end of its input: produce while the input has frames, then
/// (withTail) produceTail while the stages owe the ring the end of the song, rendering in blocks between;
/// returns what was delivered.
Rendered runToTheEnd(CAudioFilePlayerDsdOutputBufferingBase& strategy, PlayerTestInput& input, bool withTail)
{
    Rendered r;
    std::vector<float> a(4096), b(4096);
    float* planes[2] = {a.data(), b.data()};
    for (int idle = 0; idle < 4;) {
        for (int i = 0; i < 4; ++i) {
            if (input.getRemainingFrames() > 0)
                strategy.produce();
            else if (withTail)
                strategy.produceTail();
        }
        const int64_t got = strategy.render(planes, 4096);
        idle = got == 0 ? idle + 1 : 0;
        for (int ch = 0; ch < 2; ++ch)
            r.ch[ch].insert(r.ch[ch].end(), planes[ch], planes[ch] + got);
    }
    return r;
}

// A tone that stops on its peak: what the stages before the ring hold when the input ends reaches the ring and
// is delivered, as the same strategy delivers the tone followed by silence (10 ms, longer than any pipeline's
// tail). Beyond what was delivered that run holds nothing but silence.
TEST_P(PcmBufferingPairs, TheEndOfTheSongIsDelivered)
{
    const PcmPair pair = GetParam();
    const double rate = static_cast<double>(pair.source);
    const auto frames = static_cast<int64_t>(0.01 * rate);
    auto tone = [rate, frames](int64_t n, unsigned ch) {
        if (n >= frames)
            return 0.0f;
        const double v = 0.9 * std::cos(2.0 * signalfit::kPi * kPcmToneHz * static_cast<double>(n + 1 - frames) / rate);
        return static_cast<float>(ch == 0 ? v : -v);
    };
    CRingBufferUnit ring(1 << 20, 2);
    auto strategy = makePcmStrategy(pair.highQuality, ring);
    PlayerTestInput input(
        PlayerTestInput::Spec().withRate(static_cast<uint32_t>(pair.source)).withTracks({frames}).withSample(tone));
    strategy->setInput(&input);
    strategy->setOutputRate(static_cast<float>(pair.output));
    const Rendered played = runToTheEnd(*strategy, input, true);
    EXPECT_FALSE(strategy->hasTail());

    CRingBufferUnit referenceRing(1 << 20, 2);
    auto reference = makePcmStrategy(pair.highQuality, referenceRing);
    PlayerTestInput padded(PlayerTestInput::Spec()
                               .withRate(static_cast<uint32_t>(pair.source))
                               .withTracks({frames + static_cast<int64_t>(0.01 * rate)})
                               .withSample(tone));
    reference->setInput(&padded);
    reference->setOutputRate(static_cast<float>(pair.output));
    const Rendered expected = runToTheEnd(*reference, padded, false);

    ASSERT_LE(played.ch[0].size(), expected.ch[0].size());
    double worst = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < played.ch[ch].size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(played.ch[ch][i]) - expected.ch[ch][i]));
    EXPECT_LT(worst, 1e-6);
    double left = 0.0;
    for (size_t i = played.ch[0].size(); i < expected.ch[0].size(); ++i)
        left = std::max(left, std::fabs(static_cast<double>(expected.ch[0][i])));
    EXPECT_LT(left, 1e-6) << "the end of the tone stayed before the ring (" << played.ch[0].size() << " of "
                          << expected.ch[0].size() << " samples delivered)";
}

std::vector<PcmPair> allPairs()
{
    std::vector<PcmPair> pairs;
    for (uint64_t source : {44100, 48000, 88200, 96000, 176400, 192000})
        for (uint64_t output : {2822400, 5644800, 11289600})
            for (bool hq : {false, true})
                pairs.push_back({source, output, hq});
    // Outside the high-quality table: below it (oversampled into it), between its rates (a rational stage into
    // it), above it (decimated into it); the light stage serves them in the light strategy.
    pairs.push_back({32000, 2822400, true});
    pairs.push_back({37800, 2822400, true});
    pairs.push_back({37800, 11289600, true});
    pairs.push_back({352800, 2822400, true});
    pairs.push_back({352800, 5644800, true});
    pairs.push_back({352800, 11289600, true});
    pairs.push_back({384000, 2822400, true});
    pairs.push_back({705600, 5644800, true});
    pairs.push_back({768000, 11289600, true});
    pairs.push_back({32000, 2822400, false});
    pairs.push_back({37800, 2822400, false});
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(Pairs, PcmBufferingPairs, testing::ValuesIn(allPairs()), pcmPairName);

struct LowSource {
    uint64_t source;
    uint64_t output;
    bool highQuality;
};

std::string lowSourceName(const testing::TestParamInfo<LowSource>& info)
{
    return std::string(info.param.highQuality ? "HQ_" : "Light_") + std::to_string(info.param.source) + "_to_" +
           std::to_string(info.param.output);
}

class PcmBufferingLowSources : public testing::TestWithParam<LowSource>
{
};

// A 440 Hz tone of a source below 44.1 kHz reaches the DSD rate without the source's mirror images (k fs +- 440 Hz)
// and without gain beyond half modulation: the high-quality strategy takes the source into its table with the
// table's quality (an integer oversampler, or for 37.8 kHz a rational stage), the light one keeps its stage's
// cut-off below the source's Nyquist frequency.
TEST_P(PcmBufferingLowSources, ImagesOfTheSourceAreRejected)
{
    const LowSource c = GetParam();
    CRingBufferUnit ring(1 << 20, 2);
    auto strategy = makePcmStrategy(c.highQuality, ring);
    const double fs = static_cast<double>(c.source), out = static_cast<double>(c.output);
    constexpr double kTone = 440.0;
    PlayerTestInput input(PlayerTestInput::Spec()
                              .withRate(static_cast<uint32_t>(c.source))
                              .withTracks({static_cast<int64_t>(0.3 * fs)})
                              .withSample([fs](int64_t n, unsigned) {
                                  return static_cast<float>(kAmplitude *
                                                            std::sin(2.0 * signalfit::kPi * kTone * n / fs));
                              }));
    strategy->setInput(&input);
    strategy->setOutputRate(static_cast<float>(c.output));
    if (c.highQuality) {
        auto& hq = static_cast<CAudioFilePlayerDsdOutputPcmBufferingHQ&>(*strategy);
        EXPECT_FALSE(hq.isUsingFallback());
        ASSERT_NE(hq.getFrontStage(), nullptr);
        EXPECT_GT(hq.getFrontStage()->getUpFactor(), hq.getFrontStage()->getDownFactor());
    }
    const Rendered r = runStrategy(*strategy, static_cast<int64_t>(0.25 * out));
    ASSERT_GE(r.ch[0].size(), static_cast<size_t>(0.25 * out));
    const size_t first = static_cast<size_t>(0.05 * out), n = static_cast<size_t>(0.2 * out);
    const float* y = r.ch[0].data() + first;
    // Half modulation: -6.0 dB in the light strategy, -6.02 dB in the high-quality one.
    const double level = kAmplitude * (c.highQuality ? 0.5 : std::pow(10.0, -6.0 / 20.0));
    std::vector<double> images;
    for (double k = 1; k <= 5; ++k)
        for (double f : {k * fs - kTone, k * fs + kTone})
            images.push_back(f);
    const std::vector<double> levels = testsupport::toneAmplitudes(y, n, images, out);
    double worst = -400.0, worstAt = 0.0;
    for (size_t i = 0; i < images.size(); ++i) {
        const double db = testsupport::toDb(levels[i] / level);
        if (db > worst) {
            worst = db;
            worstAt = images[i];
        }
    }
    const double toneDb = testsupport::toDb(testsupport::toneAmplitude(y, n, kTone, out) / level);
    float peak = 0.0f;
    for (size_t i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(y[i]));
    std::printf("[dsd low source] %-5s %6llu -> %8llu  level %+.4f dB, peak %+.4f dB, worst image %.1f dB at %.0f Hz\n",
                c.highQuality ? "HQ" : "Light", static_cast<unsigned long long>(c.source),
                static_cast<unsigned long long>(c.output), toneDb, testsupport::toDb(peak / level), worst, worstAt);
    EXPECT_NEAR(toneDb, 0.0, 0.01);
    EXPECT_LT(testsupport::toDb(peak / level), 0.01);
    EXPECT_LT(worst, c.highQuality ? -115.0 : -85.0);
}

std::vector<LowSource> lowSources()
{
    std::vector<LowSource> cases;
    for (bool hq : {true, false})
        for (uint64_t source : {8000, 11025, 16000, 22050, 32000, 37800})
            for (uint64_t output : {2822400, 5644800})
                cases.push_back({source, output, hq});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sources, PcmBufferingLowSources, testing::ValuesIn(lowSources()), lowSourceName);

TEST(PcmBuffering, LightDesignAndFactorFor44kTo2822400)
{
    CRingBufferUnit ring(1 << 20, 2);
    CAudioFilePlayerDsdOutputPcmBuffering strategy(&ring);
    PlayerTestInput input(toneSpec(44100, 0.01));
    strategy.setInput(&input);
    strategy.setOutputRate(2822400.0f);
    EXPECT_EQ(strategy.getDesign().taps, 384);
    EXPECT_EQ(strategy.getDesign().cutoff, 22000);
    EXPECT_EQ(strategy.getDesign().phases, 16);
    EXPECT_EQ(strategy.getInterpolatorFactor(), 16);
    strategy.setOutputRate(5644800.0f);
    EXPECT_EQ(strategy.getInterpolatorFactor(), 32);
    strategy.setOutputRate(11289600.0f);
    EXPECT_EQ(strategy.getInterpolatorFactor(), 64);
}

TEST(PcmBuffering, A176kSourceIsOnlyHalved)
{
    // A constant 0.8 comes out as 0.4 once the interpolation has ramped up from its cleared start.
    CRingBufferUnit ring(1 << 20, 2);
    CAudioFilePlayerDsdOutputPcmBuffering strategy(&ring);
    PlayerTestInput input(PlayerTestInput::Spec().withRate(176400).withTracks({20000}).withSample(
        [](int64_t, unsigned) { return 0.8f; }));
    strategy.setInput(&input);
    strategy.setOutputRate(2822400.0f);
    Rendered r = runStrategy(strategy, 16 * 10000);
    ASSERT_GE(r.ch[0].size(), size_t{16 * 10000});
    for (size_t i = 16; i < r.ch[0].size(); ++i)
        ASSERT_EQ(r.ch[0][i], 0.4f) << i;
}

TEST(PcmBuffering, BlocksOfAnySizeAreServedWhole)
{
    for (bool hq : {false, true}) {
        CRingBufferUnit ring(1 << 20, 2);
        auto strategy = makePcmStrategy(hq, ring);
        PlayerTestInput input(toneSpec(44100, 0.2));
        strategy->setInput(&input);
        strategy->setOutputRate(11289600.0f); // a factor of 64 (light) or 16 (high quality)
        Rendered r = runStrategy(*strategy, 1000 * 100, 1000);
        EXPECT_EQ(r.shortBlocks, 0) << (hq ? "HQ" : "light");
        EXPECT_EQ(r.ch[0].size(), size_t{100000});
    }
}

TEST(PcmBuffering, RenderAfterTheRingRanDryDeliversLessAndZeroes)
{
    for (bool hq : {false, true}) {
        CRingBufferUnit ring(1 << 20, 2);
        auto strategy = makePcmStrategy(hq, ring);
        PlayerTestInput input(toneSpec(44100, 0.001));
        strategy->setInput(&input);
        strategy->setOutputRate(2822400.0f);
        Rendered r = runStrategy(*strategy, 1 << 30);
        EXPECT_GT(r.shortBlocks, 0);
        std::vector<float> a(4096, 7.0f), b(4096, 7.0f);
        float* planes[2] = {a.data(), b.data()};
        EXPECT_EQ(strategy->render(planes, 4096), 0);
        for (float v : a)
            ASSERT_EQ(v, 0.0f);
    }
}

TEST(PcmBufferingHQ, RingRateAndFactorsFollowTheTable)
{
    CRingBufferUnit ring(1 << 20, 2);
    CAudioFilePlayerDsdOutputPcmBufferingHQ strategy(&ring);
    PlayerTestInput input(toneSpec(88200, 0.01));
    strategy.setInput(&input);
    strategy.setOutputRate(11289600.0f);
    EXPECT_DOUBLE_EQ(strategy.getRingRate(), 1411200.0);
    EXPECT_EQ(strategy.getInterpolatorFactor(), 8);
    EXPECT_TRUE(strategy.hasStage2());
    EXPECT_FALSE(strategy.isUsingFallback());
    EXPECT_GT(strategy.getDelaySeconds(), 0.0);
    // Every row: source x stage factors = ring rate, ring rate x factor = output.
    for (uint64_t source : {44100, 48000, 88200, 96000, 176400, 192000})
        for (uint64_t output : {2822400, 5644800, 11289600}) {
            const auto* row = CAudioFilePlayerDsdOutputPcmBufferingHQ::findRow(source, output);
            ASSERT_NE(row, nullptr);
            double rate = static_cast<double>(source) * row->stage1.up / row->stage1.down;
            if (row->stage2.up != 0)
                rate = rate * row->stage2.up / row->stage2.down;
            EXPECT_DOUBLE_EQ(rate, row->ringRate) << source << " -> " << output;
            EXPECT_EQ(uint64_t{row->ringRate} * static_cast<uint64_t>(row->factor), output);
        }
}

// Sources outside the table go into it through a front stage designed as the table's stages (120 dB, unity gain):
// a DXD source is decimated into the table's rate of its family, whose row keeps that rate's whole band (the
// table's 96 taps for each factor, cut off at its Nyquist frequency); 37.8 kHz, which no integer factor takes into
// the table, goes to 44.1 kHz in one rational stage (7 / 6).
TEST(PcmBufferingHQ, AnOffTableSourceIsTakenIntoTheTable)
{
    struct Case {
        uint64_t source, output, tableRate;
        double ringRate;
    };
    const Case cases[] = {{352800, 2822400, 176400, 352800.0}, {384000, 2822400, 192000, 403200.0},
                          {705600, 5644800, 176400, 705600.0}, {768000, 11289600, 192000, 1612800.0},
                          {37800, 2822400, 44100, 352800.0},   {37800, 5644800, 44100, 705600.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.output));
        CRingBufferUnit ring(1 << 20, 2);
        CAudioFilePlayerDsdOutputPcmBufferingHQ strategy(&ring);
        PlayerTestInput input(toneSpec(c.source, 0.01));
        strategy.setInput(&input);
        strategy.setOutputRate(static_cast<float>(c.output));
        EXPECT_FALSE(strategy.isUsingFallback());
        const CFirLpfBase* front = strategy.getFrontStage();
        ASSERT_NE(front, nullptr);
        const auto up = static_cast<uint64_t>(front->getUpFactor()),
                   down = static_cast<uint64_t>(front->getDownFactor());
        EXPECT_EQ(c.source * up / down, c.tableRate);
        EXPECT_EQ(c.source * up % down, 0u);
        EXPECT_EQ(front->getCoeffs()->getAttenuation(), 120.0);
        EXPECT_DOUBLE_EQ(front->getCoeffs()->getGain(), 1.0);
        if (c.source > c.tableRate) {
            const auto* decimator = dynamic_cast<const CDecimationFilter*>(front);
            ASSERT_NE(decimator, nullptr);
            EXPECT_EQ(decimator->getTaps(), static_cast<int64_t>(96 * down + 1));
            EXPECT_EQ(decimator->getCoeffs()->getCutoff(), static_cast<int32_t>(c.tableRate / 2));
        } else {
            const auto* rational = dynamic_cast<const CFsConverter*>(front);
            ASSERT_NE(rational, nullptr);
            EXPECT_EQ(up, 7u);
            EXPECT_EQ(down, 6u);
            EXPECT_EQ(rational->getCoeffs()->getCutoff(), 18900);
            EXPECT_EQ(rational->getCoeffs()->getTaps(), 96 * 7 + 1);
        }
        EXPECT_DOUBLE_EQ(strategy.getRingRate(), c.ringRate);
        EXPECT_EQ(static_cast<uint64_t>(strategy.getRingRate()) *
                      static_cast<uint64_t>(strategy.getInterpolatorFactor()),
                  c.output);
        // The delay counts the front stage's and the table stages', these referred back to the source rate.
        const auto* row = CAudioFilePlayerDsdOutputPcmBufferingHQ::findRow(c.tableRate, c.output);
        ASSERT_NE(row, nullptr);
        EXPECT_GT(strategy.getDelaySeconds(), static_cast<double>(front->getDelay()) / static_cast<double>(c.source));
        EXPECT_LT(strategy.getDelaySeconds(), 0.005);
    }
}

// A DXD source with a tone above the band of the table rate it is decimated to (150 kHz of 384 kHz, above 96 kHz of
// 192 kHz): the decimation would fold it onto 42 kHz; the front stage removes it first.
TEST(PcmBufferingHQ, ADxdToneAboveTheTableBandIsNotFoldedIntoIt)
{
    CRingBufferUnit ring(1 << 20, 2);
    CAudioFilePlayerDsdOutputPcmBufferingHQ strategy(&ring);
    constexpr double kHigh = 150000.0, kAudible = 1000.0, kRate = 384000.0;
    PlayerTestInput input(PlayerTestInput::Spec()
                              .withRate(384000)
                              .withTracks({static_cast<int64_t>(0.2 * kRate)})
                              .withSample([](int64_t n, unsigned) {
                                  const double t = static_cast<double>(n) / kRate;
                                  return static_cast<float>(kAmplitude *
                                                            (std::sin(2.0 * signalfit::kPi * kHigh * t) +
                                                             std::sin(2.0 * signalfit::kPi * kAudible * t)) /
                                                            2.0);
                              }));
    strategy.setInput(&input);
    strategy.setOutputRate(2822400.0f);
    const double out = 2822400.0;
    const Rendered r = runStrategy(strategy, static_cast<int64_t>(0.15 * out));
    ASSERT_GE(r.ch[0].size(), static_cast<size_t>(0.15 * out));
    const size_t first = static_cast<size_t>(0.02 * out), n = static_cast<size_t>(0.12 * out);
    const float* y = r.ch[0].data() + first;
    const double level = kAmplitude / 2.0 * 0.5; // each tone's amplitude at half modulation
    const std::vector<double> levels = testsupport::toneAmplitudes(y, n, {kAudible, 192000.0 - kHigh, kHigh}, out);
    std::printf("[dsd dxd source] 384000 -> 2822400  1 kHz %+.4f dB, 150 kHz folded to 42 kHz %.1f dB, left at "
                "150 kHz %.1f dB\n",
                testsupport::toDb(levels[0] / level), testsupport::toDb(levels[1] / level),
                testsupport::toDb(levels[2] / level));
    EXPECT_NEAR(testsupport::toDb(levels[0] / level), 0.0, 0.01);
    EXPECT_LT(testsupport::toDb(levels[1] / level), -118.0);
    EXPECT_LT(testsupport::toDb(levels[2] / level), -118.0) << "above the table rate's band nothing is kept";
}

// A pair that no front stage takes into the table (44056 Hz shares no small ratio with its rates), or an output
// rate the table does not list: the light stage serves it.
TEST(PcmBufferingHQ, APairOutsideTheTableTakesTheLightStage)
{
    CRingBufferUnit ring(1 << 20, 2);
    CAudioFilePlayerDsdOutputPcmBufferingHQ strategy(&ring);
    PlayerTestInput input(toneSpec(44056, 0.01));
    strategy.setInput(&input);
    strategy.setOutputRate(2822400.0f);
    EXPECT_TRUE(strategy.isUsingFallback());
    EXPECT_EQ(strategy.getFrontStage(), nullptr);
    EXPECT_DOUBLE_EQ(strategy.getRingRate(), 176400.0);
    EXPECT_EQ(strategy.getInterpolatorFactor(), 16);
    EXPECT_GT(strategy.produce(), 0);
    PlayerTestInput table(toneSpec(44100, 0.01));
    strategy.setInput(&table);
    EXPECT_FALSE(strategy.isUsingFallback());
    strategy.setOutputRate(3072000.0f); // an output rate the table does not list
    EXPECT_TRUE(strategy.isUsingFallback());
}

} // namespace
