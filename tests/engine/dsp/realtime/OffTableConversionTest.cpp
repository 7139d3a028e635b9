// Sources outside the converters' table converted to every output rate of the table, in both qualities: below it
// (8 to 32 kHz, 64 kHz), between its rates (37.8 kHz) and above it (352.8, 384, 705.6 and 768 kHz): a tone's
// level, peak, images and residual, images of a tone near the top of the source's band, a tone above the output's
// band that a falling rate must not fold into it, the passband's flatness, a full-scale tone that must not exceed
// full scale, and the song's length. Every figure is measured with analytic signals and printed with the test.
#include "engine/dsp/converters/CConverterFrontStageChain.h"
#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"
#include "engine/dsp/stages/CFsConverter.h"
#include "engine/dsp/stages/CFsCwInterpolation.h"
#include "engine/dsp/stages/COversamplingFilter.h"
#include "tests/engine/dsp/realtime/SignalFit.h"
#include "tests/support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace
{

struct OffTableCase {
    bool highQuality;
    uint64_t in;
    uint64_t out;
};

std::string offTableCaseName(const testing::TestParamInfo<OffTableCase>& info)
{
    return std::string(info.param.highQuality ? "HQ_" : "Light_") + std::to_string(info.param.in) + "_to_" +
           std::to_string(info.param.out);
}

/// The table's PCM rates: every output rate it has, and its PCM input rates.
const uint64_t kPcmTableRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

/// Every source rate of the list to every output rate of the table. The light class's designs keep a fixed band
/// (22 kHz, or 40 kHz between rates above 96 kHz) that ends below the top of a DXD source's band, so the DXD
/// sources are measured in the high-quality class only.
std::vector<OffTableCase> offTableCases()
{
    std::vector<OffTableCase> cases;
    for (bool hq : {true, false})
        for (uint64_t in :
             {8000, 11025, 12000, 16000, 22050, 24000, 32000, 37800, 64000, 352800, 384000, 705600, 768000})
            for (uint64_t out : kPcmTableRates)
                if (hq || in < 96000)
                    cases.push_back({hq, in, out});
    return cases;
}

std::unique_ptr<CRealTimeFsConverterPcmOutputBase> makeOffTableConverter(const OffTableCase& c)
{
    std::unique_ptr<CRealTimeFsConverterPcmOutputBase> conv;
    if (c.highQuality)
        conv = std::make_unique<CRealTimeFsConverterPcmOutputHQ>(2);
    else
        conv = std::make_unique<CRealTimeFsConverterPcmOutput>(2);
    conv->setRates(c.in, c.out);
    return conv;
}

/// Converts the input in blocks of 4096 frames as the player does (the second channel carries it negated) and
/// returns the first channel's output.
std::vector<float> convertOffTable(CRealTimeFsConverterPcmOutputBase& conv, const std::vector<float>& x)
{
    const double ratio = static_cast<double>(conv.getOutputRate()) / static_cast<double>(conv.getInputRate());
    constexpr size_t kBlock = 4096;
    const size_t capacity = static_cast<size_t>(kBlock * ratio) + 1024;
    std::vector<float> in0(kBlock), in1(kBlock), out0(capacity), out1(capacity);
    float* in[2] = {in0.data(), in1.data()};
    float* out[2] = {out0.data(), out1.data()};
    std::vector<float> y;
    for (size_t pos = 0; pos < x.size(); pos += kBlock) {
        const size_t n = std::min(kBlock, x.size() - pos);
        for (size_t i = 0; i < n; ++i) {
            in0[i] = x[pos + i];
            in1[i] = -x[pos + i];
        }
        const int64_t got = conv.process(in, out, static_cast<int32_t>(n));
        EXPECT_LE(static_cast<size_t>(got), capacity);
        y.insert(y.end(), out0.begin(), out0.begin() + got);
    }
    return y;
}

/// The settled part of the output for `seconds` of the given tones at the input rate: the converter's start (its
/// impulse response not yet inside the input) is left out.
std::vector<float> settledOffTableOutput(CRealTimeFsConverterPcmOutputBase& conv,
                                         const std::vector<testsupport::Tone>& tones, double seconds)
{
    const double fi = static_cast<double>(conv.getInputRate()), fo = static_cast<double>(conv.getOutputRate());
    const auto settle = static_cast<size_t>((2.0 * conv.getLatencySeconds() + 0.005) * fo);
    const std::vector<float> x = testsupport::makeTones(static_cast<size_t>((seconds + 0.01) * fi) + settle, fi, tones);
    std::vector<float> y = convertOffTable(conv, x);
    EXPECT_GT(y.size(), settle + static_cast<size_t>(seconds * fo));
    y.erase(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(settle));
    y.resize(std::min(y.size(), static_cast<size_t>(seconds * fo)));
    return y;
}

/// The light class's interpolator steps between the outputs of its phases, spaced 1 / (L fi) apart, on straight
/// lines: a tone at f leaves images near m L fi +- f, some 40 log10(f / (L fi)) dB down, which is that design's own
/// limit at every source rate (a 13 kHz tone of a 44.1 kHz source gives them at -69 dB). Their frequencies as they
/// fold into the output band; none for the high-quality class.
std::vector<double> interpolationImagesOf(const CRealTimeFsConverterPcmOutputBase& conv, double f)
{
    std::vector<double> images;
    const auto* light = dynamic_cast<const CRealTimeFsConverterPcmOutput*>(&conv);
    if (light == nullptr || !light->isInterpolatorActive())
        return images;
    const double fi = static_cast<double>(conv.getInputRate()), fo = static_cast<double>(conv.getOutputRate());
    const double grid =
        fi * static_cast<double>(light->getInterpolator()->getUpFactor() / CFsCwInterpolation::kFractionOne);
    for (int m = 1; m <= 8; ++m)
        for (double s : {m * grid - f, m * grid + f})
            images.push_back(testsupport::foldFrequency(s, fo));
    return images;
}

/// The source's images of a tone at f: k fi +- f in the output band, clear of the tone and of `skip`.
std::vector<double> sourceImagesOf(double f, double fi, double fo, double resolution, const std::vector<double>& skip)
{
    std::vector<double> images;
    auto clear = [&](double s) {
        return std::fabs(s - f) > 3 * resolution &&
               std::all_of(skip.begin(), skip.end(), [&](double o) { return std::fabs(s - o) > 3 * resolution; });
    };
    for (int k = 1; k * fi - f < fo / 2; ++k)
        for (double s : {k * fi - f, k * fi + f})
            if (s < fo / 2 - 2 * resolution && clear(s))
                images.push_back(s);
    return images;
}

/// Level of the strongest source image relative to the tone's amplitude, and where it lies.
double worstSourceImageDb(const CRealTimeFsConverterPcmOutputBase& conv, const std::vector<float>& y, double f,
                          double amplitude, double& at)
{
    const double fi = static_cast<double>(conv.getInputRate()), fo = static_cast<double>(conv.getOutputRate());
    const double res = testsupport::toneResolutionHz(y.size(), fo);
    const std::vector<double> spots = sourceImagesOf(f, fi, fo, res, interpolationImagesOf(conv, f));
    const std::vector<double> levels = testsupport::toneAmplitudes(y.data(), y.size(), spots, fo);
    double worst = -400.0;
    for (size_t i = 0; i < spots.size(); ++i) {
        const double db = testsupport::toDb(levels[i] / amplitude);
        if (db > worst) {
            worst = db;
            at = spots[i];
        }
    }
    return worst;
}

float peakMagnitude(const std::vector<float>& y)
{
    float m = 0.0f;
    for (float v : y)
        m = std::max(m, std::fabs(v));
    return m;
}

class OffTableConversion : public testing::TestWithParam<OffTableCase>
{
};

} // namespace

