// Sources below the converters' table (8 to 32 kHz, and 64 kHz) converted to every output rate of the table, in
// both qualities: a tone's level, peak, images and residual, images of a tone near the top of the source's band,
// the passband's flatness, and a full-scale tone that must not exceed full scale. Every figure is measured with
// analytic signals and printed with the test.
#include "engine/dsp/converters/CConverterOversamplerChain.h"
#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"
#include "engine/dsp/stages/CFsCwInterpolation.h"
#include "engine/dsp/stages/COversamplingFilter.h"
#include "tests/engine/dsp/realtime/SignalFit.h"
#include "tests/support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct LowRateCase {
    bool highQuality;
    uint64_t in;
    uint64_t out;
};

std::string lowRateCaseName(const testing::TestParamInfo<LowRateCase>& info)
{
    return std::string(info.param.highQuality ? "HQ_" : "Light_") + std::to_string(info.param.in) + "_to_" +
           std::to_string(info.param.out);
}

std::vector<LowRateCase> lowRateCases()
{
    std::vector<LowRateCase> cases;
    for (bool hq : {true, false})
        for (uint64_t in : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 64000})
            for (uint64_t out : {44100, 48000, 88200, 96000, 176400, 192000})
                cases.push_back({hq, in, out});
    return cases;
}

std::unique_ptr<CRealTimeFsConverterPcmOutputBase> makeLowRateConverter(const LowRateCase& c)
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
std::vector<float> convertLowRate(CRealTimeFsConverterPcmOutputBase& conv, const std::vector<float>& x)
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
std::vector<float> settledLowRateOutput(CRealTimeFsConverterPcmOutputBase& conv,
                                        const std::vector<testsupport::Tone>& tones, double seconds)
{
    const double fi = static_cast<double>(conv.getInputRate()), fo = static_cast<double>(conv.getOutputRate());
    const auto settle = static_cast<size_t>((2.0 * conv.getLatencySeconds() + 0.005) * fo);
    const std::vector<float> x = testsupport::makeTones(static_cast<size_t>((seconds + 0.01) * fi) + settle, fi, tones);
    std::vector<float> y = convertLowRate(conv, x);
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

class LowRateConversion : public testing::TestWithParam<LowRateCase>
{
};

} // namespace

// A source outside the table converts with the table's quality when an integer factor takes it to the output rate
// or to a PCM rate of the table: the smallest such factor, an oversampler designed as the table's, then the
// table's converter. No pair of this list falls to the light path in the high-quality class.
TEST(LowRateConversionPath, HighQualityOversamplesIntoTheTable)
{
    const uint64_t tableRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
    for (const LowRateCase& c : lowRateCases()) {
        if (!c.highQuality)
            continue;
        SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
        CRealTimeFsConverterPcmOutputHQ conv(2);
        ASSERT_TRUE(conv.setRates(c.in, c.out));
        EXPECT_FALSE(conv.isUsingFallback());
        const auto* chain = dynamic_cast<const CConverterOversamplerChain*>(conv.getConverter());
        ASSERT_NE(chain, nullptr);
        const COversamplingFilter* oversampler = chain->getOversampler();
        const int64_t factor = oversampler->getUpFactor();
        auto reaches = [&](uint64_t r) {
            return r == c.out || std::find(std::begin(tableRates), std::end(tableRates), r) != std::end(tableRates);
        };
        EXPECT_TRUE(reaches(c.in * static_cast<uint64_t>(factor)));
        for (int64_t k = 2; k < factor; ++k)
            EXPECT_FALSE(reaches(c.in * static_cast<uint64_t>(k))) << "factor " << k << " would do";
        EXPECT_EQ(chain->getNext() == nullptr, c.in * static_cast<uint64_t>(factor) == c.out);
        const auto up = static_cast<uint64_t>(chain->getUpFactor()),
                   down = static_cast<uint64_t>(chain->getDownFactor());
        EXPECT_EQ(c.in * up % down, 0u);
        EXPECT_EQ(c.in * up / down, c.out);
        EXPECT_EQ(oversampler->getCoeffs()->getCutoff(), static_cast<int32_t>(c.in / 2));
        EXPECT_EQ(oversampler->getCoeffs()->getTaps(), 96 * factor + 1);
        EXPECT_EQ(oversampler->getCoeffs()->getAttenuation(), 120.0);
        // The latency is the oversampler's delay plus the table converter's, referred back to the source rate.
        const int64_t next = chain->getNext() != nullptr ? chain->getNext()->getLatency() / factor : 0;
        EXPECT_EQ(chain->getLatency(), 48 + next);
        EXPECT_DOUBLE_EQ(conv.getLatencySeconds(), static_cast<double>(48 + next) / static_cast<double>(c.in));
    }
}

