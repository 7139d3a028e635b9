#pragma once
// Kaiser-windowed sinc low-pass at a sample rate and cut-off in Hz, with a linear gain set in dB.
#include "engine/dsp/fir/CKaiserWindowCoeffs.h"

class CFirLpfCoeffs : public CKaiserWindowCoeffs
{
public:
    CFirLpfCoeffs();
    ~CFirLpfCoeffs() override;

    /// Tap n of the windowed, gained sinc (0 for n >= N).
    double getCoefficient(int32_t n) const override;
    /// Stores the design rate and recomputes the cut-off values.
    virtual int32_t setSampleRate(int32_t sampleRate);
    /// Group delay in samples of the design rate, rounded down (N >> 1).
    virtual int64_t getDelay() const;

    /// Stores the cut-off and recomputes the cut-off values.
    int32_t setCutoff(int32_t cutoff);
    /// gain = 10^(dB / 20).
    double setGainDb(double dB);

    int32_t getSampleRate() const { return m_sampleRate; }
    int32_t getCutoff() const { return m_cutoff; }
    double getGain() const { return m_gain; }
    double getNormalisedCutoff() const { return m_normalisedCutoff; }

protected:
    void updateCutoff();

    double m_normalisedCutoff = 0.11196145124716553;
    double m_angularCutoff = 0.35173727272334704;
    int32_t m_sampleRate = 2822400;
    double m_inverseRate = 1.0 / 2822400.0;
    int32_t m_cutoff = 158000;
    double m_gain = 1.0;
};