// A source outside the table converts with the table's quality: a front stage takes it to the output rate or to
// a rate of the table, whose converter takes it on. Below the table the smallest integer factor oversamples it; above
// it the smallest integer factor decimates it; 37.8 kHz, which no integer factor takes into the table, goes to the
// output rate in one rational stage. No pair of this list falls to the light path in the high-quality class.
TEST(OffTableConversionPath, HighQualityPutsAFrontStageBeforeTheTable)
{
    for (const OffTableCase& c : offTableCases()) {
        if (!c.highQuality)
            continue;
        SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
        CRealTimeFsConverterPcmOutputHQ conv(2);
        ASSERT_TRUE(conv.setRates(c.in, c.out));
        EXPECT_FALSE(conv.isUsingFallback());
        const auto* chain = dynamic_cast<const CConverterFrontStageChain*>(conv.getConverter());
        ASSERT_NE(chain, nullptr);
        const CFirLpfBase* front = chain->getFrontStage();
        const auto up = static_cast<uint64_t>(front->getUpFactor()),
                   down = static_cast<uint64_t>(front->getDownFactor());
        const uint64_t mid = c.in * up / down;
        EXPECT_EQ(c.in * up % down, 0u);
        auto reaches = [&](uint64_t r) {
            return r == c.out ||
                   std::find(std::begin(kPcmTableRates), std::end(kPcmTableRates), r) != std::end(kPcmTableRates);
        };
        EXPECT_TRUE(reaches(mid));
        EXPECT_EQ(chain->getNext() == nullptr, mid == c.out);
        EXPECT_EQ(front->getCoeffs()->getAttenuation(), 120.0);
        EXPECT_DOUBLE_EQ(front->getCoeffs()->getGain(), 1.0);
        if (const auto* oversampler = dynamic_cast<const COversamplingFilter*>(front)) {
            EXPECT_LT(c.in, 192000u);
            for (uint64_t k = 2; k < up; ++k)
                EXPECT_FALSE(reaches(c.in * k)) << "factor " << k << " would do";
            EXPECT_EQ(oversampler->getCoeffs()->getCutoff(), static_cast<int32_t>(c.in / 2));
            EXPECT_EQ(oversampler->getCoeffs()->getTaps(), static_cast<int32_t>(96 * up + 1));
        } else if (const auto* decimator = dynamic_cast<const CDecimationFilter*>(front)) {
            EXPECT_GT(c.in, 192000u);
            for (uint64_t k = 2; k < down; ++k)
                EXPECT_FALSE(c.in % k == 0 && reaches(c.in / k)) << "factor " << k << " would do";
            // Cut off at the decimated rate's Nyquist frequency; the tables' 96 taps per factor where the chain keeps
            // that whole band, fewer where the rest of the chain keeps less of it.
            EXPECT_EQ(decimator->getCoeffs()->getCutoff(), static_cast<int32_t>(mid / 2));
            const bool wholeBand = std::min(mid, c.out) == mid;
            if (wholeBand)
                EXPECT_EQ(decimator->getTaps(), static_cast<int64_t>(96 * down + 1));
            else
                EXPECT_LE(decimator->getTaps(), static_cast<int64_t>(96 * down + 1));
        } else {
            const auto* rational = dynamic_cast<const CFsConverter*>(front);
            ASSERT_NE(rational, nullptr);
            EXPECT_EQ(c.in, 37800u);
            EXPECT_EQ(mid, c.out) << "one stage straight to the output rate";
            EXPECT_EQ(std::gcd(up, down), 1u);
            EXPECT_EQ(rational->getCoeffs()->getCutoff(), 18900);
            EXPECT_EQ(rational->getCoeffs()->getTaps(), static_cast<int32_t>(96 * up + 1));
        }
        const auto totalUp = static_cast<uint64_t>(chain->getUpFactor()),
                   totalDown = static_cast<uint64_t>(chain->getDownFactor());
        EXPECT_EQ(c.in * totalUp % totalDown, 0u);
        EXPECT_EQ(c.in * totalUp / totalDown, c.out);
        // The latency is the front stage's delay plus the table converter's, referred back to the source rate.
        const int64_t next = chain->getNext() != nullptr ? chain->getNext()->getLatency() * static_cast<int64_t>(down) /
                                                               static_cast<int64_t>(up)
                                                         : 0;
        EXPECT_EQ(chain->getLatency(), front->getDelay() + next);
        EXPECT_DOUBLE_EQ(conv.getLatencySeconds(),
                         static_cast<double>(front->getDelay() + next) / static_cast<double>(c.in));
    }
}

