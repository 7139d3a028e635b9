/*
 * Evaluates a Kaiser window tap by tap from values cached by the setters: centre and span from the
 * length, beta from the attenuation, and a normaliser that scales the peak to 1.
 */
#include "engine/dsp/fir/CKaiserWindowCoeffs.h"

#include <cmath>

CKaiserWindowCoeffs::CKaiserWindowCoeffs()
{
    m_normaliser = 1.0 / besselI0(m_beta, m_besselTerms);
}

CKaiserWindowCoeffs::~CKaiserWindowCoeffs() = default;

int32_t CKaiserWindowCoeffs::setTaps(int32_t taps)
{
    m_taps = taps;
    m_centre = double(taps - 1) * 0.5;
    m_inverseSpan = 1.0 / double(int32_t(taps - 1));
    return taps;
}

double CKaiserWindowCoeffs::betaForAttenuation(double a)
{
    if (a > 21.0) {
        // The default 80 dB gives 0.1102 * 71.3 = 7.85726; at 21 dB or less beta is 0, a
        // rectangular window.
        if (a >= 50.0)
            return 0.1102 * (a - 8.7);
        return 0.5842 * std::pow(a - 21.0, 0.4) + 0.07886 * (a - 21.0);
    }
    return 0.0;
}

double CKaiserWindowCoeffs::besselI0(double x, int32_t terms)
{
    const double half = x * 0.5;
    double sum = 1.0;
    double factorial = 1.0;
    for (int32_t k = 1; k <= terms; ++k) {
        factorial *= double(k);
        const double t = std::pow(half, double(k)) / factorial;
        sum += t * t;
    }
    return sum;
}

double CKaiserWindowCoeffs::setAttenuation(double dB)
{
    m_attenuation = dB;
    m_beta = betaForAttenuation(dB);
    m_normaliser = 1.0 / besselI0(m_beta, m_besselTerms);
    return dB;
}

int32_t CKaiserWindowCoeffs::setBesselTerms(int32_t terms)
{
    m_besselTerms = terms;
    // The normaliser must use the same term count as getWindow, or the peak would move away from
    // 1.
    m_normaliser = 1.0 / besselI0(m_beta, m_besselTerms);
    return terms;
}

double CKaiserWindowCoeffs::getWindow(int32_t n) const
{
    if (n >= m_taps)
        return 0.0;
    // With no terms the series is 1 for every tap.
    if (m_besselTerms < 1)
        return m_normaliser * 1.0;
    const double r = (double(n) - m_centre) * 2.0 * m_inverseSpan;
    const double s = std::sqrt(std::fma(-r, r, 1.0));
    return m_normaliser * besselI0(m_beta * s, m_besselTerms);
}
