// Kaiser-window low-pass designs against values computed independently with scipy.signal.firwin
// (Kaiser window, scale=False) and against the closed-form properties of the design.
#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/fir/CKaiserWindowCoeffs.h"
#include "engine/dsp/fir/COversamplingFilterCoeffs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// Checks Kaiser-window low-pass designs in two ways: against tables of tap values and against
// properties that can be worked out by hand. A test configures a design object through its
// setters, then reads taps, window values, beta or delay back from it. The tables pair a tap index
// with its expected value, so a long design can be sampled at a few taps. worstRelativeError
// reduces a table to one figure that a test compares with its limit. The remaining tests cover the
// beta rules, rectangular windows, gain, indices past the end and the oversampling variant's rate,
// scale and delay.
struct TapValue {
    int tap;
    double value;
};

// Reference values computed with Debian's python3-scipy 1.10.1 when these tests were written.
// firwin(48, 316000/2822400, window=('kaiser', beta(80)), scale=False) x gain 1
const TapValue k48Taps80dB[] = {
    {0, 3.3173948490298851e-05},  {1, 0.00010427245777685915},  {2, 0.00021283419870660544},
    {3, 0.0003273856356805108},   {4, 0.00037528763526915583},  {5, 0.00024233227482327768},
    {6, -0.00021001133160960416}, {7, -0.0011064878960849512},  {8, -0.002501941644322526},
    {9, -0.0043173680212933042},  {10, -0.0062847293258092244}, {11, -0.0079202834791912632},
    {12, -0.0085441538596401096}, {13, -0.0073560056640368928}, {14, -0.0035640140463861617},
    {15, 0.0034504833503976122},  {16, 0.013963327685111906},   {17, 0.027770930721938109},
    {18, 0.044123524361718389},   {19, 0.061754298300591245},   {20, 0.079011789401823476},
    {21, 0.094080300305866948},   {22, 0.10525201695394285},    {23, 0.11120029797236011},
    {24, 0.11120029797236011},    {25, 0.10525201695394285},    {26, 0.094080300305866948},
    {27, 0.079011789401823476},   {28, 0.061754298300591245},   {29, 0.044123524361718389},
    {30, 0.027770930721938109},   {31, 0.013963327685111906},   {32, 0.0034504833503976122},
    {33, -0.0035640140463861617}, {34, -0.0073560056640368928}, {35, -0.0085441538596401096},
    {36, -0.0079202834791912632}, {37, -0.0062847293258092244}, {38, -0.0043173680212933042},
    {39, -0.002501941644322526},  {40, -0.0011064878960849512}, {41, -0.00021001133160960416},
    {42, 0.00024233227482327768}, {43, 0.00037528763526915583}, {44, 0.0003273856356805108},
    {45, 0.00021283419870660544}, {46, 0.00010427245777685915}, {47, 3.3173948490298851e-05},
};
// firwin(73, 136000/2822400, window=('kaiser', beta(35)), scale=False) x gain 1
const TapValue k73Taps35dB[] = {
    {0, -0.001595971101671092},   {4, -0.0034852174739731902},  {8, -0.0047462573464252221},
    {12, -0.0036660485385053834}, {16, 0.0012618446389843553},  {20, 0.010460045160200144},
    {24, 0.022705711216564218},   {28, 0.035250965970483238},   {32, 0.044681020532877765},
    {36, 0.048185941043083901},   {40, 0.044681020532877765},   {44, 0.035250965970483238},
    {48, 0.022705711216564218},   {52, 0.010460045160200144},   {56, 0.0012618446389843553},
    {60, -0.0036660485385053834}, {64, -0.0047462573464252221}, {68, -0.0034852174739731902},
    {72, -0.001595971101671092},
};
// firwin(193, 44100/88200, window=('kaiser', beta(120)), scale=False) x gain 2.0000000000000004
const TapValue k193Taps120dBGain2[] = {
    {0, -1.5956232956563381e-21},   {8, -1.4483642260302145e-19},   {16, -2.1948936302760827e-19},
    {24, -7.5811056641902109e-19},  {32, -1.9949967036393998e-18},  {40, -4.3347882534843356e-18},
    {48, -8.1134143892175207e-18},  {56, -1.3416370522812924e-17},  {64, -1.9920613910922881e-17},
    {72, -2.6846102457949665e-17},  {80, -3.3073860005242858e-17},  {88, -3.7420248766202357e-17},
    {95, 0.63621391806795924},      {96, 1.0000000000000002},       {97, 0.63621391806795924},
    {104, -3.7420248766202357e-17}, {112, -3.3073860005242858e-17}, {120, -2.6846102457949665e-17},
    {128, -1.9920613910922881e-17}, {136, -1.3416370522812924e-17}, {144, -8.1134143892175207e-18},
    {152, -4.3347882534843356e-18}, {160, -1.9949967036393998e-18}, {168, -7.5811056641902109e-19},
    {176, -2.1948936302760827e-19}, {184, -1.4483642260302145e-19}, {192, -1.5956232956563381e-21},
};
// firwin(33, 84000/176400, window=('kaiser', beta(120)), scale=False) x gain 2
const TapValue k33TapsFactor2[] = {
    {0, -1.5160736953766751e-06}, {1, -1.0752511801087884e-05},  {2, 0.00010241136784282696},
    {3, 0.00021878560102070726},  {4, -0.0008066471470668579},   {5, -0.0016139955992560001},
    {6, 0.0033350725261157188},   {7, 0.0072857086104370613},    {8, -0.0093301372036622525},
    {9, -0.024159570044207462},   {10, 0.019553290272222329},    {11, 0.065832310912264921},
    {12, -0.032307386986008248},  {13, -0.16797045205299674},    {14, 0.043264209395680743},
    {15, 0.62041818903407475},    {16, 0.95238095238095233},     {17, 0.62041818903407475},
    {18, 0.043264209395680743},   {19, -0.16797045205299674},    {20, -0.032307386986008248},
    {21, 0.065832310912264921},   {22, 0.019553290272222329},    {23, -0.024159570044207462},
    {24, -0.0093301372036622525}, {25, 0.0072857086104370613},   {26, 0.0033350725261157188},
    {27, -0.0016139955992560001}, {28, -0.0008066471470668579},  {29, 0.00021878560102070726},
    {30, 0.00010241136784282696}, {31, -1.0752511801087884e-05}, {32, -1.5160736953766751e-06},
};
// firwin(14113, 44100/7056000, window=('kaiser', beta(120)), scale=False) x gain 147
const TapValue k14113TapsFactor147[] = {
    {0, 8.3880429055419276e-08},     {1, 7.9649123429717705e-08},   {147, -4.8816085208458727e-07},
    {1000, -1.2636099647471952e-05}, {5000, 0.0062072395451001246}, {7000, 0.74421693345624018},
    {7055, 0.91869085819337848},     {7056, 0.91875000000000007},   {7057, 0.91869085819337848},
    {14112, 8.3880429055419276e-08},
};

