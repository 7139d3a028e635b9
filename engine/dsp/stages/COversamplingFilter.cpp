#include "engine/dsp/stages/COversamplingFilter.h"

#include "engine/dsp/fir/FirKernels.h"

#include <algorithm>

COversamplingFilter::COversamplingFilter(uint32_t channels) : CFscBase(channels) {}

COversamplingFilter::~COversamplingFilter() = default;

void COversamplingFilter::init(int32_t taps, int32_t inputRate, int32_t cutoff, int32_t factor, double gainDb)
{
    setupRatio(taps, inputRate, cutoff, factor, 1, gainDb);
}

int32_t COversamplingFilter::process(float* const* input, float* const* output, int32_t frames)
{
    const int64_t up = m_upFactor;
    if (m_channels == 0) {
        m_writeIndex = 0;
        return int32_t(up * frames);
    }
    if (frames <= 0)
        return 0;
    const firkernels::Table& k = firkernels::active();
    const int64_t size = kHistorySize, mask = m_mask, len = m_paddedLength, n = frames;
    // Runs short enough that the window of the run's first sample survives the run's writes.
    const int64_t run = size - len + 1;
    int64_t w = m_writeIndex;
    for (int64_t c = 0; c < m_channels; ++c) {
        float* plane = m_history.plane(c);
        const float* in = input[c];
        float* out = output[c];
        w = m_writeIndex;
        for (int64_t i = 0; i < n; i += run) {
            const int64_t count = std::min(run, n - i);
            const int64_t first = (w + 1) & mask;
            w = (FirHistory::putRun(plane, first, size, in + i, count) - 1) & mask;
            // Output u of the run is phase u mod L of input u / L; four outputs share one pass.
            const float* win0 = FirHistory::window(plane, first, len, mask);
            float* y = out + i * up;
            const int64_t outputs = count * up;
            int64_t u = 0;
            const int64_t skip = leadingZeros();
            if (up <= int64_t(firkernels::kMaxUpBlockPhases) && len - skip <= int64_t(firkernels::kMaxUpBlockLength)) {
                // Short phases: vectors of consecutive inputs, one coefficient at a time for all of them.
                k.upBlock(win0 + skip, size_t(count), size_t(len - skip), reversedPhase(0) + skip, size_t(len),
                          size_t(up), y);
                u = outputs;
            }
            for (; u + 4 <= outputs; u += 4) {
                const float* xs[4];
                const float* cs[4];
                for (int64_t t = 0; t < 4; ++t) {
                    xs[t] = win0 + (u + t) / up;
                    cs[t] = reversedPhase((u + t) % up);
                }
                k.dot4(xs, cs, size_t(len), y + u);
            }
            for (; u < outputs; ++u) {
                const float* xs[4] = {win0 + u / up, win0 + u / up, win0 + u / up, win0 + u / up};
                const float* cs[4] = {reversedPhase(u % up), reversedPhase(u % up), reversedPhase(u % up),
                                      reversedPhase(u % up)};
                float r[4];
                k.dot4(xs, cs, size_t(len), r);
                y[u] = r[0];
            }
        }
    }
    m_writeIndex = w;
    return int32_t(up * n);
}
