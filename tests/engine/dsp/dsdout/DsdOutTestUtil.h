#pragma once
// Shared helpers of the DSD output tests: a scalar model of the modulator loop, a test-only decoder
// (long windowed-sinc low-pass in double, then decimation) and a spectrum for in-band SNR.
#include "engine/dsp/dsdout/CDeltaSigmaModulatorQuad.h"
#include "tests/support/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

class CDeltaSigmaModulatorQuadTestAccess
{
public:
    static CDeltaSigmaModulatorQuad::State& state(CDeltaSigmaModulatorQuad& q) { return *q.state; }
};

namespace dsdtest
{

/// One lane of the modulator written plainly, sample by sample, in the loop's evaluation order.
struct ScalarModulator {
    float s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, y = 0;
    float peak3 = 0, peak2 = 0, peak1 = 0;
    static float clampTo(float v, float lo, float hi)
    {
        const float m = v > lo ? v : lo; // a NaN goes to the low limit
        return m < hi ? m : hi;
    }
    int step(float x)
    {
        const float a = clampTo(s5 - y, -4.0f, 4.0f);
        const float b4 = clampTo(s4, -4.0f, 4.0f), b3 = clampTo(s3, -4.0f, 4.0f);
        const float b2 = clampTo(s2, -8.0f, 8.0f), b1 = clampTo(s1, -16.0f, 16.0f);
        peak3 = std::max({peak3, std::fabs(a), std::fabs(b4), std::fabs(b3)});
        peak2 = std::max(peak2, std::fabs(b2));
        peak1 = std::max(peak1, std::fabs(b1));
        const float s5new = a + 0.5f * b4;
        const int bit = s5new >= 0.0f ? 1 : 0;
        y = bit ? 1.0f : -1.0f;
        s4 = b4 + ((0.25f * b3 - 0.00390625f * s5) - y);
        s3 = b3 + (0.125f * b2 - y);
        s2 = b2 + ((0.0625f * b1 - 0.00390625f * b3) - y);
        s1 = b1 + (x - y);
        s5 = s5new;
        return bit;
    }
};

inline int bitAt(const std::vector<uint8_t>& bytes, size_t i)
{
    return (bytes[i / 8] >> (7 - i % 8)) & 1;
}

/// Kaiser-windowed sinc low-pass (double), unity gain at DC.
inline std::vector<double> designLowPass(int taps, double cutoffHz, double rate, double beta)
{
    auto i0 = [](double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k) {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    std::vector<double> h(taps);
    const double mid = (taps - 1) / 2.0;
    const double w = 2.0 * cutoffHz / rate;
    double total = 0.0;
    for (int n = 0; n < taps; ++n) {
        const double t = n - mid;
        const double sinc = t == 0.0 ? 1.0 : std::sin(M_PI * w * t) / (M_PI * w * t);
        const double r = 2.0 * n / (taps - 1) - 1.0;
        h[n] = w * sinc * i0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0(beta);
        total += h[n];
    }
    for (double& v : h)
        v /= total;
    return h;
}

/// Decodes DSD bits (+/-1) with the low-pass and keeps every `factor`-th output, starting at `firstBit`.
inline std::vector<double> decode(const std::vector<uint8_t>& bytes, const std::vector<double>& h, size_t firstBit,
                                  size_t outputs, int factor)
{
    std::vector<double> out(outputs);
    for (size_t k = 0; k < outputs; ++k) {
        const size_t start = firstBit + k * factor;
        double acc = 0.0;
        for (size_t n = 0; n < h.size(); ++n)
            acc += h[n] * (bitAt(bytes, start + n) ? 1.0 : -1.0);
        out[k] = acc;
    }
    return out;
}

struct ToneMeasurement {
    double snrDb;     // tone against everything else from 20 Hz to 20 kHz
    double toneLevel; // amplitude of the tone
    double noiseDbFs; // in-band noise and distortion re a full-modulation sine (amplitude 1.0)
};

/// Hann-windowed spectrum of a signal whose tone sits exactly on bin `toneBin`.
inline ToneMeasurement measureTone(const std::vector<double>& x, double rate, size_t toneBin)
{
    const size_t n = x.size();
    std::vector<std::complex<double>> a(n);
    double windowPower = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
        a[i] = x[i] * w;
        windowPower += w * w;
    }
    testsupport::fft(a);
    double tone = 0.0, noise = 0.0;
    for (size_t k = 1; k < n / 2; ++k) {
        const double f = static_cast<double>(k) * rate / static_cast<double>(n);
        const double p = std::norm(a[k]);
        if (k + 3 >= toneBin && k <= toneBin + 3)
            tone += p;
        else if (f >= 20.0 && f <= 20000.0)
            noise += p;
    }
    ToneMeasurement m;
    m.snrDb = 10.0 * std::log10(tone / noise);
    m.toneLevel = std::sqrt(2.0 * 2.0 * tone / (static_cast<double>(n) * windowPower));
    m.noiseDbFs = 10.0 * std::log10(4.0 * noise / (static_cast<double>(n) * windowPower));
    return m;
}

} // namespace dsdtest
