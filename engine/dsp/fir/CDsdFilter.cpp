#include "engine/dsp/fir/CDsdFilter.h"

#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/fir/FirKernels.h"
#include "engine/foundation/util/DsdHelpers.h"

#include <algorithm>
#include <iterator>

CDsdFilter::CDsdFilter(uint32_t channels)
    : m_history(firkernels::historyChannels(channels), kHistorySize), m_channels(firkernels::historyChannels(channels))
{
    m_coeffs = new CFirLpfCoeffs();
    m_coeffs->setAttenuation(35.0);
    m_coeffs->setBesselTerms(15);
    setup(73, 2822400, 68000, 0.0);
    CDsdFilter::reset();
}

CDsdFilter::~CDsdFilter() = default;

void CDsdFilter::reset()
{
    m_history.clear();
    m_writeIndex = 0;
}

void CDsdFilter::setup(int32_t taps, int32_t sampleRate, int32_t cutoff, double gainDb)
{
    taps = std::clamp(taps | 1, 1, kMaxTaps);
    CFirLpfBase::setup(taps, sampleRate, cutoff, gainDb);
    m_taps = taps;
    std::fill(std::begin(m_table), std::end(m_table), 0.0f);
    for (int32_t k = 0; k <= taps / 2; ++k)
        m_table[k] = float(m_coeffs->getCoefficient(k));
    m_halfPadded = ((m_taps / 2) + 7) & ~int64_t(7);
    std::fill(std::begin(m_pairs), std::end(m_pairs), 0.0f);
    std::copy(m_table, m_table + m_taps / 2, m_pairs);
}

int32_t CDsdFilter::process(float* const* input, float* const* output, int32_t frames)
{
    if (m_channels == 0) {
        m_writeIndex = 0;
        return frames;
    }
    if (frames <= 0)
        return frames;
    const firkernels::Table& k = firkernels::active();
    const int64_t n = frames, size = kHistorySize, mask = m_mask, taps = m_taps;
    // Runs of samples short enough that the window of the first one is not overwritten by the last.
    const int64_t run = size - taps + 1;
    int64_t w = m_writeIndex;
    for (int64_t c = 0; c < m_channels; ++c) {
        float* plane = m_history.plane(c);
        const float* in = input[c];
        float* out = output[c];
        w = m_writeIndex;
        for (int64_t i = 0; i < n; i += run) {
            const int64_t count = std::min(run, n - i);
            int64_t newest = (w - 1) & mask;
            w = FirHistory::putRun(plane, w, size, in + i, count);
            // Consecutive windows are consecutive in the doubled history: filter eight outputs at a time.
            const float* win = FirHistory::window(plane, (newest + 1) & mask, taps, mask);
            const int64_t blocked = count & ~int64_t(7);
            k.firBlock(win, size_t(blocked), size_t(taps), m_table, out + i);
            if (blocked < count) {
                // The last few through the same kernel (each lane is computed alike), so results do not depend
                // on where the blocks end. The extra lanes read history past the run and are dropped.
                float y[8];
                k.firBlock(win + blocked, 8, size_t(taps), m_table, y);
                std::copy(y, y + (count - blocked), out + i + blocked);
            }
            newest = (newest + count) & mask;
        }
    }
    m_writeIndex = w;
    return frames;
}

int32_t CDsdFilter::processDsd(const uint8_t* const* dsd, float* const* output, int32_t bits)
{
    const int64_t bytes = bits > 0 ? bits / 8 : 0;
    expandDsdToFloat(dsd, output, uint64_t(bytes), unsigned(m_channels), 0);
    return process(output, output, int32_t(bytes * 8));
}
