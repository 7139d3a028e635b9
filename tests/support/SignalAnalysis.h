#pragma once
// Analytic test signals and their measurement: tones, multitones, sweeps, single-frequency DFT levels with a
// very low side-lobe window, and impulse-peak finding. Everything is computed in double precision.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace testsupport
{

struct Tone {
    double frequency;   // Hz
    double amplitude;   // linear
    double phase = 0.0; // radians at sample 0
};

/// Adds the tones to `out[0 .. frames)` at the given sample rate, starting at sample index `start`.
void addTones(float* out, size_t frames, double rate, const std::vector<Tone>& tones, size_t start = 0);
/// A plane of `frames` samples holding the sum of the tones.
std::vector<float> makeTones(size_t frames, double rate, const std::vector<Tone>& tones);
/// Exponential sine sweep from f0 to f1 over `frames` samples.
std::vector<float> makeLogSweep(size_t frames, double rate, double f0, double f1, double amplitude);

/// Amplitude (linear, peak) of the component at `frequency` in x[0 .. n), measured by a Kaiser-windowed
/// (beta 24, side lobes near -220 dB) single-bin DFT evaluated exactly at that frequency. The window's
/// main lobe spans about +-8 bins (rate / n), so components closer than that interfere.
double toneAmplitude(const float* x, size_t n, double frequency, double rate);
/// toneAmplitude at several frequencies (one pass over the windowed signal per four frequencies).
std::vector<double> toneAmplitudes(const float* x, size_t n, const std::vector<double>& frequencies, double rate);
/// Complex amplitude of the component at `frequency`: magnitude as toneAmplitude, argument the phase of the sine
/// at sample 0 (x[i] = A sin(w i + phase)).
std::complex<double> tonePhasor(const float* x, size_t n, double frequency, double rate);
/// Half-width of the measuring window's main lobe in Hz for n samples at `rate`.
double toneResolutionHz(size_t n, double rate);

/// In-place radix-2 FFT (forward, unscaled) of a power-of-two length.
void fft(std::vector<std::complex<double>>& a);

/// THD+N of a tone at `frequency` in x: the power between lowHz and highHz that is not the tone's (its harmonics,
/// images, spurs and noise) relative to the tone's power, in dB. Measured on the first power-of-two samples of x
/// (the largest that fit n) with the window of toneAmplitude; the tone's share is its window's main lobe, which
/// also takes in a tone whose frequency is off by less than the lobe's half-width.
double thdPlusNoiseDb(const float* x, size_t n, double frequency, double rate, double lowHz, double highHz);

/// 20 log10(a), with a floor of -400 dB for 0.
double toDb(double amplitude);

struct ImpulsePeak {
    size_t index = 0;     // sample of the largest magnitude
    double value = 0.0;   // its signed value
    double refined = 0.0; // index refined by a parabola through the three samples around it
};
/// Largest-magnitude sample of x[0 .. n).
ImpulsePeak findImpulsePeak(const float* x, size_t n);

/// Frequency folded into [0, rate / 2].
double foldFrequency(double frequency, double rate);

/// The steepest step between neighbouring samples of x in [from, to): the largest |x[i] - x[i - 1]| for i in that
/// range (from 1 on, and within x).
template <class Sample> Sample steepestStep(const std::vector<Sample>& x, size_t from, size_t to)
{
    Sample worst = 0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i)
        worst = std::max(worst, std::abs(x[i] - x[i - 1]));
    return worst;
}

} // namespace testsupport
