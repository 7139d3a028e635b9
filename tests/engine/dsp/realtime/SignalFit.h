#pragma once
// Measurement helpers for converter tests: least-squares fit of a sine of known frequency, residual level, and
// windowed level of a sweep against its analytic reference.
#include <cmath>
#include <cstddef>
#include <vector>

namespace signalfit
{

constexpr double kPi = 3.14159265358979323846;

struct SineFit {
    double amplitude = 0.0;
    double phase = 0.0;       // y ~ amplitude x sin(2 pi f n / rate + phase)
    double residualRms = 0.0; // what the sine does not explain
};

/// Fits a sin + b cos at `frequency` to y[first, last).
inline SineFit fitSine(const std::vector<float>& y, size_t first, size_t last, double frequency, double rate)
{
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    const double w = 2.0 * kPi * frequency / rate;
    for (size_t n = first; n < last; ++n) {
        const double s = std::sin(w * n), c = std::cos(w * n);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y[n] * s;
        yc += y[n] * c;
    }
    const double det = ss * cc - sc * sc;
    SineFit fit;
    if (det <= 0.0 || last <= first)
        return fit;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    fit.amplitude = std::hypot(a, b);
    fit.phase = std::atan2(b, a);
    double err = 0;
    for (size_t n = first; n < last; ++n) {
        const double e = y[n] - (a * std::sin(w * n) + b * std::cos(w * n));
        err += e * e;
    }
    fit.residualRms = std::sqrt(err / static_cast<double>(last - first));
    return fit;
}

/// Delay in seconds that a phase lag of a sine at `frequency` stands for, within [0, period).
inline double phaseToDelay(double phase, double frequency)
{
    double d = -phase / (2.0 * kPi * frequency);
    const double period = 1.0 / frequency;
    d = std::fmod(d, period);
    if (d < 0)
        d += period;
    return d;
}

/// Difference of two delays modulo the period, within (-period / 2, period / 2].
inline double delayDifference(double a, double b, double frequency)
{
    const double period = 1.0 / frequency;
    double d = std::fmod(a - b, period);
    if (d > period / 2)
        d -= period;
    if (d <= -period / 2)
        d += period;
    return d;
}

inline double rms(const std::vector<float>& y, size_t first, size_t last)
{
    double acc = 0;
    for (size_t n = first; n < last; ++n)
        acc += static_cast<double>(y[n]) * y[n];
    return last > first ? std::sqrt(acc / static_cast<double>(last - first)) : 0.0;
}

inline double toDb(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-12));
}

/// Linear sweep from f0 to f1 over `seconds`: instantaneous phase at time t.
inline double sweepPhase(double t, double f0, double f1, double seconds)
{
    const double k = (f1 - f0) / seconds;
    return 2.0 * kPi * (f0 * t + 0.5 * k * t * t);
}

} // namespace signalfit
