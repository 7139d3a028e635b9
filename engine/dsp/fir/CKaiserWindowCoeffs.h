#pragma once
// Kaiser window of a given length; its shape parameter beta follows from the stop-band attenuation and the
// modified Bessel function I0 is evaluated by a truncated power series.
#include <cstdint>

class CKaiserWindowCoeffs
{
public:
    CKaiserWindowCoeffs();
    virtual ~CKaiserWindowCoeffs();

    /// Stores the length N and the values derived from it.
    virtual int32_t setTaps(int32_t taps);
    /// Tap value of the design; this class gives the window itself.
    virtual double getCoefficient(int32_t n) const { return getWindow(n); }

    /// Stores the attenuation, derives beta and the normaliser.
    double setAttenuation(double dB);
    /// Stores the number of series terms and recomputes the normaliser.
    int32_t setBesselTerms(int32_t terms);
    /// Window value at tap n (0 for n >= N).
    double getWindow(int32_t n) const;

    int32_t getTaps() const { return m_taps; }
    double getBeta() const { return m_beta; }
    double getAttenuation() const { return m_attenuation; }
    int32_t getBesselTerms() const { return m_besselTerms; }

    /// Kaiser beta for an attenuation in dB.
    static double betaForAttenuation(double dB);
    /// I0(x) by the truncated series 1 + sum_{k=1..terms} ((x/2)^k / k!)^2.
    static double besselI0(double x, int32_t terms);

protected:
    int32_t m_taps = 48;
    double m_centre = 23.5;
    double m_beta = 7.85726;
    double m_normaliser = 1.0;
    double m_inverseSpan = 1.0 / 47.0;
    double m_attenuation = 80.0;
    int32_t m_besselTerms = 15;
};
