#pragma once
// Interface of every FIR filter and rate-conversion stage: float planes of at most 8 channels, history kept
// across blocks, up and down factors, group delay in input samples.
#include <cstdint>

class CFirLpfCoeffs;

class CFirLpfBase
{
public:
    static constexpr int kMaxChannels = 8;

    CFirLpfBase() = default;
    virtual ~CFirLpfBase();
    CFirLpfBase(const CFirLpfBase&) = delete;
    CFirLpfBase& operator=(const CFirLpfBase&) = delete;

    virtual int64_t getUpFactor() const { return 1; }
    virtual int64_t getDownFactor() const { return 1; }
    /// Clears the history.
    virtual void reset() = 0;
    /// Filters `frames` input samples of every channel; returns the number of output samples per channel.
    virtual int32_t process(float* const* input, float* const* output, int32_t frames) = 0;
    /// Designs the response: length, rate, cut-off (Hz) and gain (dB).
    virtual void setup(int32_t taps, int32_t sampleRate, int32_t cutoff, double gainDb);

    /// Group delay in input samples (taps / 2, per phase for the polyphase stages).
    int64_t getDelay() const;
    /// Sets the stop-band attenuation used by the next set-up.
    double setAttenuation(double dB);
    /// Sets the number of Bessel-series terms used by the next set-up.
    int32_t setBesselTerms(int32_t terms);

    const CFirLpfCoeffs* getCoeffs() const { return m_coeffs; }

protected:
    CFirLpfCoeffs* m_coeffs = nullptr; // owned
};
