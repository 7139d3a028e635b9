/*
 * Turns a window of one-bit samples into one low-pass filter output. The constructor sizes the
 * ring and fills it with the silence pattern; computeValue unrolls the bytes ending at a position
 * into a linear window, and computeWindowValue expands them to +1/-1 and filters them. The
 * coefficients are computed on first use and shared by all instances.
 */
#include "engine/dsp/meters/CDsdToPeakValueBase.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 64; ++k) {
        // Each term is the previous one times (x/2)^2 / k^2, so no factorial is formed; the loop
        // ends once terms no longer affect the sum.
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// First half of a 384-tap Kaiser-windowed sinc: cut-off 30 kHz at 2822400 Hz, 48 dB stop band, gain 2.
std::array<float, CDsdToPeakValueBase::kTaps / 2> makeTable()
{
    std::array<float, CDsdToPeakValueBase::kTaps / 2> table{};
    const double beta = 0.5842 * std::pow(48.0 - 21.0, 0.4) + 0.07886 * (48.0 - 21.0);
    const double w = 2.0 * 30000.0 / 2822400.0;
    const double i0Beta = besselI0(beta);
    const double last = CDsdToPeakValueBase::kTaps - 1;
    for (int n = 0; n < CDsdToPeakValueBase::kTaps / 2; ++n) {
        // The centre is 191.5, between two taps, so x is never zero and the sinc needs no special
        // case.
        const double x = w * (n - last / 2.0);
        const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double r = 2.0 * n / last - 1.0;
        const double window = besselI0(beta * std::sqrt(1.0 - r * r)) / i0Beta;
        table[n] = static_cast<float>(2.0 * w * sinc * window);
    }
    return table;
}

// The mask indexing needs a power of two: 100 gives 128, and the minimum of 64 holds a whole
// window.
uint64_t roundUpToPowerOfTwo(uint64_t n)
{
    uint64_t size = 64;
    while (size < n && size < (uint64_t{1} << 40))
        size <<= 1;
    return size;
}
} // namespace

const float* CDsdToPeakValueBase::coefficientTable()
{
    static const std::array<float, kTaps / 2> table = makeTable();
    return table.data();
}

CDsdToPeakValueBase::CDsdToPeakValueBase(uint64_t ringBytes)
    : params(std::make_unique<Params>()), ringSize(roundUpToPowerOfTwo(ringBytes))
{
    params->table = coefficientTable();
    params->ring = std::make_unique<uint8_t[]>(ringSize);
    params->mask = ringSize - 1;
    params->windowBytes = kWindowBytes;
    CDsdToPeakValueBase::clearRing();
}

CDsdToPeakValueBase::~CDsdToPeakValueBase() = default;

void CDsdToPeakValueBase::clearRing()
{
    std::memset(params->ring.get(), 0x96, ringSize);
}

float CDsdToPeakValueBase::computeValue(uint64_t p) const
{
    uint8_t window[kWindowBytes];
    const uint8_t* ring = params->ring.get();
    const uint64_t mask = params->mask;
    // For p below 47 the unsigned subtraction wraps, and the mask still lands on the ring's end:
    // with 64 bytes, p = 0 starts at byte 17.
    for (int i = 0; i < kWindowBytes; ++i)
        window[i] = ring[(p - (kWindowBytes - 1) + static_cast<uint64_t>(i)) & mask];
    return computeWindowValue(window);
}

float CDsdToPeakValueBase::computeWindowValue(const uint8_t* window)
{
    // The 384 bits of the window as +1/-1, earliest (most significant) first.
    float bits[kTaps];
    for (int i = 0; i < kWindowBytes; ++i) {
        const uint8_t b = window[i];
        for (int j = 0; j < 8; ++j)
            bits[8 * i + j] = (b >> (7 - j)) & 1 ? 1.0f : -1.0f;
    }
    // Symmetric filter: each stored coefficient serves bit k and bit 383 - k.
    const float* t = coefficientTable();
    float value = 0.0f;
    for (int k = 0; k < kTaps / 2; ++k)
        value = std::fma(t[k], bits[k] + bits[kTaps - 1 - k], value);
    return value;
}
