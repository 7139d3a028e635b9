#include "tests/support/SignalAnalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace testsupport
{

namespace
{
constexpr double kWindowBeta = 24.0;
constexpr size_t kResync = 1024; // recompute the rotating phasor exactly this often

// The measuring window of the last length asked for, with the sum of its values.
const std::vector<double>& kaiserWindow(size_t n, double& sum)
{
    thread_local std::vector<double> window;
    thread_local double windowSum = 0.0;
    if (window.size() != n) {
        window.assign(n, 0.0);
        windowSum = 0.0;
        const double i0b = std::cyl_bessel_i(0.0, kWindowBeta);
        for (size_t i = 0; i < n; ++i) {
            const double r = 2.0 * double(i) / double(n - 1) - 1.0;
            window[i] = std::cyl_bessel_i(0.0, kWindowBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0b;
            windowSum += window[i];
        }
    }
    sum = windowSum;
    return window;
}
} // namespace

void addTones(float* out, size_t frames, double rate, const std::vector<Tone>& tones, size_t start)
{
    // Each tone is a phasor rotated sample by sample and set exactly every kResync samples; four tones are
    // advanced side by side so that their multiplications overlap.
    std::vector<double> acc(frames, 0.0);
    for (size_t t0 = 0; t0 < tones.size(); t0 += 4) {
        const size_t count = std::min<size_t>(4, tones.size() - t0);
        double w[4] = {}, amp[4] = {}, ph0[4] = {}, sr[4] = {1, 1, 1, 1}, si[4] = {};
        for (size_t t = 0; t < count; ++t) {
            w[t] = 2.0 * std::numbers::pi * tones[t0 + t].frequency / rate;
            amp[t] = tones[t0 + t].amplitude;
            ph0[t] = tones[t0 + t].phase;
            sr[t] = std::cos(w[t]);
            si[t] = std::sin(w[t]);
        }
        for (size_t i0 = 0; i0 < frames; i0 += kResync) {
            double zr[4], zi[4];
            for (size_t t = 0; t < 4; ++t) {
                const double ph = std::fmod(w[t] * double(start + i0), 2.0 * std::numbers::pi) + ph0[t];
                zr[t] = std::cos(ph);
                zi[t] = std::sin(ph);
            }
            const size_t end = std::min(frames, i0 + kResync);
            for (size_t i = i0; i < end; ++i) {
                double sum = 0.0;
                for (size_t t = 0; t < 4; ++t) {
                    sum += amp[t] * zi[t];
                    const double r = zr[t] * sr[t] - zi[t] * si[t];
                    zi[t] = zr[t] * si[t] + zi[t] * sr[t];
                    zr[t] = r;
                }
                acc[i] += sum;
            }
        }
    }
    for (size_t i = 0; i < frames; ++i)
        out[i] += float(acc[i]);
}

std::vector<float> makeTones(size_t frames, double rate, const std::vector<Tone>& tones)
{
    std::vector<float> v(frames, 0.0f);
    addTones(v.data(), frames, rate, tones);
    return v;
}

std::vector<float> makeLogSweep(size_t frames, double rate, double f0, double f1, double amplitude)
{
    std::vector<float> v(frames);
    const double t1 = double(frames) / rate;
    const double k = std::log(f1 / f0);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double ph = 2.0 * std::numbers::pi * f0 * t1 / k * (std::exp(t / t1 * k) - 1.0);
        v[i] = float(amplitude * std::sin(ph));
    }
    return v;
}

std::vector<double> toneAmplitudes(const float* x, size_t n, const std::vector<double>& frequencies, double rate)
{
    std::vector<double> result(frequencies.size(), 0.0);
    if (n < 2)
        return result;
    double wsum = 0.0;
    const std::vector<double>& win = kaiserWindow(n, wsum);
    std::vector<double> xw(n);
    for (size_t i = 0; i < n; ++i)
        xw[i] = double(x[i]) * win[i];
    // Goertzel recurrences, four frequencies side by side.
    for (size_t f0 = 0; f0 < frequencies.size(); f0 += 4) {
        const size_t count = std::min<size_t>(4, frequencies.size() - f0);
        double w[4] = {}, c[4] = {}, s1[4] = {}, s2[4] = {};
        for (size_t k = 0; k < count; ++k) {
            w[k] = 2.0 * std::numbers::pi * frequencies[f0 + k] / rate;
            c[k] = 2.0 * std::cos(w[k]);
        }
        for (size_t i = 0; i < n; ++i) {
            for (size_t k = 0; k < 4; ++k) {
                const double s0 = xw[i] + c[k] * s1[k] - s2[k];
                s2[k] = s1[k];
                s1[k] = s0;
            }
        }
        for (size_t k = 0; k < count; ++k) {
            const std::complex<double> y = s1[k] - std::polar(1.0, -w[k]) * s2[k];
            result[f0 + k] = 2.0 * std::abs(y) / wsum;
        }
    }
    return result;
}

double toneAmplitude(const float* x, size_t n, double frequency, double rate)
{
    return toneAmplitudes(x, n, {frequency}, rate)[0];
}

std::complex<double> tonePhasor(const float* x, size_t n, double frequency, double rate)
{
    if (n < 2)
        return {};
    double wsum = 0.0;
    const std::vector<double>& win = kaiserWindow(n, wsum);
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    std::complex<double> sum;
    for (size_t i = 0; i < n; ++i)
        sum += double(x[i]) * win[i] * std::polar(1.0, -w * double(i));
    // A sine of amplitude A and phase p (at sample 0) gives (A / 2) e^{j (p - pi / 2)} times the window sum.
    return 2.0 * sum / wsum * std::complex<double>(0.0, 1.0);
}

double toneResolutionHz(size_t n, double rate)
{
    return std::sqrt(1.0 + (kWindowBeta / std::numbers::pi) * (kWindowBeta / std::numbers::pi)) * rate / double(n);
}

void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / double(len);
        for (size_t i = 0; i < n; i += len) {
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, angle * double(k));
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

double thdPlusNoiseDb(const float* x, size_t n, double frequency, double rate, double lowHz, double highHz)
{
    size_t m = 1;
    while (m * 2 <= n)
        m *= 2;
    if (m < 16)
        return 0.0;
    double wsum = 0.0;
    const std::vector<double>& win = kaiserWindow(m, wsum);
    std::vector<std::complex<double>> spectrum(m);
    for (size_t i = 0; i < m; ++i)
        spectrum[i] = double(x[i]) * win[i];
    fft(spectrum);
    const double lobe = toneResolutionHz(m, rate);
    double tone = 0.0, rest = 0.0;
    for (size_t k = 0; k <= m / 2; ++k) {
        const double f = double(k) * rate / double(m);
        const double p = std::norm(spectrum[k]);
        if (std::fabs(f - frequency) <= lobe)
            tone += p;
        else if (f >= lowHz && f <= highHz)
            rest += p;
    }
    return tone > 0.0 ? 10.0 * std::log10(std::max(rest, 1e-300) / tone) : 0.0;
}

double toDb(double amplitude)
{
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -400.0;
}

ImpulsePeak findImpulsePeak(const float* x, size_t n)
{
    ImpulsePeak p;
    double best = -1.0;
    for (size_t i = 0; i < n; ++i) {
        if (std::fabs(double(x[i])) > best) {
            best = std::fabs(double(x[i]));
            p.index = i;
        }
    }
    if (n == 0)
        return p;
    p.value = x[p.index];
    p.refined = double(p.index);
    if (p.index > 0 && p.index + 1 < n) {
        const double a = x[p.index - 1], b = x[p.index], c = x[p.index + 1];
        const double den = a - 2.0 * b + c;
        if (den != 0.0)
            p.refined += 0.5 * (a - c) / den;
    }
    return p;
}

double foldFrequency(double frequency, double rate)
{
    double f = std::fmod(std::fabs(frequency), rate);
    return f > rate / 2.0 ? rate - f : f;
}

} // namespace testsupport