// Largest |reference - design| over the table, relative to the largest reference value.
template <size_t N> double worstRelativeError(const CKaiserWindowCoeffs& c, const TapValue (&table)[N])
{
    // Errors are divided by the table's peak, not by each tap's own value, because some references
    // are close to zero (about -1.6e-21 at tap 0 of the 193-tap table) and a per-tap ratio would
    // measure rounding noise. A sparse table therefore has to list a tap near the middle, and at
    // least one nonzero value to avoid 0/0.
    double worst = 0.0, peak = 0.0;
    for (const TapValue& t : table)
        peak = std::max(peak, std::fabs(t.value));
    for (const TapValue& t : table)
        worst = std::max(worst, std::fabs(c.getCoefficient(t.tap) - t.value));
    return worst / peak;
}

// No setter is called here, so this test pins the defaults that other tests rely on when they
// leave the attenuation unset.
TEST(FirDesign, DefaultObjectIsThe48Tap80dBDesign)
{
    CFirLpfCoeffs c;
    EXPECT_EQ(c.getTaps(), 48);
    // The delay is taps / 2 in whole samples, although the symmetry centre of 48 taps lies at
    // 23.5.
    EXPECT_EQ(c.getDelay(), 24);
    // For 80 dB the rule is 0.1102 x (80 - 8.7) = 7.85726.
    EXPECT_NEAR(c.getBeta(), 7.85726, 1e-12);
    // This is 316000/2822400, twice the cutoff over the sample rate, the same ratio given to
    // firwin for the table.
    EXPECT_DOUBLE_EQ(c.getNormalisedCutoff(), 0.11196145124716553);
    // 15 Bessel terms are exact to double precision at beta 7.86.
    EXPECT_LT(worstRelativeError(c, k48Taps80dB), 1e-10);
    // Mirrored taps must be equal to the last bit, not just close.
    for (int n = 0; n < 48; ++n)
        EXPECT_EQ(c.getCoefficient(n), c.getCoefficient(47 - n)) << n;
}

