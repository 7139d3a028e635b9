#pragma once
// One equaliser stage: two double-precision biquads run one sample apart, in direct form I. The histories are
// signal values, so coefficients may glide between designs of one band while the stage runs without the output
// jumping. Each biquad can fade between its filtered output and its own input (to let one band leave and another
// take its place), and the whole stage between its output and its input (to enter or leave the chain).
#include "engine/dsp/eq/CEqualizerCoefficient.h"

#include <cstdint>
#include <memory>

class C2BandEqualizerDoublePrecision
{
public:
    C2BandEqualizerDoublePrecision();
    virtual ~C2BandEqualizerDoublePrecision();
    C2BandEqualizerDoublePrecision(const C2BandEqualizerDoublePrecision&) = delete;
    C2BandEqualizerDoublePrecision& operator=(const C2BandEqualizerDoublePrecision&) = delete;

    /// Loads biquad 0 (A) or 1 (B) at once, ending any glide of it; any other index is ignored.
    void setCoefficients(const EqBiquadCoefficients& c, int which);
    /// Glides biquad 0 or 1 from the coefficients it runs with now to c, linearly over `samples` samples (at once
    /// when samples < 1). A glide towards the coefficients already targeted changes nothing.
    void rampCoefficients(const EqBiquadCoefficients& c, int which, int32_t samples);
    /// The coefficients biquad 0 or 1 ends up with once its glide is over.
    EqBiquadCoefficients getTargetCoefficients(int which) const;

    /// Share of biquad 0 or 1's filtered output in what it passes on: 1 (as constructed) the filtered signal, 0 its
    /// input unchanged. setBiquadMix ends any fade of it.
    void setBiquadMix(int which, double mix);
    /// Fades biquad 0 or 1's share linearly to `target` over `samples` samples (at once when samples < 1).
    void fadeBiquadMix(int which, double target, int32_t samples);
    double getBiquadMix(int which) const;

    /// Share of the filtered signal in the output: 1 (as constructed) gives the filtered signal, delayed by two
    /// samples; 0 gives the stage's input unchanged and undelayed. setWet ends any fade.
    void setWet(double wet);
    /// Fades the share linearly to `target` over `samples` samples (at once when samples < 1).
    void fadeWet(double target, int32_t samples);
    double getWet() const;
    double getWetTarget() const;
    /// True while a coefficient glide or a fade is under way.
    bool isGliding() const;
    /// True while biquad 0 or 1 glides or fades.
    bool isBiquadGliding(int which) const;

    /// Filters samples in place; the filtered signal is delayed by two samples. Any count is allowed. Histories
    /// that have decayed below 1e-30 become exactly 0, so silence never leaves denormal numbers behind.
    int32_t process(float* samples, int32_t count);
    /// Zeroes the held samples and the histories (coefficients and mix stay).
    void reset();
    /// True when every held sample and history is exactly 0.
    bool isStateClear() const;
    /// Zeroes the histories of one biquad (0 or 1), keeping the rest of the state.
    void resetBiquad(int which);

    bool isActive() const { return active; }
    void setActive(bool flag) { active = flag; }

private:
    struct Block;
    void processGliding(float* samples, int32_t count);
    std::unique_ptr<Block> block;
    bool active = false;
};