// A 440 Hz tone at -6 dBFS, as the 8 kHz file: unity level, no peak above the tone's, images of the source
// rejected and nothing else left over (THD+N in the audio band, and over the whole output band).
TEST_P(OffTableConversion, ToneKeepsItsLevelWithoutImages)
{
    const OffTableCase c = GetParam();
    const double fo = static_cast<double>(c.out);
    const double amplitude = std::pow(10.0, -6.0 / 20.0);
    const double f = 440.0;
    auto conv = makeOffTableConverter(c);
    const std::vector<float> y = settledOffTableOutput(*conv, {{f, amplitude, 0.3}}, 0.25);
    const double levelDb = testsupport::toDb(testsupport::toneAmplitude(y.data(), y.size(), f, fo) / amplitude);
    const double thdnDb = testsupport::thdPlusNoiseDb(y.data(), y.size(), f, fo, 20.0, 20000.0);
    const double wideDb = testsupport::thdPlusNoiseDb(y.data(), y.size(), f, fo, 20.0, fo / 2);
    double imageAt = 0.0;
    const double imageDb = worstSourceImageDb(*conv, y, f, amplitude, imageAt);
    const double peakDb = testsupport::toDb(peakMagnitude(y) / amplitude);
    std::printf("[off table] %-5s %6llu -> %6llu  level %+.5f dB  peak %+.5f dB  worst image %.1f dB at %.0f Hz  "
                "THD+N %.1f dB (to %.0f Hz: %.1f dB)\n",
                c.highQuality ? "HQ" : "Light", static_cast<unsigned long long>(c.in),
                static_cast<unsigned long long>(c.out), levelDb, peakDb, imageDb, imageAt, thdnDb, fo / 2, wideDb);
    if (c.highQuality) {
        EXPECT_NEAR(levelDb, 0.0, 0.001);
        EXPECT_LT(peakDb, 0.001);
        EXPECT_LT(imageDb, -118.0);
        EXPECT_LT(thdnDb, -130.0);
        EXPECT_LT(wideDb, -115.0);
    } else {
        EXPECT_NEAR(levelDb, 0.0, 0.01);
        EXPECT_LT(peakDb, 0.01);
        EXPECT_LT(imageDb, -90.0);
        EXPECT_LT(thdnDb, -85.0);
        EXPECT_LT(wideDb, -85.0);
    }
}