// The tables were computed for a cutoff relative to half the sample rate, so each setCutoff value
// is half the numerator in the matching firwin call: 68000 here for 136000/2822400.
TEST(FirDesign, MatchesScipyFirwin)
{
    // The series' 15 terms truncate I0 by about 1e-7 relative at beta 12.3 (120 dB), not at all at 35 dB.
    CFirLpfCoeffs a;
    a.setAttenuation(35.0);
    a.setTaps(73);
    a.setSampleRate(2822400);
    a.setCutoff(68000);
    const double e73 = worstRelativeError(a, k73Taps35dB);
    CFirLpfCoeffs b;
    b.setAttenuation(120.0);
    b.setTaps(193);
    b.setSampleRate(88200);
    // The cutoff is a quarter of the sample rate, so the ideal response is zero at even distances
    // from middle tap 96. The table's multiples of 8 land on those zeros, which is why taps 95 and
    // 97 are listed as well.
    b.setCutoff(22050);
    // 20 log10(2) dB, a linear gain of 2 up to rounding.
    b.setGainDb(6.020599913279624);
    const double e193 = worstRelativeError(b, k193Taps120dBGain2);
    COversamplingFilterCoeffs c;
    c.setAttenuation(120.0);
    c.setSampleRate(88200);
    // No gain is set on this object: the factor itself scales the taps by 2. The design rate
    // becomes 176400, and the middle tap is 2 x 84000/176400 = 0.95238.
    c.setOversamplingFactor(2);
    c.setTaps(33);
    c.setCutoff(42000);
    const double e33 = worstRelativeError(c, k33TapsFactor2);
    COversamplingFilterCoeffs d;
    d.setAttenuation(120.0);
    d.setSampleRate(48000);
    // The design rate is 48000 x 147 = 7056000, so the middle tap is 147 x 44100/7056000 =
    // 0.91875.
    d.setOversamplingFactor(147);
    d.setTaps(14113);
    d.setCutoff(22050);
    const double e14113 = worstRelativeError(d, k14113TapsFactor147);
    std::printf("[ design ] relative error vs scipy: 73 taps %.2e, 193 taps %.2e, 33 taps x2 %.2e, 14113 taps x147 "
                "%.2e\n",
                e73, e193, e33, e14113);
    // The 35 dB design has no noticeable series truncation and gets a limit near double precision;
    // the 120 dB designs need room for the truncated Bessel series.
    EXPECT_LT(e73, 1e-13);
    EXPECT_LT(e193, 3e-7);
    EXPECT_LT(e33, 3e-7);
    EXPECT_LT(e14113, 3e-7);
    // The oversampling delay counts samples at the input rate: the middle tap 7056 divided by 147
    // is 48.
    EXPECT_EQ(d.getDelay(), 48);
}

// Covers three ranges: beta is 0 up to 21 dB, follows the power rule below 50 dB, and is 0.1102 x
// (dB - 8.7) from 50 dB up. For 100 dB that gives 0.1102 x 91.3 = 10.06126.
TEST(FirDesign, BetaAtTheListedAttenuations)
{
    const struct {
        double db, beta;
    } cases[] = {{27, 1.66941},   {35, 2.78289},   {60, 5.65326},   {80, 7.85726},   {82, 8.07766},
                 {85, 8.40826},   {100, 10.06126}, {120, 12.26526}, {132, 13.58766}, {138, 14.24886},
                 {144, 14.91006}, {50, 4.55126},   {21, 0.0},       {10, 0.0}};
    for (const auto& c : cases) {
        CKaiserWindowCoeffs w;
        EXPECT_EQ(w.setAttenuation(c.db), c.db);
        // The listed betas carry five decimals, so the tolerance is half a unit in the last one.
        EXPECT_NEAR(w.getBeta(), c.beta, 5e-6) << c.db;
    }
    // Just below 50 dB the other rule applies: 0.5842 x 29^0.4 + 0.07886 x 29.
    CKaiserWindowCoeffs w;
    // Together with the 50 dB case this fixes which side the boundary belongs to. The two rules do
    // not meet there: the lower one gives about 4.534 and the upper one 4.55126.
    w.setAttenuation(49.999999);
    EXPECT_NEAR(w.getBeta(), 0.5842 * std::pow(28.999999, 0.4) + 0.07886 * 28.999999, 1e-12);
}

