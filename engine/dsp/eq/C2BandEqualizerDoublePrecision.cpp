#include "eq/C2BandEqualizerDoublePrecision.h"

C2BandEqualizerDoublePrecision::C2BandEqualizerDoublePrecision() : block(new double[18]())
{
    block[B0A] = 1.0;
    block[B0B] = 1.0;
}

void C2BandEqualizerDoublePrecision::setCoefficients(const EqBiquadCoefficients& c, int which)
{
    double* k = block.get();
    if (which == 0) {
        k[B0A] = c.b0;
        k[B1A] = c.b1;
        k[B2A] = c.b2;
        k[A1A] = c.a1;
        k[A2A] = c.a2;
    } else if (which == 1) {
        k[B0B] = c.b0;
        k[B1B] = c.b1;
        k[B2B] = c.b2;
        k[A1B] = c.a1;
        k[A2B] = c.a2;
    }
}

void C2BandEqualizerDoublePrecision::reset()
{
    for (int i = HeldA; i <= W2A; ++i)
        block[i] = 0.0;
}

void C2BandEqualizerDoublePrecision::resetBiquad(int which)
{
    if (which == 0) {
        block[W1A] = 0.0;
        block[W2A] = 0.0;
    } else if (which == 1) {
        block[W1B] = 0.0;
        block[W2B] = 0.0;
    }
}

int32_t C2BandEqualizerDoublePrecision::process(float* samples, int32_t count)
{
    if (count <= 0 || samples == nullptr)
        return count;
    double* k = block.get();
    const double b0A = k[B0A], b1A = k[B1A], b2A = k[B2A], a1A = k[A1A], a2A = k[A2A];
    const double b0B = k[B0B], b1B = k[B1B], b2B = k[B2B], a1B = k[A1B], a2B = k[A2B];
    double heldA = k[HeldA], heldIn = k[HeldIn];
    double w1A = k[W1A], w2A = k[W2A], w1B = k[W1B], w2B = k[W2B];

    // Biquad A works on the input held from the previous step while B works on A's previous output:
    // the two recursions are independent within a step. Every sample is handled, so a block whose
    // length is not a multiple of four ends exactly at its last sample.
    for (int32_t n = 0; n < count; ++n) {
        const double wA = heldIn + a1A * w1A + a2A * w2A;
        const double yA = b0A * wA + b1A * w1A + b2A * w2A;
        const double wB = heldA + a1B * w1B + a2B * w2B;
        const double yB = b0B * wB + b1B * w1B + b2B * w2B;
        w2A = w1A;
        w1A = wA;
        w2B = w1B;
        w1B = wB;
        heldA = yA;
        heldIn = samples[n];
        samples[n] = static_cast<float>(yB);
    }

    k[HeldA] = heldA;
    k[HeldIn] = heldIn;
    k[W1A] = w1A;
    k[W2A] = w2A;
    k[W1B] = w1B;
    k[W2B] = w2B;
    return count;
}
