/*
 * Picks and sizes the single filter stage that links a source rate to one of the caller's target
 * rates. plan tries an integer oversampler, then integer decimators, then a rational stage, and
 * takes the first design that fits. The decimator and rational helpers return nullopt when a limit
 * is exceeded, which moves plan on to its next candidate. Up to that point everything is plain
 * arithmetic on rates with no stored state; a filter comes into being when the resulting design is
 * passed to create.
 */
#include "engine/dsp/converters/FrontStages.h"

#include "engine/dsp/fir/CDecimationFilter.h"
#include "engine/dsp/stages/CFscBase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace frontstage
{

namespace
{

// decimator sizes its filter from this row's attenuation and create passes the same row on, so the
// length and the attenuation stay matched only while both use this constant.
constexpr int32_t kRow = 0; // the tables' quality row: 120 dB

bool isTarget(const std::vector<FrontStageTarget>& targets, uint64_t rate, uint64_t* band = nullptr)
{
    // With duplicate rates the first entry wins and supplies the band. Without a match `band` is
    // left untouched.
    for (const FrontStageTarget& t : targets)
        if (t.rate == rate) {
            if (band != nullptr)
                *band = t.band;
            return true;
        }
    return false;
}

bool fitsInt32(uint64_t v)
{
    return v <= uint64_t(std::numeric_limits<int32_t>::max());
}

} // namespace

FixedRatioStageDesign oversampler(uint64_t source, int32_t factor)
{
    // A factor of 8 gives 96 * 8 + 1 = 769 taps. Both rows get the same length and cut-off, so the
    // row chosen in create changes the attenuation alone.
    const int32_t taps = kTapsPerPhase * factor + 1;
    const auto cutoff = static_cast<int32_t>(source / 2);
    return {FixedRatioStageKind::Oversampling,
            static_cast<int32_t>(source),
            factor,
            1,
            {taps, taps},
            {cutoff, cutoff},
            0.0};
}

std::optional<FixedRatioStageDesign> decimator(uint64_t source, int32_t factor, uint64_t band)
{
    // The factor is tested first because the modulo after it would divide by zero for a factor of
    // 0.
    if (factor < 2 || source % uint64_t(factor) != 0 || !fitsInt32(source))
        return std::nullopt;
    const uint64_t decimated = source / uint64_t(factor);
    // The whole band of the decimated rate: the tables' design, cut off at its Nyquist frequency.
    int64_t taps = int64_t(kTapsPerPhase) * factor + 1;
    // Example: 705600 Hz by 2 with a band of 20000 Hz gives decimated = 352800 and transition =
    // 312800 / 705600 = 0.443. The estimate is 18.6, its ceiling 19, and the rounding to the next
    // multiple of 8 plus 1 yields 25 taps instead of 193. A band of half the decimated rate or
    // more leaves no transition to exploit and keeps the full length.
    if (2 * band < decimated) {
        // Flat up to `band`; what lies from `decimated - band` up folds onto that band and must be gone (Kaiser's
        // estimate of the length for the stop band's attenuation over that transition).
        const double transition = static_cast<double>(decimated - 2 * band) / static_cast<double>(source);
        const double estimate = (kRowAttenuationDb[kRow] - 7.95) / (14.36 * transition) + 1.0;
        taps = std::min<int64_t>(taps, (static_cast<int64_t>(std::ceil(estimate)) + 6) / 8 * 8 + 1);
    }
    // At the full length a factor of 5 (481 taps) still fits within 505 and a factor of 6 (577)
    // does not, so larger factors depend on a narrower band.
    if (taps > CDecimationFilter::kMaxTaps)
        return std::nullopt;
    const auto t = static_cast<int32_t>(taps);
    // Half the decimated rate is also the midpoint between `band` and `decimated - band`, so one
    // cut-off serves both the full and the shortened design.
    const auto cutoff = static_cast<int32_t>(decimated / 2);
    return FixedRatioStageDesign{
        FixedRatioStageKind::Decimation, static_cast<int32_t>(source), 1, factor, {t, t}, {cutoff, cutoff}, 0.0};
}

std::optional<FixedRatioStageDesign> rationalStage(uint64_t source, uint64_t target)
{
    if (source == 0 || target == 0 || source == target)
        return std::nullopt;
    // Example: 37800 to 44100 Hz has g = 6300, so up = 7, down = 6, span = 1 and 673 taps. Going
    // down from 48000 to 44100 Hz gives 147 / 160, span = 2 and 28225 taps.
    const uint64_t g = std::gcd(source, target);
    const uint64_t up = target / g, down = source / g;
    if (up > uint64_t(CFscBase::kMaxPhases) || !fitsInt32(down) || !fitsInt32(source * up))
        return std::nullopt;
    // 96 taps per phase for each input sample that one output's step spans.
    const uint64_t span = (down + up - 1) / up;
    const uint64_t taps = uint64_t(kTapsPerPhase) * up * span + 1;
    // The second test rounds up to the longest phase: 673 taps over 7 phases make 97.
    if (taps > uint64_t(kMaxRationalTaps) || (taps + up - 1) / up > uint64_t(CFscBase::kMaxPhaseLength))
        return std::nullopt;
    const auto t = static_cast<int32_t>(taps);
    const auto cutoff = static_cast<int32_t>(std::min(source, target) / 2);
    return FixedRatioStageDesign{FixedRatioStageKind::Rational,
                                 static_cast<int32_t>(source),
                                 static_cast<int32_t>(up),
                                 static_cast<int32_t>(down),
                                 {t, t},
                                 {cutoff, cutoff},
                                 0.0};
}

std::optional<FixedRatioStageDesign> plan(uint64_t source, const std::vector<FrontStageTarget>& targets,
                                          uint64_t highest, bool rational)
{
    // This check also covers the narrowing cast in oversampler, which has no test of its own, and
    // keeps source * k far from 64-bit overflow.
    if (source == 0 || !fitsInt32(source))
        return std::nullopt;
    for (uint64_t k = 2; k <= uint64_t(kMaxOversampling) && source * k <= highest; ++k)
        if (isTarget(targets, source * k))
            return oversampler(source, static_cast<int32_t>(k));
    for (uint64_t k = 2; k <= uint64_t(kMaxDecimation) && source / k > 0; ++k) {
        uint64_t band = 0;
        // When the target exists but its decimator is too long, the search goes on with larger
        // factors instead of giving up.
        if (source % k != 0 || !isTarget(targets, source / k, &band))
            continue;
        if (auto d = decimator(source, static_cast<int32_t>(k), band))
            return d;
    }
    if (rational)
        for (const FrontStageTarget& t : targets)
            if (auto r = rationalStage(source, t.rate))
                return r;
    return std::nullopt;
}

uint64_t outputRate(const FixedRatioStageDesign& design)
{
    // The product is formed in 64 bits, since input rate times up can exceed 32 bits for an
    // oversampler. A down factor of 0 gives a rate of 0 rather than a division by zero.
    return design.down > 0 ? uint64_t(design.inputRate) * uint64_t(design.up) / uint64_t(design.down) : 0;
}

CFirLpfBase* create(const FixedRatioStageDesign& design, uint32_t channels)
{
    return createFixedRatioStage(design, channels, kRow);
}

} // namespace frontstage