// A flat window is reached by two routes, a beta of 0 and a Bessel series with no terms.
TEST(FirDesign, RectangularWindowCases)
{
    CKaiserWindowCoeffs w;
    w.setTaps(31);
    w.setAttenuation(21.0); // beta 0
    for (int n = 0; n < 31; ++n)
        EXPECT_DOUBLE_EQ(w.getWindow(n), 1.0) << n;
    CKaiserWindowCoeffs z;
    z.setTaps(31);
    // The attenuation stays at its default here, so beta is not 0 and the flat window comes from
    // the empty series alone.
    EXPECT_EQ(z.setBesselTerms(0), 0);
    for (int n = 0; n < 31; ++n)
        EXPECT_EQ(z.getWindow(n), 1.0) << n;
    // Index 30 is the last tap; from 31 on the window reads as 0 even when it is flat.
    EXPECT_EQ(z.getWindow(31), 0.0);
    EXPECT_EQ(z.getWindow(1000), 0.0);
}

TEST(FirDesign, WindowIsTheKaiserWindow)
{
    // w(n) = I0(beta sqrt(1 - r^2)) / I0(beta) with the exact Bessel function (15 terms truncate it by about 1e-11 at
    // 80 dB).
    CKaiserWindowCoeffs w;
    w.setTaps(65);
    for (int n = 0; n < 65; n += 4) {
        // With 65 taps the centre is 32, so r runs from -1 to 1 and the step of 4 visits both ends
        // and the centre. At the ends the argument is 0 and I0(0) = 1, leaving 1 / I0(beta), about
        // 0.0027.
        const double r = (n - 32.0) / 32.0;
        const double expected =
            std::cyl_bessel_i(0.0, 7.85726 * std::sqrt(1.0 - r * r)) / std::cyl_bessel_i(0.0, 7.85726);
        EXPECT_NEAR(w.getWindow(n), expected, 1e-10) << n;
    }
}

TEST(FirDesign, OddMiddleTapGainAndTapsPastTheEnd)
{
    CFirLpfCoeffs c;
    c.setTaps(73);
    c.setSampleRate(2822400);
    c.setCutoff(68000);
    // Exact equality holds the middle tap to the plain ratio 2 fc / fs, with no rounding from the
    // window or the sine quotient. The window is 1 there, so the attenuation does not matter.
    EXPECT_EQ(c.getCoefficient(36), 2.0 * 68000.0 / 2822400.0);
    EXPECT_EQ(c.getDelay(), 36);
    EXPECT_EQ(c.getCoefficient(73), 0.0);
    EXPECT_EQ(c.getCoefficient(500), 0.0);

    CFirLpfCoeffs g;
    g.setTaps(73);
    g.setSampleRate(2822400);
    g.setCutoff(68000);
    g.setGainDb(6.020599913279624);
    // The step of 6 includes both end taps and the middle one. A small tolerance is needed because
    // the gain converted from decibels is not exactly 2.
    for (int n = 0; n < 73; n += 6)
        EXPECT_NEAR(g.getCoefficient(n), 2.0 * c.getCoefficient(n), 1e-15) << n;
}

TEST(FirDesign, OversamplingDesignRateScaleAndDelay)
{
    COversamplingFilterCoeffs o;
    EXPECT_EQ(o.getSampleRate(), 2822400); // unchanged until a rate or factor is set
    o.setSampleRate(44100);
    // getSampleRate returns the design rate, the input rate times the factor, not the value passed
    // to setSampleRate: 44100 x 2 = 88200.
    EXPECT_EQ(o.setOversamplingFactor(2), 2);
    EXPECT_EQ(o.getSampleRate(), 88200);
    o.setTaps(193);
    o.setCutoff(22050);
    EXPECT_EQ(o.getDelay(), 48);

    CFirLpfCoeffs plain;
    plain.setTaps(193);
    plain.setSampleRate(88200);
    plain.setCutoff(22050);
    // Doubling is exact in binary floating point, so scaling by the factor must not change any bit
    // beyond the exponent.
    for (int n = 0; n < 193; n += 12)
        EXPECT_EQ(o.getCoefficient(n), 2.0 * plain.getCoefficient(n)) << n;

    COversamplingFilterCoeffs small;
    small.setSampleRate(44100);
    small.setOversamplingFactor(2);
    small.setTaps(17);
    // Middle tap 8 divided by the factor 2 gives 4 input samples; no cutoff is needed for this.
    EXPECT_EQ(small.getDelay(), 4);
}

} // namespace