// A tone near the top of the source's band: its first image lies just above the source's Nyquist frequency, where
// a filter cut off above it (22 kHz for an 8 kHz source) passes it.
TEST_P(OffTableConversion, ImagesOfTheTopOfTheBandAreRejected)
{
    const OffTableCase c = GetParam();
    const double fi = static_cast<double>(c.in), fo = static_cast<double>(c.out);
    // The high-quality oversampler's passband reaches beyond 0.45 of the source rate, the light designs' 0.35.
    const double f = std::round((c.highQuality ? 0.42 : 0.3) * std::min(fi, fo));
    const double amplitude = 0.5;
    auto conv = makeOffTableConverter(c);
    const std::vector<float> y = settledOffTableOutput(*conv, {{f, amplitude, 0.1}}, 0.25);
    double imageAt = 0.0;
    const double imageDb = worstSourceImageDb(*conv, y, f, amplitude, imageAt);
    const double levelDb = testsupport::toDb(testsupport::toneAmplitude(y.data(), y.size(), f, fo) / amplitude);
    std::printf("[off table] %-5s %6llu -> %6llu  tone %.0f Hz: level %+.4f dB, worst image %.1f dB at %.0f Hz\n",
                c.highQuality ? "HQ" : "Light", static_cast<unsigned long long>(c.in),
                static_cast<unsigned long long>(c.out), f, levelDb, imageDb, imageAt);
    if (c.highQuality) {
        EXPECT_NEAR(levelDb, 0.0, 0.001);
        EXPECT_LT(imageDb, -118.0);
    } else {
        EXPECT_NEAR(levelDb, 0.0, 0.1);
        EXPECT_LT(imageDb, -80.0);
    }
}

