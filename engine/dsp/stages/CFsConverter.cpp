#include "engine/dsp/stages/CFsConverter.h"

#include "engine/dsp/fir/FirKernels.h"

#include <algorithm>

CFsConverter::CFsConverter(uint32_t channels) : CFscBase(channels) {}

CFsConverter::~CFsConverter() = default;

void CFsConverter::setupRatio(int32_t taps, int32_t inputRate, int32_t cutoff, int32_t up, int32_t down, double gainDb)
{
    CFscBase::setupRatio(taps, inputRate, cutoff, up, down, gainDb);
}

int32_t CFsConverter::process(float* const* input, float* const* output, int32_t frames)
{
    if (m_channels == 0) {
        m_position = 0;
        m_writeIndex = 0;
        return 0;
    }
    if (frames <= 0)
        return 0;
    const firkernels::Table& k = firkernels::active();
    const uint64_t up = uint64_t(m_upFactor), down = uint64_t(m_downFactor);
    const uint64_t n = uint64_t(frames), limit = up * n;
    const int64_t size = kHistorySize, mask = m_mask, len = m_paddedLength;
    // Inputs stored at once: the window of the oldest output in the run stays intact.
    const uint64_t run = uint64_t(size - len);
    const int64_t base = (m_writeIndex + 1) & mask; // ring position of this block's first input
    const int64_t channels = m_channels;
    // Every channel's outputs of one group are computed together, so that the group's phase tables are read from
    // memory once and then from the cache.
    uint64_t q = m_position;
    uint64_t stored = 0;
    int64_t o = 0;
    while (q < limit) {
        // The output falls between input need - 1 and need.
        const uint64_t need = q / up + 1;
        if (need > stored) {
            const uint64_t upTo = std::min(n, std::max(need, stored + run));
            for (int64_t c = 0; c < channels; ++c)
                FirHistory::putRun(m_history.plane(c), (base + int64_t(stored)) & mask, size, input[c] + stored,
                                   int64_t(upTo - stored));
            stored = upTo;
        }
        if (q + 3 * down < limit && (q + 3 * down) / up < stored) {
            // Four outputs whose inputs are all stored: one pass with four independent sums.
            int64_t offsets[4];
            const float* cs[4];
            for (int t = 0; t < 4; ++t, q += down) {
                const uint64_t j = q / up;
                offsets[t] = base + int64_t(j);
                cs[t] = reversedPhase(int64_t(q - j * up));
            }
            for (int64_t c = 0; c < channels; ++c) {
                const float* plane = m_history.plane(c);
                const float* xs[4];
                for (int t = 0; t < 4; ++t)
                    xs[t] = FirHistory::window(plane, offsets[t] & mask, len, mask);
                k.dot4(xs, cs, size_t(len), output[c] + o);
            }
            o += 4;
            continue;
        }
        const uint64_t phase = q - (need - 1) * up;
        const float* cp = reversedPhase(int64_t(phase));
        const float* cs[4] = {cp, cp, cp, cp};
        for (int64_t c = 0; c < channels; ++c) {
            // One output through the same kernel, so results do not depend on where the blocks end.
            const float* x = FirHistory::window(m_history.plane(c), (base + int64_t(need) - 1) & mask, len, mask);
            const float* xs[4] = {x, x, x, x};
            float r[4];
            k.dot4(xs, cs, size_t(len), r);
            output[c][o] = r[0];
        }
        ++o;
        q += down;
    }
    if (stored < n)
        for (int64_t c = 0; c < channels; ++c)
            FirHistory::putRun(m_history.plane(c), (base + int64_t(stored)) & mask, size, input[c] + stored,
                               int64_t(n - stored));
    const int64_t produced = o;
    q -= limit;
    const int64_t w = (base + int64_t(n) - 1) & mask;
    m_position = q;
    m_writeIndex = w;
    return int32_t(produced);
}
