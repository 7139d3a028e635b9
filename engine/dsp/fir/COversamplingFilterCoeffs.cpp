/*
 * Designs the low-pass at the raised rate while keeping the base rate apart, so a new rate or a
 * new factor each redo the design from both.
 */
#include "engine/dsp/fir/COversamplingFilterCoeffs.h"

COversamplingFilterCoeffs::COversamplingFilterCoeffs() = default;

COversamplingFilterCoeffs::~COversamplingFilterCoeffs() = default;

int32_t COversamplingFilterCoeffs::setSampleRate(int32_t baseRate)
{
    m_baseSampleRate = baseRate;
    // The qualified call reaches the base class; an unqualified one would call this override again
    // without end.
    CFirLpfCoeffs::setSampleRate(baseRate * int32_t(m_oversamplingFactor));
    return baseRate;
}

int32_t COversamplingFilterCoeffs::setOversamplingFactor(int32_t factor)
{
    m_oversamplingFactor = double(float(factor));
    CFirLpfCoeffs::setSampleRate(m_baseSampleRate * int32_t(m_oversamplingFactor));
    return int32_t(m_oversamplingFactor);
}

double COversamplingFilterCoeffs::getCoefficient(int32_t n) const
{
    return CFirLpfCoeffs::getCoefficient(n) * m_oversamplingFactor;
}

int64_t COversamplingFilterCoeffs::getDelay() const
{
    const auto factor = uint32_t(int32_t(m_oversamplingFactor));
    if (factor == 0)
        return 0;
    // 96 taps at factor 4 give 48 / 4 = 12 base-rate samples.
    return int64_t(uint32_t(m_taps >> 1) / factor);
}
