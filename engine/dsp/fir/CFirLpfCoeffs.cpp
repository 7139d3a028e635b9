/*
 * Computes the taps of a low-pass as sinc times window times gain, on demand, from cut-off values
 * kept in step with rate and cut-off.
 */
#include "engine/dsp/fir/CFirLpfCoeffs.h"

#include <cmath>
#include <numbers>

CFirLpfCoeffs::CFirLpfCoeffs()
{
    CKaiserWindowCoeffs::setTaps(48);
}

CFirLpfCoeffs::~CFirLpfCoeffs() = default;

void CFirLpfCoeffs::updateCutoff()
{
    // At the defaults: 2 * 158000 / 2822400 = 0.11196.
    m_normalisedCutoff = 2.0 * double(m_cutoff) * m_inverseRate;
    m_angularCutoff = 2.0 * std::numbers::pi * double(m_cutoff) * m_inverseRate;
}

int32_t CFirLpfCoeffs::setSampleRate(int32_t sampleRate)
{
    m_sampleRate = sampleRate;
    m_inverseRate = 1.0 / double(sampleRate);
    updateCutoff();
    return sampleRate;
}

int32_t CFirLpfCoeffs::setCutoff(int32_t cutoff)
{
    m_cutoff = cutoff;
    updateCutoff();
    return cutoff;
}

double CFirLpfCoeffs::setGainDb(double dB)
{
    m_gain = std::pow(10.0, dB * 0.05);
    return dB;
}

double CFirLpfCoeffs::getCoefficient(int32_t n) const
{
    if (n >= m_taps)
        return 0.0;
    const double d = double(n) - m_centre;
    // The middle tap of an odd length would divide 0 by 0; the limit of sin(x)/x is 1, and the
    // window peaks at 1 there.
    if (d == 0.0)
        return m_normalisedCutoff * m_gain;
    const double x = m_angularCutoff * d;
    return m_normalisedCutoff * m_gain * std::sin(x) / x * CKaiserWindowCoeffs::getWindow(n);
}

int64_t CFirLpfCoeffs::getDelay() const
{
    return int64_t(m_taps >> 1);
}