// Tones across the band come out at their own level: flat up to 0.42 (high quality) or 0.3 (light) of the lower
// of the two rates.
TEST_P(OffTableConversion, PassbandIsFlat)
{
    const OffTableCase c = GetParam();
    const double fi = static_cast<double>(c.in), fo = static_cast<double>(c.out);
    const double top = c.highQuality ? 0.42 : 0.3;
    std::vector<testsupport::Tone> tones;
    std::vector<double> freqs;
    for (int i = 0; i < 12; ++i) {
        const double f = std::round(std::min(fi, fo) * (0.005 + (top - 0.005) * i / 11.0));
        freqs.push_back(f);
        tones.push_back({f, 0.05, 0.7 * i});
    }
    auto conv = makeOffTableConverter(c);
    const std::vector<float> y = settledOffTableOutput(*conv, tones, 0.25);
    const std::vector<double> levels = testsupport::toneAmplitudes(y.data(), y.size(), freqs, fo);
    double lo = 1e9, hi = -1e9;
    for (double a : levels) {
        lo = std::min(lo, testsupport::toDb(a / 0.05));
        hi = std::max(hi, testsupport::toDb(a / 0.05));
    }
    std::printf("[off table] %-5s %6llu -> %6llu  passband to %.0f Hz within %+.5f / %+.5f dB\n",
                c.highQuality ? "HQ" : "Light", static_cast<unsigned long long>(c.in),
                static_cast<unsigned long long>(c.out), freqs.back(), lo, hi);
    const double tolerance = c.highQuality ? 0.001 : 0.1;
    EXPECT_GT(lo, -tolerance);
    EXPECT_LT(hi, tolerance);
}

// A full-scale tone stays within full scale once the filter has settled: the player clamps at full scale, so any
// gain of the conversion would clip a file that does not clip.
TEST_P(OffTableConversion, FullScaleToneStaysWithinFullScale)
{
    const OffTableCase c = GetParam();
    auto conv = makeOffTableConverter(c);
    const std::vector<float> y = settledOffTableOutput(*conv, {{997.0, 1.0, 0.0}}, 0.1);
    const float peak = peakMagnitude(y);
    EXPECT_GT(peak, 0.999f);
    EXPECT_LE(peak, c.highQuality ? 1.0001f : 1.001f);
}

INSTANTIATE_TEST_SUITE_P(AllPairs, OffTableConversion, testing::ValuesIn(offTableCases()), offTableCaseName);

namespace
{

class OffTableFolding : public testing::TestWithParam<OffTableCase>
{
};

std::vector<OffTableCase> fallingCases()
{
    std::vector<OffTableCase> cases;
    for (const OffTableCase& c : offTableCases())
        if (c.in > c.out)
            cases.push_back(c);
    return cases;
}

} // namespace

// A falling rate: a tone above the output's band but inside the source's (at 70 % of the output rate, or just below
// the source's Nyquist frequency when that is lower) folds onto 30 % of the output rate, inside the band, unless the
// conversion removes it first. The DXD sources come down through a decimator in front of the table.
TEST_P(OffTableFolding, AToneAboveTheOutputBandIsNotFoldedIntoIt)
{
    const OffTableCase c = GetParam();
    const double fi = static_cast<double>(c.in), fo = static_cast<double>(c.out);
    const double f = std::round(std::min(0.7 * fo, 0.45 * fi));
    const double folded = testsupport::foldFrequency(f, fo);
    const double amplitude = 0.5;
    auto conv = makeOffTableConverter(c);
    const std::vector<float> y = settledOffTableOutput(*conv, {{f, amplitude, 0.2}}, 0.25);
    const double foldedDb = testsupport::toDb(testsupport::toneAmplitude(y.data(), y.size(), folded, fo) / amplitude);
    const double leftDb = testsupport::toDb(peakMagnitude(y) / amplitude);
    std::printf("[off table] %-5s %6llu -> %6llu  tone %.0f Hz: folded to %.0f Hz at %.1f dB, peak left %.1f dB\n",
                c.highQuality ? "HQ" : "Light", static_cast<unsigned long long>(c.in),
                static_cast<unsigned long long>(c.out), f, folded, foldedDb, leftDb);
    if (c.highQuality) {
        EXPECT_LT(foldedDb, -118.0);
        EXPECT_LT(leftDb, -110.0) << "nothing else of the tone is left either";
    } else {
        EXPECT_LT(foldedDb, -20.0);
    }
}

INSTANTIATE_TEST_SUITE_P(FallingPairs, OffTableFolding, testing::ValuesIn(fallingCases()), offTableCaseName);

