#pragma once
// Designs one biquad of the equaliser: peaking, first-order shelf, Butterworth high/low-pass,
// RIAA playback and subsonic filters, at the rate of the stream it runs in.

/// The five coefficients of a biquad y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
struct EqBiquadCoefficients {
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

class CEqualizerCoefficient
{
public:
    static constexpr double kDefaultDesignRate = 44100.0;

    CEqualizerCoefficient();
    virtual ~CEqualizerCoefficient() = default;

    virtual void getCoefficients(EqBiquadCoefficients& out) const;
    virtual void recompute();

    // Each setter returns the value stored afterwards and recomputes only when it matters.
    double setFrequency(double hz);
    double setQ(double q);
    double setGain(double db);
    int setType(int type);
    int setShelfMode(int side);
    /// The rate the band is designed for (the stream's rate); ignored when not positive.
    double setSampleRate(double rate);

    bool isBypassed() const { return flat; }
    double getFrequency() const { return frequency; }
    double getQ() const { return q; }
    double getGain() const { return gain; }
    int getType() const { return type; }
    int getShelfMode() const { return shelfSide; }
    double getSampleRate() const { return designRate; }
    double getOmega() const { return omega; }

private:
    void updateOmega();
    void setFlat();

    double gain = 0.0;
    int type = 0;
    int shelfSide = 0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double designRate = kDefaultDesignRate;
    double linearGain = 1.0;
    double frequency = 1000.0;
    double omega = 0.14247585730565954;
    double q = 1.0;
    bool flat = true;
};
