/*
 * Passes a filter stage's design settings on to the coefficient object it owns; without one,
 * set-up does nothing and the getters and setters answer 0.
 */
#include "engine/dsp/fir/CFirLpfBase.h"

#include "engine/dsp/fir/CFirLpfCoeffs.h"

CFirLpfBase::~CFirLpfBase()
{
    // Deleting null does nothing, so a stage without a design needs no test.
    delete m_coeffs;
}

void CFirLpfBase::setup(int32_t taps, int32_t sampleRate, int32_t cutoff, double gainDb)
{
    if (m_coeffs == nullptr)
        return;
    m_coeffs->setTaps(taps);
    m_coeffs->setSampleRate(sampleRate);
    m_coeffs->setCutoff(cutoff);
    m_coeffs->setGainDb(gainDb);
}

int64_t CFirLpfBase::getDelay() const
{
    return m_coeffs != nullptr ? m_coeffs->getDelay() : 0;
}

double CFirLpfBase::setAttenuation(double dB)
{
    return m_coeffs != nullptr ? m_coeffs->setAttenuation(dB) : 0.0;
}

int32_t CFirLpfBase::setBesselTerms(int32_t terms)
{
    return m_coeffs != nullptr ? m_coeffs->setBesselTerms(terms) : 0;
}
