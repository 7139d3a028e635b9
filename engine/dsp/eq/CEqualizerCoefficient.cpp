#include "engine/dsp/eq/CEqualizerCoefficient.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// 0.95 x pi/2: keeps tan() of the peaking bandwidth finite.
constexpr double kPeakingBound = 1.4922565104551517;
// Bands above this fraction of the rate are designed at it, so no design crosses the Nyquist frequency.
constexpr double kMaxOmega = 0.9 * std::numbers::pi;
} // namespace

CEqualizerCoefficient::CEqualizerCoefficient()
{
    updateOmega();
    recompute();
}

void CEqualizerCoefficient::getCoefficients(EqBiquadCoefficients& out) const
{
    out.b0 = b0;
    out.b1 = b1;
    out.b2 = b2;
    out.a1 = a1;
    out.a2 = a2;
}

void CEqualizerCoefficient::updateOmega()
{
    omega = std::min(frequency * 2.0 * std::numbers::pi / designRate, kMaxOmega);
}

void CEqualizerCoefficient::setFlat()
{
    b0 = 1.0;
    b1 = b2 = a1 = a2 = 0.0;
    flat = true;
}

void CEqualizerCoefficient::recompute()
{
    const double g = linearGain;
    const double w = omega;
    const double fs = designRate;
    switch (type) {
    case 1: { // first-order shelf
        if (gain == 0.0) {
            setFlat();
            return;
        }
        const bool low = shelfSide == 0;
        const double theta = low ? w : std::numbers::pi - w;
        const double t = std::tan(theta / 2.0);
        double d;
        if (g >= 1.0) {
            d = 1.0 + t;
            b0 = (1.0 + t * g) / d;
            b1 = (1.0 - t * g) / d;
            a1 = (1.0 - t) / d;
        } else {
            d = 1.0 + t / g;
            b0 = (1.0 + t) / d;
            b1 = (1.0 - t) / d;
            a1 = (1.0 - t / g) / d;
        }
        if (low)
            b1 = -b1;
        else
            a1 = -a1;
        b2 = a2 = 0.0;
        flat = false;
        return;
    }
    case 2:   // Butterworth high-pass
    case 3: { // Butterworth low-pass
        if (gain >= 0.0) {
            setFlat();
            return;
        }
        const double alpha = std::sin(w) * 0.7071067811865475;
        const double d = 1.0 + alpha;
        const double c = std::cos(w);
        if (type == 2) {
            b0 = b2 = (1.0 + c) / (2.0 * d);
            b1 = -(1.0 + c) / d;
        } else {
            b0 = b2 = (1.0 - c) / (2.0 * d);
            b1 = (1.0 - c) / d;
        }
        a1 = 2.0 * c / d;
        a2 = -(1.0 - alpha) / d;
        flat = false;
        return;
    }
    case 4: { // RIAA playback, unity at 0 Hz
        const double p1 = 314.4654088050315 / fs;
        const double p2 = 13333.333333333334 / fs;
        const double m = 0.000318 * fs;
        b0 = m * p1 * p2;
        b1 = p1 * p2 * (1.0 - m);
        b2 = 0.0;
        a1 = -((p1 - 1.0) + (p2 - 1.0));
        a2 = -(p1 - 1.0) * (p2 - 1.0);
        flat = false;
        return;
    }
    case 5: // subsonic high-pass
        b0 = 1.0;
        b1 = -1.0;
        b2 = 0.0;
        a1 = 1.0 + (-125.78616352201257 / fs);
        a2 = 0.0;
        flat = false;
        return;
    default: { // peaking
        if (gain == 0.0) {
            setFlat();
            return;
        }
        const double k = std::tan(std::min(w / (2.0 * q), kPeakingBound));
        double d;
        if (g >= 1.0) {
            d = 1.0 + k;
            b0 = (1.0 + k * g) / d;
            b2 = (1.0 - k * g) / d;
            a2 = -(1.0 - k) / d;
        } else {
            d = 1.0 + k / g;
            b0 = (1.0 + k) / d;
            b2 = (1.0 - k) / d;
            a2 = -(1.0 - k / g) / d;
        }
        b1 = -2.0 * std::cos(w) / d;
        a1 = 2.0 * std::cos(w) / d;
        flat = false;
        return;
    }
    }
}

double CEqualizerCoefficient::setFrequency(double hz)
{
    if (hz != frequency) {
        frequency = hz;
        updateOmega();
        recompute();
    }
    return frequency;
}

double CEqualizerCoefficient::setQ(double newQ)
{
    if (newQ != q) {
        q = newQ;
        if (type != 1 && type != 2 && type != 3 && type != 4 && type != 5)
            recompute();
    }
    return q;
}

double CEqualizerCoefficient::setGain(double db)
{
    if (db != gain) {
        const bool signOnly = (type == 2 || type == 3) && ((gain >= 0.0) == (db >= 0.0));
        gain = db;
        linearGain = std::pow(10.0, db * 0.05);
        if (!signOnly)
            recompute();
    }
    return gain;
}

int CEqualizerCoefficient::setType(int newType)
{
    if (newType != type) {
        type = newType;
        recompute();
    }
    return type;
}

int CEqualizerCoefficient::setShelfMode(int side)
{
    if (side != shelfSide) {
        shelfSide = side;
        if (type == 1)
            recompute();
    }
    return shelfSide;
}

double CEqualizerCoefficient::setSampleRate(double rate)
{
    if (rate > 0.0 && rate != designRate) {
        designRate = rate;
        updateOmega();
        recompute();
    }
    return designRate;
}
