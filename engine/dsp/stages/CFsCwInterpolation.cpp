#include "engine/dsp/stages/CFsCwInterpolation.h"

#include "engine/dsp/fir/FirKernels.h"

#include <algorithm>

#include <cmath>

CFsCwInterpolation::CFsCwInterpolation(uint32_t channels) : CFscBase(channels)
{
    m_fractionScale = 1.0f / float(kFractionOne);
    m_fractionMask = uint64_t(kFractionOne - 1);
}

CFsCwInterpolation::~CFsCwInterpolation() = default;

void CFsCwInterpolation::setup(int32_t taps, int32_t inputRate, int32_t cutoff, int32_t phases, float outputRate,
                               double gainDb)
{
    CFscBase::setupRatio(taps, inputRate, cutoff, phases, 1, gainDb);
    const int64_t l = m_phases;
    const double step = double(int32_t(l * inputRate)) / double(outputRate);
    m_upFactor = l * kFractionOne;
    // A step below one fixed-point unit (an output rate of 0, negative, not a number, or far too high) would
    // stall the stage or flood its output: such a stage produces nothing.
    const double scaled = step * double(kFractionOne);
    m_downFactor = (std::isfinite(scaled) && scaled >= 1.0 && scaled < 9.0e15) ? int64_t(uint64_t(scaled)) : 0;
    reset();
}

int32_t CFsCwInterpolation::process(float* const* input, float* const* output, int32_t frames)
{
    if (m_channels == 0) {
        m_position = 0;
        m_writeIndex = 0;
        return 0;
    }
    if (frames <= 0 || m_downFactor == 0)
        return 0;
    const firkernels::Table& k = firkernels::active();
    const uint64_t up = uint64_t(m_upFactor), down = uint64_t(m_downFactor);
    const uint64_t n = uint64_t(frames), limit = up * n;
    const int64_t size = kHistorySize, mask = m_mask, len = m_paddedLength;
    // Inputs stored at once: the window of the oldest output in the run stays intact.
    const uint64_t run = uint64_t(size - len);
    const float scale = m_fractionScale;
    const uint64_t fractionMask = m_fractionMask;
    const int64_t base = (m_writeIndex + 1) & mask; // ring position of this block's first input
    uint64_t q = m_position;
    int64_t produced = 0;
    for (int64_t c = 0; c < m_channels; ++c) {
        float* plane = m_history.plane(c);
        const float* in = input[c];
        float* out = output[c];
        uint64_t stored = 0;
        int64_t o = 0;
        for (q = m_position; q < limit;) {
            // The output falls between input need - 1 and need.
            const uint64_t need = q / up + 1;
            if (need > stored) {
                const uint64_t upTo = std::min(n, std::max(need, stored + run));
                FirHistory::putRun(plane, (base + int64_t(stored)) & mask, size, in + stored, int64_t(upTo - stored));
                stored = upTo;
            }
            if (q + down < limit && (q + down) / up < stored) {
                // Two outputs, each from two neighbouring phases: one pass with four independent sums.
                const float* xs[4];
                const float* cs[4];
                float f2[2];
                for (int t = 0; t < 2; ++t, q += down) {
                    const uint64_t j = q / up, s = q - j * up;
                    const int64_t phase = int64_t(s >> kFractionBits);
                    xs[2 * t] = xs[2 * t + 1] = FirHistory::window(plane, (base + int64_t(j)) & mask, len, mask);
                    cs[2 * t] = reversedPhase(phase);
                    cs[2 * t + 1] = reversedPhase(phase + 1);
                    f2[t] = float(s & fractionMask) * scale;
                }
                float ab[4];
                k.dot4(xs, cs, size_t(len), ab);
                out[o++] = (1.0f - f2[0]) * ab[0] + f2[0] * ab[1];
                out[o++] = (1.0f - f2[1]) * ab[2] + f2[1] * ab[3];
                continue;
            }
            const uint64_t sub = q - (need - 1) * up;
            const int64_t phase = int64_t(sub >> kFractionBits);
            const float f = float(sub & fractionMask) * scale;
            float a = 0.0f, b = 0.0f;
            const float* x = FirHistory::window(plane, (base + int64_t(need) - 1) & mask, len, mask);
            const float* xs[4] = {x, x, x, x};
            const float* cs[4] = {reversedPhase(phase), reversedPhase(phase + 1), reversedPhase(phase),
                                  reversedPhase(phase + 1)};
            float ab[4];
            k.dot4(xs, cs, size_t(len), ab);
            a = ab[0];
            b = ab[1];
            out[o++] = (1.0f - f) * a + f * b;
            q += down;
        }
        if (stored < n)
            FirHistory::putRun(plane, (base + int64_t(stored)) & mask, size, in + stored, int64_t(n - stored));
        produced = o;
    }
    q -= limit;
    const int64_t w = (base + int64_t(n) - 1) & mask;
    m_position = q;
    m_writeIndex = w;
    return int32_t(produced);
}
