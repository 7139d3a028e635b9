#pragma once
// One equaliser stage: two double-precision biquads run one sample apart (direct form II).
#include "eq/CEqualizerCoefficient.h"

#include <cstdint>
#include <memory>

class C2BandEqualizerDoublePrecision
{
public:
    C2BandEqualizerDoublePrecision();
    virtual ~C2BandEqualizerDoublePrecision() = default;
    C2BandEqualizerDoublePrecision(const C2BandEqualizerDoublePrecision&) = delete;
    C2BandEqualizerDoublePrecision& operator=(const C2BandEqualizerDoublePrecision&) = delete;

    /// Loads biquad 0 (A) or 1 (B); any other index is ignored.
    void setCoefficients(const EqBiquadCoefficients& c, int which);
    /// Filters samples in place; the output is delayed by two samples. Any count is allowed.
    int32_t process(float* samples, int32_t count);
    /// Zeroes the held samples and the delay values.
    void reset();
    /// Zeroes the delay values of one biquad (0 or 1), keeping the rest of the state.
    void resetBiquad(int which);

    bool isActive() const { return active; }
    void setActive(bool flag) { active = flag; }

private:
    // a1B a1A a2B a2A b0B b0A b1B b1A b2B b2A | heldA heldIn w1B w1A w2B w2A | spare spare
    enum { A1B, A1A, A2B, A2A, B0B, B0A, B1B, B1A, B2B, B2A, HeldA, HeldIn, W1B, W1A, W2B, W2A, Spare0, Spare1 };
    std::unique_ptr<double[]> block;
    bool active = false;
};
