#pragma once
// Low-pass designed at base rate x factor, scaled by the factor, for the polyphase stages.
#include "engine/dsp/fir/CFirLpfCoeffs.h"

class COversamplingFilterCoeffs : public CFirLpfCoeffs
{
public:
    COversamplingFilterCoeffs();
    ~COversamplingFilterCoeffs() override;

    /// The design value times the factor.
    double getCoefficient(int32_t n) const override;
    /// Stores the base rate; designs at base rate x factor.
    int32_t setSampleRate(int32_t baseRate) override;
    /// (N >> 1) / factor: the delay in samples of the base rate.
    int64_t getDelay() const override;

    /// Stores the factor and designs at base rate x factor.
    int32_t setOversamplingFactor(int32_t factor);

    int32_t getBaseSampleRate() const { return m_baseSampleRate; }
    double getOversamplingFactor() const { return m_oversamplingFactor; }

protected:
    double m_oversamplingFactor = 1.0;
    int32_t m_baseSampleRate = 44100;
};