// A 440 Hz tone at -6 dBFS, as the 8 kHz file: unity level, no peak above the tone's, images of the source
// rejected and nothing else left over (THD+N in the audio band, and over the whole output band).
TEST_P(LowRateConversion, ToneKeepsItsLevelWithoutImages)
{
    const LowRateCase c = GetParam();
    const double fo = static_cast<double>(c.out);
    const double amplitude = std::pow(10.0, -6.0 / 20.0);
    const double f = 440.0;
    auto conv = makeLowRateConverter(c);
    const std::vector<float> y = settledLowRateOutput(*conv, {{f, amplitude, 0.3}}, 0.25);
    const double levelDb = testsupport::toDb(testsupport::toneAmplitude(y.data(), y.size(), f, fo) / amplitude);
    const double thdnDb = testsupport::thdPlusNoiseDb(y.data(), y.size(), f, fo, 20.0, 20000.0);
    const double wideDb = testsupport::thdPlusNoiseDb(y.data(), y.size(), f, fo, 20.0, fo / 2);
    double imageAt = 0.0;
    const double imageDb = worstSourceImageDb(*conv, y, f, amplitude, imageAt);
    const double peakDb = testsupport::toDb(peakMagnitude(y) / amplitude);
    std::printf("[low rate] %-5s %6llu -> %6llu  level %+.5f dB  peak %+.5f dB  worst image %.1f dB at %.0f Hz  "
                "THD+N %.1f dB (to %.0f Hz: %.1f dB)\n",
                c.highQuality ? "HQ" : "Light", static_cast<unsigned long long>(c.in),
                static_cast<unsigned long long>(c.out), levelDb, peakDb, imageDb, imageAt, thdnDb, fo / 2, wideDb);
    if (c.highQuality) {
        EXPECT_NEAR(levelDb, 0.0, 0.001);
        EXPECT_LT(peakDb, 0.001);
        EXPECT_LT(imageDb, -118.0);
        EXPECT_LT(thdnDb, -125.0);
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
TEST_P(LowRateConversion, ImagesOfTheTopOfTheBandAreRejected)
{
    const LowRateCase c = GetParam();
    const double fi = static_cast<double>(c.in), fo = static_cast<double>(c.out);
    // The high-quality oversampler's passband reaches beyond 0.45 of the source rate, the light designs' 0.35.
    const double f = std::round((c.highQuality ? 0.42 : 0.3) * std::min(fi, fo));
    const double amplitude = 0.5;
    auto conv = makeLowRateConverter(c);
    const std::vector<float> y = settledLowRateOutput(*conv, {{f, amplitude, 0.1}}, 0.25);
    double imageAt = 0.0;
    const double imageDb = worstSourceImageDb(*conv, y, f, amplitude, imageAt);
    const double levelDb = testsupport::toDb(testsupport::toneAmplitude(y.data(), y.size(), f, fo) / amplitude);
    std::printf("[low rate] %-5s %6llu -> %6llu  tone %.0f Hz: level %+.4f dB, worst image %.1f dB at %.0f Hz\n",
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
TEST_P(LowRateConversion, PassbandIsFlat)
{
    const LowRateCase c = GetParam();
    const double fi = static_cast<double>(c.in), fo = static_cast<double>(c.out);
    const double top = c.highQuality ? 0.42 : 0.3;
    std::vector<testsupport::Tone> tones;
    std::vector<double> freqs;
    for (int i = 0; i < 12; ++i) {
        const double f = std::round(std::min(fi, fo) * (0.005 + (top - 0.005) * i / 11.0));
        freqs.push_back(f);
        tones.push_back({f, 0.05, 0.7 * i});
    }
    auto conv = makeLowRateConverter(c);
    const std::vector<float> y = settledLowRateOutput(*conv, tones, 0.25);
    const std::vector<double> levels = testsupport::toneAmplitudes(y.data(), y.size(), freqs, fo);
    double lo = 1e9, hi = -1e9;
    for (double a : levels) {
        lo = std::min(lo, testsupport::toDb(a / 0.05));
        hi = std::max(hi, testsupport::toDb(a / 0.05));
    }
    std::printf("[low rate] %-5s %6llu -> %6llu  passband to %.0f Hz within %+.5f / %+.5f dB\n",
                c.highQuality ? "HQ" : "Light", static_cast<unsigned long long>(c.in),
                static_cast<unsigned long long>(c.out), freqs.back(), lo, hi);
    const double tolerance = c.highQuality ? 0.001 : 0.1;
    EXPECT_GT(lo, -tolerance);
    EXPECT_LT(hi, tolerance);
}

// A full-scale tone stays within full scale once the filter has settled: the player clamps at full scale, so any
// gain of the conversion would clip a file that does not clip.
TEST_P(LowRateConversion, FullScaleToneStaysWithinFullScale)
{
    const LowRateCase c = GetParam();
    auto conv = makeLowRateConverter(c);
    const std::vector<float> y = settledLowRateOutput(*conv, {{997.0, 1.0, 0.0}}, 0.1);
    const float peak = peakMagnitude(y);
    EXPECT_GT(peak, 0.999f);
    EXPECT_LE(peak, c.highQuality ? 1.0001f : 1.001f);
}

INSTANTIATE_TEST_SUITE_P(AllPairs, LowRateConversion, testing::ValuesIn(lowRateCases()), lowRateCaseName);