// 37.8 kHz, which no integer factor takes into the table: a 17 kHz tone keeps its level, and its image at
// 20.8 kHz (37.8 kHz - 17 kHz), just above the source's band, is gone at every output rate. (The light path, which
// served this source before, left the image 21 dB below the tone and the tone 0.94 dB low.)
TEST(OffTableConversionPath, A17kHzToneOf37800HzKeepsItsLevelWithoutItsImage)
{
    for (uint64_t out : kPcmTableRates) {
        SCOPED_TRACE(out);
        const OffTableCase c{true, 37800, out};
        auto conv = makeOffTableConverter(c);
        const double fo = static_cast<double>(out), amplitude = 0.5;
        const std::vector<float> y = settledOffTableOutput(*conv, {{17000.0, amplitude, 0.4}}, 0.25);
        const std::vector<double> levels = testsupport::toneAmplitudes(y.data(), y.size(), {17000.0, 20800.0}, fo);
        const double levelDb = testsupport::toDb(levels[0] / amplitude),
                     imageDb = testsupport::toDb(levels[1] / amplitude);
        std::printf("[off table] HQ     37800 -> %6llu  tone 17000 Hz: level %+.5f dB, image at 20800 Hz %.1f dB\n",
                    static_cast<unsigned long long>(out), levelDb, imageDb);
        EXPECT_NEAR(levelDb, 0.0, 0.001);
        EXPECT_LT(imageDb, -118.0);
    }
}

// The song keeps its length through the front stages: from a reset, N input frames give the output frames of
// N / fi seconds, rounded up by less than one frame per stage, after every block however the input is cut, so the
// count cannot drift over a song. (The light path's interpolator steps by a truncated fixed-point ratio.)
TEST(OffTableConversionPath, TheSongKeepsItsLength)
{
    const std::pair<uint64_t, uint64_t> pairs[] = {
        {37800, 44100},  {37800, 48000},   {37800, 192000}, {352800, 44100},  {352800, 176400}, {352800, 192000},
        {384000, 44100}, {384000, 192000}, {705600, 96000}, {768000, 176400}, {22579200, 44100}};
    for (const auto& [in, out] : pairs) {
        SCOPED_TRACE(std::to_string(in) + " -> " + std::to_string(out));
        CRealTimeFsConverterPcmOutputHQ conv(2);
        ASSERT_TRUE(conv.setRates(in, out));
        ASSERT_FALSE(conv.isUsingFallback());
        const double seconds = in >= 2822400 ? 0.5 : 4.0;
        const auto total = static_cast<uint64_t>(seconds * static_cast<double>(in)) + 7; // not a whole ratio
        // Blocks as the player reads them: what 4095 output frames need, then odd sizes.
        const uint64_t player = std::max<uint64_t>(1, 4095 * in / out);
        const uint64_t blockSizes[] = {player, 1, 997, player - 1, 3};
        // The high-quality class only reads its input planes, which hold the largest block.
        std::vector<float> zeros(std::max<uint64_t>(player, 997), 0.0f), a(8192), b(8192);
        float* input[2] = {zeros.data(), zeros.data()};
        float* output[2] = {a.data(), b.data()};
        uint64_t consumed = 0, produced = 0;
        double worst = 0.0;
        for (size_t i = 0; consumed < total; ++i) {
            const uint64_t n = std::min(blockSizes[i % std::size(blockSizes)], total - consumed);
            produced += static_cast<uint64_t>(conv.process(input, output, static_cast<int32_t>(n)));
            consumed += n;
            // Ahead of the exact count by less than a frame per stage at any point, never behind it.
            const double exact = static_cast<double>(consumed) * static_cast<double>(out) / static_cast<double>(in);
            worst = std::max(worst, std::fabs(static_cast<double>(produced) - exact));
            ASSERT_GE(static_cast<double>(produced), exact - 1e-6) << "after " << consumed << " frames";
            ASSERT_LT(static_cast<double>(produced), exact + 3.0) << "after " << consumed << " frames";
        }
        std::printf("[off table] HQ %8llu -> %6llu  %llu frames in, %llu out (exactly %.3f), at most %.3f apart\n",
                    static_cast<unsigned long long>(in), static_cast<unsigned long long>(out),
                    static_cast<unsigned long long>(total), static_cast<unsigned long long>(produced),
                    static_cast<double>(total) * static_cast<double>(out) / static_cast<double>(in), worst);
    }
}
