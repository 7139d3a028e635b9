// Real-time rate converters: every path of the high-quality table and of the light-load rules is measured with
// analytic signals (a tone, a sweep, an out-of-band tone), and the rate-change rules are checked.
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz_FastRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz_FastRolloff.h"
#include "engine/dsp/converters/CConverter2_8MHz_To_88_2kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_48kHz.h"
#include "engine/dsp/converters/CConverter44_1kHz_To_88_2kHz.h"
#include "engine/dsp/converters/CConverter88_2kHz_To_44_1kHz.h"
#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutput.h"
#include "engine/dsp/realtime/CRealTimeFsConverterPcmOutputHQ.h"
#include "engine/dsp/stages/CFsCwInterpolation.h"
#include "tests/engine/dsp/realtime/SignalFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace signalfit;

namespace
{

constexpr double kAmplitude = 0.5;

// Feeds `seconds` of a signal (channel 1 carries its negation) through the converter in blocks and collects the
// output of both channels.
struct Output {
    std::vector<float> ch[2];
};

Output runThrough(CRealTimeFsConverterPcmOutputBase& conv, double seconds, const std::function<double(double)>& signal)
{
    const double fi = static_cast<double>(conv.getInputRate());
    const double fo = static_cast<double>(conv.getOutputRate());
    const size_t total = static_cast<size_t>(seconds * fi);
    const size_t block = fi >= 2822400 ? 32768 : 4096;
    const size_t outCapacity = static_cast<size_t>(block * std::max(1.0, fo / fi)) + 1024;
    std::vector<float> in0(block), in1(block), out0(outCapacity), out1(outCapacity);
    float* in[2] = {in0.data(), in1.data()};
    float* out[2] = {out0.data(), out1.data()};
    Output result;
    for (size_t pos = 0; pos < total; pos += block) {
        const size_t n = std::min(block, total - pos);
        for (size_t i = 0; i < n; ++i) {
            const float v = static_cast<float>(signal((pos + i) / fi));
            in0[i] = v;
            in1[i] = -v;
        }
        const int64_t got = conv.process(in, out, static_cast<int32_t>(n));
        EXPECT_GE(got, 0);
        EXPECT_LE(static_cast<size_t>(got), outCapacity);
        result.ch[0].insert(result.ch[0].end(), out0.begin(), out0.begin() + got);
        result.ch[1].insert(result.ch[1].end(), out1.begin(), out1.begin() + got);
    }
    return result;
}

// Frequency from the count of rising zero crossings over a span.
double zeroCrossingFrequency(const std::vector<float>& y, size_t first, size_t last, double rate)
{
    size_t firstCross = 0, lastCross = 0, crossings = 0;
    for (size_t n = first + 1; n < last; ++n) {
        if (y[n - 1] < 0.0f && y[n] >= 0.0f) {
            if (crossings == 0)
                firstCross = n;
            lastCross = n;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * rate / static_cast<double>(lastCross - firstCross);
}

struct PathCase {
    bool highQuality;
    uint64_t in;
    uint64_t out;
};

std::string pathCaseName(const testing::TestParamInfo<PathCase>& info)
{
    return std::string(info.param.highQuality ? "HQ_" : "Light_") + std::to_string(info.param.in) + "_to_" +
           std::to_string(info.param.out);
}

std::unique_ptr<CRealTimeFsConverterPcmOutputBase> makeConverter(bool highQuality, uint32_t channels)
{
    if (highQuality)
        return std::make_unique<CRealTimeFsConverterPcmOutputHQ>(channels);
    return std::make_unique<CRealTimeFsConverterPcmOutput>(channels);
}

const uint64_t kTableInputs[] = {44100, 48000, 88200, 96000, 176400, 192000, 2822400, 5644800, 11289600};
const uint64_t kTableOutputs[] = {44100, 48000, 88200, 96000, 176400, 192000};

std::vector<PathCase> allPaths()
{
    std::vector<PathCase> cases;
    for (bool hq : {true, false})
        for (uint64_t in : kTableInputs)
            for (uint64_t out : kTableOutputs)
                if (in != out)
                    cases.push_back({hq, in, out});
    // Rows of the light rules not met by the table, and pairs outside the high-quality table.
    for (bool hq : {true, false}) {
        cases.push_back({hq, 32000, 48000});
        cases.push_back({hq, 37800, 48000});
        cases.push_back({hq, 8000, 44100});
        cases.push_back({hq, 22050, 96000});
        cases.push_back({hq, 352800, 192000});
        cases.push_back({hq, 352800, 44100});
        cases.push_back({hq, 22579200, 192000});
        cases.push_back({hq, 44056, 48000});
    }
    // Front stages of the high-quality class into its table: a rational stage, decimators of DXD and DSD512/1024.
    cases.push_back({true, 37800, 176400});
    cases.push_back({true, 384000, 192000});
    cases.push_back({true, 384000, 44100});
    cases.push_back({true, 705600, 96000});
    cases.push_back({true, 768000, 176400});
    cases.push_back({true, 22579200, 44100});
    cases.push_back({true, 45158400, 48000});
    return cases;
}

class RealTimeConverterPath : public testing::TestWithParam<PathCase>
{
};

} // namespace

TEST_P(RealTimeConverterPath, ToneSweepAndAliasFigures)
{
    const PathCase c = GetParam();
    auto conv = makeConverter(c.highQuality, 2);
    ASSERT_TRUE(conv->setRates(c.in, c.out));
    ASSERT_TRUE(conv->isConverting());
    const double fi = static_cast<double>(c.in), fo = static_cast<double>(c.out);
    const double latency = conv->getLatencySeconds();
    ASSERT_GT(latency, 0.0);
    ASSERT_LT(latency, 0.05);
    const bool dsdRate = c.in >= 2822400;
    const double bandLimit = std::min(fi, fo);

    // The light path (also the high-quality class's path for pairs outside its table), if this is one.
    const CRealTimeFsConverterPcmOutput* light = nullptr;
    if (c.highQuality)
        light = static_cast<CRealTimeFsConverterPcmOutputHQ&>(*conv).getFallback();
    else
        light = static_cast<CRealTimeFsConverterPcmOutput*>(conv.get());

    // Expected gain: DSD-rate content is at most half modulation and every path from a DSD rate lifts it by
    // 6.02 dB; the light decimator's short design falls short of that at DC, by the sum of its taps.
    double expectedGainDb = dsdRate ? 6.020599913279624 : 0.0;
    double f1 = dsdRate ? std::min(0.4 * fo, 36000.0) : 0.4 * bandLimit; // top of the swept band
    if (light != nullptr) {
        double interpolatorRate = fi;
        if (light->isDecimatorActive()) {
            const CDecimationFilter* d = light->getDecimator();
            double dc = 0.0;
            for (int64_t k = 0; k < d->getTaps(); ++k)
                dc += d->getTable()[k];
            expectedGainDb = toDb(dc);
            interpolatorRate = fi / static_cast<double>(d->getDownFactor());
            f1 = std::min(f1, 30000.0); // half the decimator's 60 kHz cut-off
        }
        if (light->isInterpolatorActive()) {
            // The light designs' band ends at their fixed cut-off; below the input's Nyquist frequency images of
            // the top of the band would pass too (a 32 kHz source and its 22 kHz cut-off).
            const double cutoff = light->getInterpolator()->getCoeffs()->getCutoff();
            f1 = std::min({f1, 0.8 * cutoff, interpolatorRate - 1.2 * cutoff});
        }
    }
    const double expectedGain = std::pow(10.0, expectedGainDb / 20.0);

    // Tone: frequency, level and latency.
    const double toneHz = 997.0;
    const double toneSeconds = dsdRate ? 0.06 : 0.12;
    Output tone = runThrough(*conv, toneSeconds, [&](double t) { return kAmplitude * std::sin(2 * kPi * toneHz * t); });
    const size_t expectedOut = static_cast<size_t>(toneSeconds * fo);
    ASSERT_NEAR(static_cast<double>(tone.ch[0].size()), static_cast<double>(expectedOut), expectedOut * 0.02 + 64);
    const size_t settle = static_cast<size_t>((latency * 2 + 0.005) * fo);
    const size_t end = tone.ch[0].size();
    ASSERT_LT(settle + fo * 0.02, end);
    const SineFit fit = fitSine(tone.ch[0], settle, end, toneHz, fo);
    const double levelDb = toDb(fit.amplitude / kAmplitude) - expectedGainDb;
    const double toneSnrDb = toDb(fit.amplitude / std::sqrt(2.0) / std::max(fit.residualRms, 1e-12));
    const double delay = phaseToDelay(fit.phase, toneHz);
    const double delayError = delayDifference(delay, latency, toneHz);
    const double measuredHz = zeroCrossingFrequency(tone.ch[0], settle, end, fo);
    for (size_t n = settle; n < end; ++n)
        ASSERT_NEAR(tone.ch[1][n], -tone.ch[0][n], 1e-6) << "channels processed differently at " << n;

    // Sweep: passband level against the analytic sweep delayed by the measured latency.
    conv->reset();
    const double sweepSeconds = dsdRate ? 0.1 : 0.25;
    // Up to 40 % of the slower rate; from DSD rates the designs keep the band below 44 kHz.
    const double f0 = 20.0;
    Output sweep = runThrough(*conv, sweepSeconds,
                              [&](double t) { return kAmplitude * std::sin(sweepPhase(t, f0, f1, sweepSeconds)); });
    const double trueDelay = latency + delayError;
    const size_t sweepEnd = sweep.ch[0].size();
    const size_t window = static_cast<size_t>(0.002 * fo);
    double passMin = 1e9, passMax = -1e9, errAcc = 0, refAcc = 0;
    for (size_t w0 = settle; w0 + window <= sweepEnd; w0 += window) {
        double outE = 0, refE = 0;
        for (size_t n = w0; n < w0 + window; ++n) {
            const double t = n / fo - trueDelay;
            const double ref = expectedGain * kAmplitude * std::sin(sweepPhase(t, f0, f1, sweepSeconds));
            outE += static_cast<double>(sweep.ch[0][n]) * sweep.ch[0][n];
            refE += ref * ref;
            errAcc += (sweep.ch[0][n] - ref) * (sweep.ch[0][n] - ref);
        }
        refAcc += refE;
        const double db = 10.0 * std::log10(outE / refE);
        passMin = std::min(passMin, db);
        passMax = std::max(passMax, db);
    }
    const double sweepSnrDb = 10.0 * std::log10(refAcc / std::max(errAcc, 1e-30));

    // Out-of-band tone: for a falling rate, a tone at 65 % of the output rate would fold to 35 %, inside the band;
    // it must be suppressed. (Pairs whose input band ends below that have nothing that could fold into the band.)
    double aliasDb = -999.0;
    const double aliasHz = 0.65 * fo;
    const bool aliasTest = fo < fi && aliasHz < 0.95 * fi / 2;
    if (aliasTest) {
        conv->reset();
        Output alias = runThrough(*conv, dsdRate ? 0.04 : 0.08,
                                  [&](double t) { return kAmplitude * std::sin(2 * kPi * aliasHz * t); });
        aliasDb = toDb(rms(alias.ch[0], settle, alias.ch[0].size()) / (kAmplitude / std::sqrt(2.0))) - expectedGainDb;
    }

    std::printf("[figures] %-6s %8llu -> %6llu  latency %.6f ms (error %+.2f us)  level %+.4f dB  tone SNR %.1f dB  "
                "passband to %.0f Hz %+.3f/%+.3f dB  sweep SNR %.1f dB  alias %.1f dB\n",
                c.highQuality ? (light != nullptr ? "HQ(L)" : "HQ") : "Light", static_cast<unsigned long long>(c.in),
                static_cast<unsigned long long>(c.out), latency * 1e3, delayError * 1e6, levelDb, toneSnrDb, f1,
                passMin, passMax, sweepSnrDb, aliasDb);

    EXPECT_NEAR(measuredHz, toneHz, toneHz * 0.002);
    if (light == nullptr) {
        EXPECT_NEAR(levelDb, 0.0, 0.05);
        EXPECT_GT(toneSnrDb, 70.0);
        EXPECT_GT(passMin, -0.2);
        EXPECT_LT(passMax, 0.2);
        EXPECT_GT(sweepSnrDb, 40.0);
        if (aliasTest) {
            EXPECT_LT(aliasDb, -60.0);
        }
    } else {
        EXPECT_NEAR(levelDb, 0.0, 0.2);
        EXPECT_GT(toneSnrDb, 50.0);
        EXPECT_GT(passMin, -3.0);
        EXPECT_LT(passMax, 0.5);
        EXPECT_GT(sweepSnrDb, 12.0);
        if (aliasTest) {
            EXPECT_LT(aliasDb, -20.0);
        }
    }
    // The reported latency is the real one within a few samples of the slower rate.
    EXPECT_LT(std::abs(delayError), 3.0 / bandLimit);
}

namespace
{
/// Runs the input through the converter in blocks (the second channel carries the input negated) and returns the
/// first channel's output.
std::vector<float> convertAll(CRealTimeFsConverterPcmOutputBase& conv, const std::vector<float>& input)
{
    const double ratio = static_cast<double>(conv.getOutputRate()) / static_cast<double>(conv.getInputRate());
    const size_t block = conv.getInputRate() >= 2822400 ? 32768 : 4096;
    const size_t outCapacity = static_cast<size_t>(static_cast<double>(block) * std::max(1.0, ratio)) + 1024;
    std::vector<float> in0(block), in1(block), out0(outCapacity), out1(outCapacity);
    float* in[2] = {in0.data(), in1.data()};
    float* out[2] = {out0.data(), out1.data()};
    std::vector<float> result;
    for (size_t pos = 0; pos < input.size(); pos += block) {
        const size_t n = std::min(block, input.size() - pos);
        for (size_t i = 0; i < n; ++i) {
            in0[i] = input[pos + i];
            in1[i] = -input[pos + i];
        }
        const int64_t got = conv.process(in, out, static_cast<int32_t>(n));
        result.insert(result.end(), out0.begin(), out0.begin() + got);
    }
    return result;
}

float largestMagnitude(const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::max(m, std::fabs(v));
    return m;
}
} // namespace

// A burst of tone that stops on its peak, followed by the tail's worth of silence: everything the burst left in
// the stages has come out then (more silence brings nothing more), while the reported latency's worth of
// silence alone still leaves the end of the burst inside.
TEST_P(RealTimeConverterPath, TailFramesPushOutTheLastInputFrame)
{
    const PathCase c = GetParam();
    const double fi = static_cast<double>(c.in);
    auto burst = [&] {
        // 20 ms of a 997 Hz cosine whose last sample is its peak.
        const auto n = static_cast<size_t>(0.02 * fi);
        std::vector<float> x(n);
        for (size_t i = 0; i < n; ++i)
            x[i] = static_cast<float>(kAmplitude * std::cos(2 * kPi * 997.0 * static_cast<double>(i + 1 - n) / fi));
        return x;
    };
    auto silence = [](uint64_t frames) { return std::vector<float>(static_cast<size_t>(frames), 0.0f); };

    auto conv = makeConverter(c.highQuality, 2);
    ASSERT_TRUE(conv->setRates(c.in, c.out));
    const uint64_t tail = conv->getTailFrames();
    const auto latencyFrames = static_cast<uint64_t>(std::ceil(conv->getLatencySeconds() * fi));
    EXPECT_GE(tail, 2 * latencyFrames);
    EXPECT_LT(static_cast<double>(tail), 0.02 * fi) << "the tail is a few milliseconds at most";
    convertAll(*conv, burst());
    const std::vector<float> end = convertAll(*conv, silence(tail));
    const std::vector<float> after = convertAll(*conv, silence(tail + 4096));
    EXPECT_GT(largestMagnitude(end), 0.05f) << "the end of the burst comes out with the tail";
    EXPECT_LT(largestMagnitude(after), 1e-9f) << "nothing is left after the tail";

    auto again = makeConverter(c.highQuality, 2);
    ASSERT_TRUE(again->setRates(c.in, c.out));
    convertAll(*again, burst());
    convertAll(*again, silence(latencyFrames));
    EXPECT_GT(largestMagnitude(convertAll(*again, silence(tail + 4096))), 1e-4f)
        << "the latency alone does not push the whole burst out";
}

TEST(RealTimeFsConverter, NoTailAtEqualRates)
{
    for (bool hq : {false, true}) {
        auto conv = makeConverter(hq, 2);
        ASSERT_TRUE(conv->setRates(96000, 96000));
        EXPECT_EQ(conv->getTailFrames(), 0u) << (hq ? "HQ" : "Light");
    }
}

INSTANTIATE_TEST_SUITE_P(AllPairs, RealTimeConverterPath, testing::ValuesIn(allPaths()), pathCaseName);

TEST(RealTimeFsConverter, SetRatesReportsOnlyAChange)
{
    for (bool hq : {false, true}) {
        SCOPED_TRACE(hq ? "HQ" : "Light");
        auto conv = makeConverter(hq, 2);
        EXPECT_EQ(conv->getInputRate(), 44100u);
        EXPECT_EQ(conv->getOutputRate(), 44100u);
        EXPECT_FALSE(conv->isConverting());
        EXPECT_FALSE(conv->setRates(44100, 44100));
        EXPECT_TRUE(conv->setRates(44100, 48000));
        EXPECT_TRUE(conv->isConverting());
        EXPECT_FALSE(conv->setRates(44100, 48000));
        EXPECT_TRUE(conv->setRates(48000, 48000));
        EXPECT_FALSE(conv->isConverting());
    }
}

TEST(RealTimeFsConverter, EqualRatesCopyTheInput)
{
    for (bool hq : {false, true}) {
        SCOPED_TRACE(hq ? "HQ" : "Light");
        auto conv = makeConverter(hq, 3);
        ASSERT_TRUE(conv->setRates(96000, 96000));
        EXPECT_EQ(conv->getLatencySeconds(), 0.0);
        std::vector<float> in[3], out[3];
        float* inP[3];
        float* outP[3];
        for (int ch = 0; ch < 3; ++ch) {
            in[ch].resize(300);
            out[ch].assign(300, -9.0f);
            for (int i = 0; i < 300; ++i)
                in[ch][i] = 0.001f * i + ch;
            inP[ch] = in[ch].data();
            outP[ch] = out[ch].data();
        }
        EXPECT_EQ(conv->process(inP, outP, 300), 300);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(out[ch], in[ch]);
        EXPECT_EQ(conv->process(inP, outP, 0), 0);
    }
}

namespace
{
struct LightCase {
    uint64_t in, out;
    int32_t decimationTaps, decimationFactor; // 0 = no decimator
    int32_t phases, taps, cutoff;             // 0 = no interpolator
};
} // namespace

TEST(RealTimeFsConverter, LightStagesFollowTheRateRules)
{
    const LightCase cases[] = {
        {2822400, 176400, 73, 16, 0, 0, 0},        {5644800, 44100, 145, 32, 4, 384, 22000},
        {11289600, 48000, 289, 64, 4, 384, 22000}, {22579200, 176400, 289, 64, 4, 96, 40000},
        {2822400, 96000, 73, 16, 4, 384, 22000},   {44100, 48000, 0, 0, 16, 384, 22000},
        {32000, 48000, 0, 0, 16, 384, 15963},      {48000, 192000, 0, 0, 16, 384, 22000},
        {8000, 192000, 0, 0, 16, 384, 3990},       {22050, 44100, 0, 0, 16, 384, 11000},
        {48000, 32000, 0, 0, 16, 384, 15963},      {88200, 96000, 0, 0, 8, 192, 30000},
        {96000, 44100, 0, 0, 8, 384, 22000},       {96000, 48000, 0, 0, 8, 384, 22000},
        {352800, 192000, 0, 0, 4, 96, 40000},      {192000, 96000, 0, 0, 4, 384, 22000},
        {176400, 192000, 0, 0, 4, 96, 40000},
    };
    for (const LightCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " -> " + std::to_string(c.out));
        CRealTimeFsConverterPcmOutput conv(2);
        ASSERT_TRUE(conv.setRates(c.in, c.out));
        double rate = static_cast<double>(c.in);
        double latency = 0.0;
        EXPECT_EQ(conv.isDecimatorActive(), c.decimationTaps != 0);
        if (c.decimationTaps != 0) {
            const CDecimationFilter* d = conv.getDecimator();
            EXPECT_EQ(d->getTaps(), c.decimationTaps);
            EXPECT_EQ(d->getDownFactor(), c.decimationFactor);
            EXPECT_EQ(d->getCoeffs()->getCutoff(), 60000);
            EXPECT_EQ(d->getCoeffs()->getAttenuation(), 82.0);
            EXPECT_DOUBLE_EQ(d->getCoeffs()->getGain(), std::pow(10.0, 6.020599913279624 / 20.0));
            latency += (c.decimationTaps / 2) / rate;
            rate /= c.decimationFactor;
        }
        EXPECT_EQ(conv.isInterpolatorActive(), c.phases != 0);
        if (c.phases != 0) {
            const CFsCwInterpolation* f = conv.getInterpolator();
            EXPECT_EQ(f->getUpFactor() / CFsCwInterpolation::kFractionOne, c.phases);
            EXPECT_EQ(f->getCoeffs()->getTaps(), c.taps);
            EXPECT_EQ(f->getCoeffs()->getCutoff(), c.cutoff);
            EXPECT_EQ(f->getCoeffs()->getAttenuation(), 85.0);
            latency += (c.taps / 2 / c.phases) / rate;
        }
        EXPECT_DOUBLE_EQ(conv.getLatencySeconds(), latency);
    }
}

TEST(RealTimeFsConverter, LightLatencyExamples)
{
    CRealTimeFsConverterPcmOutput conv(2);
    conv.setRates(44100, 48000);
    EXPECT_DOUBLE_EQ(conv.getLatencySeconds(), 12.0 / 44100);
    conv.setRates(2822400, 44100);
    EXPECT_DOUBLE_EQ(conv.getLatencySeconds(), 36.0 / 2822400 + 48.0 / 176400);
    conv.setRates(2822400, 176400);
    EXPECT_DOUBLE_EQ(conv.getLatencySeconds(), 36.0 / 2822400);
    EXPECT_FALSE(conv.isInterpolatorActive());
    conv.setRates(176400, 176400);
    EXPECT_FALSE(conv.isDecimatorActive());
    EXPECT_FALSE(conv.isInterpolatorActive());
    EXPECT_EQ(conv.getLatencySeconds(), 0.0);
}

TEST(RealTimeFsConverter, HighQualityPicksTheTableClass)
{
    CRealTimeFsConverterPcmOutputHQ conv(2);
    EXPECT_EQ(conv.getConverter(), nullptr);

    ASSERT_TRUE(conv.setRates(96000, 48000));
    EXPECT_NE(dynamic_cast<const CConverter88_2kHz_To_44_1kHz*>(conv.getConverter()), nullptr);
    EXPECT_DOUBLE_EQ(conv.getLatencySeconds(), 96.0 / 96000);
    EXPECT_FALSE(conv.isUsingFallback());

    ASSERT_TRUE(conv.setRates(5644800, 176400));
    EXPECT_NE(dynamic_cast<const CConverter2_8MHz_To_88_2kHz*>(conv.getConverter()), nullptr);

    ASSERT_TRUE(conv.setRates(2822400, 176400));
    EXPECT_NE(dynamic_cast<const CConverter2_8MHz_To_176_4kHz_FastRolloff*>(conv.getConverter()), nullptr);
    ASSERT_TRUE(conv.setRates(2822400, 192000));
    EXPECT_NE(dynamic_cast<const CConverter2_8MHz_To_192kHz_FastRolloff*>(conv.getConverter()), nullptr);
}

TEST(RealTimeFsConverter, HighQualityReplacesAndRemovesItsConverter)
{
    CRealTimeFsConverterPcmOutputHQ conv(2);
    ASSERT_TRUE(conv.setRates(44100, 48000));
    EXPECT_NE(dynamic_cast<const CConverter44_1kHz_To_48kHz*>(conv.getConverter()), nullptr);
    const double first = conv.getLatencySeconds();
    EXPECT_GT(first, 0.0);

    ASSERT_TRUE(conv.setRates(48000, 96000));
    EXPECT_NE(dynamic_cast<const CConverter44_1kHz_To_88_2kHz*>(conv.getConverter()), nullptr);
    EXPECT_EQ(dynamic_cast<const CConverter44_1kHz_To_48kHz*>(conv.getConverter()), nullptr);

    ASSERT_TRUE(conv.setRates(44100, 48000));
    ASSERT_TRUE(conv.setRates(48000, 48000));
    EXPECT_EQ(conv.getConverter(), nullptr);
    EXPECT_FALSE(conv.isUsingFallback());
    EXPECT_EQ(conv.getLatencySeconds(), 0.0);
    float a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {};
    float* in[2] = {a, a};
    float* out[2] = {b, b};
    EXPECT_EQ(conv.process(in, out, 8), 8);
    EXPECT_EQ(b[7], 8.0f);
}

// A pair outside the table used to leave no stage while reporting a conversion; it now runs on the light path
// when no front stage brings its source into the table: 44056 Hz shares no ratio of at most 511 phases with the
// output rate (6000 / 5507 to 48 kHz) and no integer factor with a rate of the table.
TEST(RealTimeFsConverter, HighQualityFallsBackToTheLightPathOutsideItsTable)
{
    CRealTimeFsConverterPcmOutputHQ conv(2);
    ASSERT_TRUE(conv.setRates(44056, 48000));
    EXPECT_TRUE(conv.isConverting());
    EXPECT_EQ(conv.getConverter(), nullptr);
    EXPECT_TRUE(conv.isUsingFallback());
    EXPECT_DOUBLE_EQ(conv.getLatencySeconds(), 12.0 / 44056);

    std::vector<float> a(4406, 0.25f), b(4406, 0.25f), oa(6000), ob(6000);
    float* in[2] = {a.data(), b.data()};
    float* out[2] = {oa.data(), ob.data()};
    const int64_t got = conv.process(in, out, 4406);
    EXPECT_NEAR(static_cast<double>(got), 4800.0, 2.0);
    EXPECT_NEAR(oa[got - 1], 0.25f, 1e-3); // DC passes once the filter has filled

    // Into the table again: the fixed-ratio class takes over; an output rate outside it (640 / 441 from 44.1 kHz)
    // falls back again.
    ASSERT_TRUE(conv.setRates(44100, 48000));
    EXPECT_FALSE(conv.isUsingFallback());
    EXPECT_NE(conv.getConverter(), nullptr);
    ASSERT_TRUE(conv.setRates(44100, 64000));
    EXPECT_TRUE(conv.isUsingFallback());
    EXPECT_EQ(conv.getConverter(), nullptr);
    EXPECT_DOUBLE_EQ(conv.getLatencySeconds(), 12.0 / 44100);
    conv.reset();
    ASSERT_TRUE(conv.setRates(44100, 44100));
    EXPECT_FALSE(conv.isUsingFallback());
    EXPECT_EQ(conv.getLatencySeconds(), 0.0);
}
