// Every fixed-ratio converter measured with analytic signals: passband gain against the product of its
// stages' designed responses and against flatness, images and aliases against the rejection the designs
// promise, and latency by the position of an impulse's peak. The figures are printed with each test.
#include "tests/engine/dsp/converters/ConverterCases.h"

#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/stages/CFscBase.h"
#include "tests/support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <numeric>
#include <ostream>
#include <random>

using namespace convertertest;
using namespace testsupport;

namespace
{

struct Param {
    ConverterCase c;
    int32_t row;
};

void PrintTo(const Param& p, std::ostream* os)
{
    *os << p.c.name << " row " << p.row;
}

std::string paramName(const testing::TestParamInfo<Param>& info)
{
    return std::string(info.param.c.name) + (info.param.row == 1 ? "_Row1" : "");
}

std::vector<Param> params(bool withRow1)
{
    std::vector<Param> p;
    for (const ConverterCase& c : allConverters())
        p.push_back({c, 0});
    if (withRow1)
        for (const ConverterCase& c : allConverters())
            p.push_back({c, 1});
    return p;
}

// Converts mono input in blocks of `block` frames.
std::vector<float> convert(CConverterPcmOutputDspBase& conv, const std::vector<float>& x, size_t block = 8192)
{
    const int64_t up = conv.getUpFactor(), down = conv.getDownFactor();
    std::vector<float> y(size_t((int64_t(x.size()) * up + down - 1) / down) + 16);
    size_t done = 0, produced = 0;
    while (done < x.size()) {
        const size_t n = std::min(block, x.size() - done);
        float* in[] = {const_cast<float*>(x.data()) + done};
        float* out[] = {y.data() + produced};
        produced += size_t(conv.process(in, out, int64_t(n)));
        done += n;
    }
    y.resize(produced);
    return y;
}

// |H(f)| of a stage divided by its up factor: the gain of a component that passes it at frequency f.
double stageGain(const CFirLpfBase* s, double f, double stageInputRate)
{
    std::vector<double> h;
    double rate = stageInputRate;
    double scale = 1.0;
    if (auto* d = dynamic_cast<const CDecimationFilter*>(s)) {
        h.assign(d->getTable(), d->getTable() + d->getTaps());
    } else if (auto* p = dynamic_cast<const CFscBase*>(s)) {
        const int64_t l = p->getUpFactor(), len = p->getPhaseLength();
        h.assign(size_t(l * len), 0.0);
        for (int64_t ph = 0; ph < l; ++ph)
            for (int64_t j = 0; j < len; ++j)
                h[size_t(ph + j * l)] = p->getPhaseTable(ph)[j];
        rate *= double(l);
        scale = 1.0 / double(l);
    }
    const double w = 2.0 * std::numbers::pi * f / rate;
    const std::complex<double> step = std::polar(1.0, -w);
    std::complex<double> sum, z;
    for (size_t k = 0; k < h.size(); ++k) {
        if (k % 1024 == 0)
            z = std::polar(1.0, -w * double(k)); // exact every 1024 taps, rotated in between
        sum += h[k] * z;
        z *= step;
    }
    return std::abs(sum) * scale;
}

double designGain(const CConverterPcmOutputDspBase& conv, double f, double inRate)
{
    double g = 1.0, rate = inRate;
    for (const CFirLpfBase* s : stagesOf(&conv)) {
        g *= stageGain(s, f, rate);
        rate = rate * double(s->getUpFactor()) / double(s->getDownFactor());
    }
    return g;
}

// Taps of a stage's design.
int64_t stageTaps(const CFirLpfBase* s)
{
    if (auto* d = dynamic_cast<const CDecimationFilter*>(s))
        return d->getTaps();
    return s->getCoeffs()->getTaps();
}

// The chain's delay in input samples from the designs themselves: every stage's (taps - 1) / 2 samples of its
// design rate, referred back to the converter's input rate.
double exactDelay(const CConverterPcmOutputDspBase& conv)
{
    double delay = 0.0, ratio = 1.0;
    for (const CFirLpfBase* s : stagesOf(&conv)) {
        delay += double(stageTaps(s) - 1) / 2.0 / double(s->getUpFactor()) * ratio;
        ratio *= double(s->getDownFactor()) / double(s->getUpFactor());
    }
    return delay;
}

// How far below the exact delay the reported latency may lie: each stage's delay is rounded down to whole
// samples of its input, and so is each term referred back (1 input sample for the first stage, the ratio of
// input to stage input for the later ones).
double latencyRounding(const CConverterPcmOutputDspBase& conv)
{
    double allowance = 1.0, ratio = 1.0;
    const std::vector<const CFirLpfBase*> stages = stagesOf(&conv);
    for (size_t i = 0; i < stages.size(); ++i) {
        if (i > 0)
            allowance += ratio + 1.0;
        ratio *= double(stages[i]->getDownFactor()) / double(stages[i]->getUpFactor());
    }
    return allowance;
}

// Output samples to skip before the converter's impulse response is fully inside the input.
size_t settleOutputs(const ConverterCase& c, int64_t latency)
{
    return size_t((2 * latency + 4 * c.down) * c.up / c.down) + 32;
}

// Analysis length for an output rate: about `binHz` per DFT bin, a power of two.
size_t analysisLength(int64_t outRate, double binHz)
{
    size_t n = 1024;
    while (double(outRate) / double(n) > binHz)
        n *= 2;
    return n;
}

// Runs `tones` through the converter from a reset and returns the settled analysis window of the output.
std::vector<float> settledResponse(CConverterPcmOutputDspBase* conv, const Param& p, const std::vector<Tone>& tones,
                                   size_t nOut)
{
    conv->reset();
    const size_t settle = settleOutputs(p.c, conv->getLatency());
    const size_t nIn = size_t((int64_t(settle + nOut) * p.c.down + p.c.up - 1) / p.c.up) + size_t(p.c.down) + 8;
    const std::vector<float> x = makeTones(nIn, double(p.c.inRate), tones);
    std::vector<float> y = convert(*conv, x);
    EXPECT_GE(y.size(), settle + nOut);
    y.erase(y.begin(), y.begin() + std::ptrdiff_t(settle));
    y.resize(nOut);
    return y;
}

double nominalGain(const ConverterCase& c)
{
    return c.dsdRate() ? 2.0 : 1.0; // the DSD-rate classes' last stage has +6.02 dB
}

class FixedRatioConverter : public testing::TestWithParam<Param>
{
};
class FixedRatioConverterResponse : public testing::TestWithParam<Param>
{
};

TEST_P(FixedRatioConverter, FactorsAndOneSecond)
{
    const Param& p = GetParam();
    std::unique_ptr<CConverterPcmOutputDspBase> conv(p.c.factory(1, p.row));
    EXPECT_EQ(conv->getUpFactor(), p.c.up);
    EXPECT_EQ(conv->getDownFactor(), p.c.down);
    EXPECT_EQ(p.c.inRate * p.c.up / p.c.down, p.c.outRate);
    EXPECT_EQ(p.c.inRate * p.c.up % p.c.down, 0);
    if (p.row == 1)
        return; // the longer designs have the same factors; their latency is checked by the impulse
    EXPECT_EQ(conv->getLatency(), p.c.latency);
    // One second of input in blocks of 65536 frames gives one second of output.
    std::vector<float> in(65536, 0.0f), out(size_t(65536 * p.c.up / p.c.down) + 2);
    float* i2[] = {in.data()};
    float* o2[] = {out.data()};
    int64_t produced = 0;
    for (int64_t done = 0; done < p.c.inRate;) {
        const int64_t n = std::min<int64_t>(65536, p.c.inRate - done);
        produced += conv->process(i2, o2, n);
        done += n;
    }
    EXPECT_EQ(produced, p.c.outRate);
}

TEST_P(FixedRatioConverter, ImpulsePeakSitsAtTheLatency)
{
    const Param& p = GetParam();
    std::unique_ptr<CConverterPcmOutputDspBase> conv(p.c.factory(1, p.row));
    const int64_t latency = conv->getLatency();
    // Put the impulse where input time i0 + latency falls exactly on an output sample.
    int64_t i0 = 16;
    while ((i0 + latency) % p.c.down != 0)
        ++i0;
    const int64_t expected = (i0 + latency) / p.c.down * p.c.up;
    std::vector<float> x(size_t(i0 + 2 * latency + 8 * p.c.down + 64), 0.0f);
    x[size_t(i0)] = 1.0f;
    const std::vector<float> y = convert(*conv, x, 4096);
    const ImpulsePeak peak = findImpulsePeak(y.data(), y.size());
    const double peakInput = peak.refined * double(p.c.down) / double(p.c.up) - double(i0);
    std::printf("[ latency ] %-32s row %d: reported %lld input samples, impulse peak at %.2f (output sample %zu, "
                "expected %lld)\n",
                p.c.name, p.row, (long long)latency, peakInput, peak.index, (long long)expected);
    // The reported latency is the rule's rounded-down value: the peak lies at most that rounding later, and an
    // output sample (down / up input samples) either side of it.
    const double spacing = double(p.c.down) / double(p.c.up);
    const double offset = (double(peak.index) - double(expected)) * spacing;
    EXPECT_GE(offset, -spacing) << "peak before the reported latency";
    EXPECT_LE(offset, latencyRounding(*conv) + spacing) << "peak later than the latency rounding allows";
    EXPECT_GT(peak.value, 0.0);
}

INSTANTIATE_TEST_SUITE_P(All, FixedRatioConverter, testing::ValuesIn(params(true)), paramName);

TEST_P(FixedRatioConverterResponse, PassbandMatchesDesignAndIsFlat)
{
    const Param& p = GetParam();
    std::vector<double> freqs = {50,    100,   200,   500,   1000,  2000,  3000,  5000,  7000,
                                 10000, 12000, 14000, 16000, 17000, 18000, 19000, 19500, 20000};
    // Beyond the audio band where both rates carry it: compared with the design only.
    for (double f : {25000.0, 30000.0, 35000.0, 40000.0})
        if (f < 0.4 * double(std::min(p.c.inRate, p.c.outRate)))
            freqs.push_back(f);
    std::vector<Tone> tones;
    for (size_t i = 0; i < freqs.size(); ++i)
        tones.push_back({freqs[i], 0.04, 0.37 * double(i)});
    const size_t nOut = analysisLength(p.c.outRate, 6.0);
    std::unique_ptr<CConverterPcmOutputDspBase> conv(p.c.factory(1, p.row));
    const std::vector<float> y = settledResponse(conv.get(), p, tones, nOut);
    const std::vector<double> amplitudes = toneAmplitudes(y.data(), y.size(), freqs, double(p.c.outRate));
    double worstDesign = 0.0, lo = 1e9, hi = -1e9, worstAudio = 0.0;
    for (size_t i = 0; i < freqs.size(); ++i) {
        const double f = freqs[i];
        const double measured = toDb(amplitudes[i] / 0.04);
        const double design = toDb(designGain(*conv, f, double(p.c.inRate)));
        worstDesign = std::max(worstDesign, std::fabs(measured - design));
        if (f <= 20000) {
            const double dev = measured - toDb(nominalGain(p.c));
            lo = std::min(lo, dev);
            hi = std::max(hi, dev);
            worstAudio = std::max(worstAudio, std::fabs(dev));
        }
    }
    std::printf("[ passband ] %-32s 50 Hz-20 kHz within %+.5f / %+.5f dB of nominal; measured vs design %.1e dB\n",
                p.c.name, lo, hi, worstDesign);
    EXPECT_LT(worstDesign, 2e-4);
    if (!p.c.dsdRate()) {
        EXPECT_LT(worstAudio, 0.001);
    }
}

// Output frequencies at which a tone at +-g (mod the output rate) can leave components: +-g + m G, G being the
// greatest common divisor of the two rates.
std::vector<double> family(double g, int64_t g0, int64_t outRate)
{
    std::vector<double> v;
    for (int64_t m = -(outRate / g0) - 1; m <= outRate / g0 + 1; ++m) {
        v.push_back(foldFrequency(g + double(m * g0), double(outRate)));
        v.push_back(foldFrequency(-g + double(m * g0), double(outRate)));
    }
    return v;
}

TEST_P(FixedRatioConverterResponse, ImagesAreRejected)
{
    const Param& p = GetParam();
    const int64_t g0 = std::gcd(p.c.inRate, p.c.outRate);
    const size_t nOut = analysisLength(p.c.outRate, 12.0);
    const double res = toneResolutionHz(nOut, double(p.c.outRate));
    double worst = -400.0, worstAt = 0.0, worstFrom = 0.0, worstAudio = -400.0;
    std::unique_ptr<CConverterPcmOutputDspBase> conv;
    size_t measured = 0;
    for (double f : {1000.0, 10000.0, 20000.0}) {
        std::vector<double> spots;
        for (double s : family(f, g0, p.c.outRate)) {
            if (std::fabs(s - f) < 3 * res || s < 2 * res || s > double(p.c.outRate) / 2 - 2 * res)
                continue;
            if (std::none_of(spots.begin(), spots.end(), [&](double o) { return std::fabs(o - s) < 1.0; }))
                spots.push_back(s);
        }
        if (spots.empty())
            continue;
        if (!conv)
            conv.reset(p.c.factory(1, p.row));
        const std::vector<float> y = settledResponse(conv.get(), p, {{f, 0.5}}, nOut);
        const std::vector<double> amplitudes = toneAmplitudes(y.data(), y.size(), spots, double(p.c.outRate));
        for (size_t i = 0; i < spots.size(); ++i) {
            const double s = spots[i];
            const double db = toDb(amplitudes[i] / (0.5 * nominalGain(p.c)));
            ++measured;
            if (s <= 20000.0)
                worstAudio = std::max(worstAudio, db);
            if (db > worst) {
                worst = db;
                worstAt = s;
                worstFrom = f;
            }
        }
    }
    if (measured == 0) {
        std::printf("[ images ] %-32s no image can reach the output band (rates share %lld Hz)\n", p.c.name,
                    (long long)g0);
        return;
    }
    std::printf("[ images ] %-32s %zu image frequencies: worst %.1f dB at %.0f Hz (tone %.0f Hz); worst in 0-20 kHz "
                "%.1f dB\n",
                p.c.name, measured, worst, worstAt, worstFrom, worstAudio);
    // Images landing in the audio band must be 120 dB down; the Kaiser designs reach their nominal 120 dB only
    // approximately, so images above the band may sit a fraction of a decibel higher.
    EXPECT_LT(worstAudio, -120.0);
    EXPECT_LT(worst, -119.0);
}

TEST_P(FixedRatioConverterResponse, AliasesIntoTheAudioBandAreRejected)
{
    const Param& p = GetParam();
    const double fout = double(p.c.outRate), fin = double(p.c.inRate);
    const int64_t g0 = std::gcd(p.c.inRate, p.c.outRate);
    const size_t nOut = analysisLength(p.c.outRate, 12.0);
    const double res = toneResolutionHz(nOut, fout);
    // Input bands k fout +- g (g <= 20 kHz) alias onto g. Test the first ten k and those around every multiple
    // of the first stage's output rate, where that stage folds.
    std::unique_ptr<CConverterPcmOutputDspBase> conv(p.c.factory(1, p.row));
    const CFirLpfBase* first = stagesOf(conv.get()).front();
    const double r1 = fin * double(first->getUpFactor()) / double(first->getDownFactor());
    std::vector<int64_t> ks;
    for (int64_t k = 1; k <= 10; ++k)
        ks.push_back(k);
    for (int64_t j = 1; double(j) * r1 <= fin / 2 + r1; ++j)
        for (int64_t d = -1; d <= 1; ++d)
            ks.push_back(int64_t(std::llround(double(j) * r1 / fout)) + d);
    std::sort(ks.begin(), ks.end());
    ks.erase(std::unique(ks.begin(), ks.end()), ks.end());

    std::vector<Tone> tones;
    std::vector<double> at, taken; // alias frequencies; every frequency a chosen tone reaches
    double g = 20000.0;
    for (int64_t k : ks) {
        for (double sign : {-1.0, 1.0}) {
            for (; g >= 100.0; g -= res / 4) {
                const double f = double(k) * fout + sign * g;
                if (f <= fout / 2 + 100 || f >= fin / 2 - 100)
                    break;
                const std::vector<double> fam = family(g, g0, p.c.outRate);
                const bool clear =
                    std::all_of(taken.begin(), taken.end(), [&](double t) { return std::fabs(t - g) > 3 * res; }) &&
                    std::all_of(fam.begin(), fam.end(), [&](double s) {
                        return std::all_of(at.begin(), at.end(), [&](double a) { return std::fabs(a - s) > 3 * res; });
                    });
                if (clear) {
                    tones.push_back({f, 0.02, 0.1 * double(tones.size())});
                    at.push_back(g);
                    taken.insert(taken.end(), fam.begin(), fam.end());
                    g -= res / 4;
                    break;
                }
            }
        }
    }
    if (tones.empty()) {
        std::printf("[ aliases ] %-32s no input frequency aliases into 0-20 kHz\n", p.c.name);
        return;
    }
    const std::vector<float> y = settledResponse(conv.get(), p, tones, nOut);
    const std::vector<double> amplitudes = toneAmplitudes(y.data(), y.size(), at, fout);
    double worst = -400.0, worstAt = 0.0, worstFrom = 0.0;
    for (size_t i = 0; i < tones.size(); ++i) {
        const double db = toDb(amplitudes[i] / (0.02 * nominalGain(p.c)));
        if (db > worst) {
            worst = db;
            worstAt = at[i];
            worstFrom = tones[i].frequency;
        }
    }
    std::printf("[ aliases ] %-32s %zu tones into %.0f-20000 Hz: worst %.1f dB at %.0f Hz (from %.0f Hz)\n", p.c.name,
                tones.size(), at.empty() ? 0.0 : *std::min_element(at.begin(), at.end()), worst, worstAt, worstFrom);
    EXPECT_LT(worst, -119.0);
}

TEST_P(FixedRatioConverterResponse, GroupDelayMatchesTheDesign)
{
    // The phase of a 1 kHz tone gives the delay to a small fraction of an input sample.
    const Param& p = GetParam();
    std::unique_ptr<CConverterPcmOutputDspBase> conv(p.c.factory(1, p.row));
    const double f = 1000.0, fin = double(p.c.inRate);
    const size_t nOut = analysisLength(p.c.outRate, 12.0);
    const std::vector<float> y = settledResponse(conv.get(), p, {{f, 0.5}}, nOut);
    const double settleTime = double(settleOutputs(p.c, conv->getLatency())) * p.c.down / p.c.up;
    const double phase = std::arg(tonePhasor(y.data(), y.size(), f, double(p.c.outRate)));
    const double period = fin / f;
    double delay = settleTime - phase / (2.0 * std::numbers::pi * f / fin);
    delay -= std::round((delay - double(conv->getLatency())) / period) * period;
    const double exact = exactDelay(*conv);
    std::printf("[ delay ] %-32s measured %.4f, design %.4f, reported %lld input samples\n", p.c.name, delay, exact,
                (long long)conv->getLatency());
    EXPECT_NEAR(delay, exact, 0.01);
    EXPECT_GE(exact - double(conv->getLatency()), 0.0);
    EXPECT_LT(exact - double(conv->getLatency()), latencyRounding(*conv));
}

INSTANTIATE_TEST_SUITE_P(All, FixedRatioConverterResponse, testing::ValuesIn(params(false)), paramName);

} // namespace
