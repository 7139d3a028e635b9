#pragma once
// How the music of a captured stream ends: cut mid-wave, or faded out to silence. For PCM, measured on one
// channel in full scale (the peak of its last half millisecond of sound, the steepest step between neighbouring
// samples towards its end); for DSD, on the level of the bit stream (the mean of its bits over a short window).
// Header-only, for the host's tests and the program's.
#include "tests/support/AlsaTestPcm.h"
#include "tests/support/TestDeltaSigma.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hosttest
{

/// The left channel of captured 32-bit stereo words in [from, to) bytes, in full scale.
inline std::vector<double> pcmLeft(const std::vector<uint8_t>& bytes, uint64_t from, uint64_t to)
{
    std::vector<double> left;
    for (uint64_t i = from; i + 8 <= to && i + 8 <= bytes.size(); i += 8)
        left.push_back(static_cast<double>(testsupport::wordAt(bytes, static_cast<size_t>(i))) / 2147483648.0);
    return left;
}

inline double steepestStep(const std::vector<double>& x, size_t from, size_t to)
{
    double worst = 0.0;
    for (size_t i = std::max<size_t>(from, 1); i < to && i < x.size(); ++i)
        worst = std::max(worst, std::fabs(x[i] - x[i - 1]));
    return worst;
}

inline double peak(const std::vector<double>& x, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        p = std::max(p, std::fabs(x[i]));
    return p;
}

/// The steepest step a sine of `level` at `tone` Hz may take while a fade of `fadeSeconds` takes it in or out at
/// `rate`: the tone's own plus the fade's share of the level per frame.
inline double allowedFadeStep(double level, double tone, double fadeSeconds, double rate)
{
    return level * 2.0 * std::sin(M_PI * tone / rate) + level / (fadeSeconds * rate) + 1e-4;
}

struct PcmMusicEnd {
    size_t start = 0;      ///< where the music that ends began: after its last silence of more than 16 frames
    size_t end = 0;        ///< just after its last frame of sound
    double lastPeak = 0.0; ///< peak of its last half millisecond
    double outStep = 0.0;  ///< steepest step over its last four fades' length and into the silence after it
};

/// How the music of a stream at `rate` ends, for fades of `fadeSeconds`.
inline PcmMusicEnd measurePcmMusicEnd(const std::vector<double>& x, double rate, double fadeSeconds)
{
    PcmMusicEnd m;
    m.end = x.size();
    while (m.end > 0 && std::fabs(x[m.end - 1]) < 1e-6)
        --m.end;
    m.start = m.end;
    for (size_t quiet = 0; m.start > 0 && quiet < 16; --m.start)
        quiet = std::fabs(x[m.start - 1]) < 1e-6 ? quiet + 1 : 0;
    const auto fadeLength = static_cast<size_t>(fadeSeconds * rate);
    const auto halfMs = static_cast<size_t>(0.0005 * rate);
    m.lastPeak = peak(x, m.end - std::min(m.end, halfMs), m.end);
    m.outStep = steepestStep(x, m.end - std::min(m.end, 4 * fadeLength), m.end + 1);
    return m;
}

/// Level of DSD bytes around byte i: the mean of 512 bits.
inline double dsdLevel(const std::vector<uint8_t>& bytes, size_t i)
{
    return testsupport::dsdMean(bytes, static_cast<uint64_t>(i) * 8, 512);
}

/// A byte of as many ones as zeros: the idle patterns a DSD stream rests on.
inline bool isDsdIdle(uint8_t b)
{
    return __builtin_popcount(b) == 4;
}

struct DsdMusicEnd {
    size_t end = 0;         ///< just after its last byte that is not an idle pattern
    double lastLevel = 0.0; ///< the largest level over its last millisecond
};

/// How the music of a DSD stream (one channel's bytes, `bytesPerMs` of them per millisecond) ends.
inline DsdMusicEnd measureDsdMusicEnd(const std::vector<uint8_t>& bytes, double bytesPerMs)
{
    DsdMusicEnd m;
    m.end = bytes.size();
    while (m.end > 0 && isDsdIdle(bytes[m.end - 1]))
        --m.end;
    const auto ms = static_cast<size_t>(bytesPerMs);
    for (size_t i = m.end - std::min(m.end, ms); i + 64 <= m.end; i += 8)
        m.lastLevel = std::max(m.lastLevel, std::fabs(dsdLevel(bytes, i)));
    return m;
}

} // namespace hosttest
