#include "engine/dsp/fir/CDecimationFilter.h"

#include "engine/dsp/fir/CFirLpfCoeffs.h"
#include "engine/dsp/fir/FirKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

CDecimationFilter::CDecimationFilter(uint32_t channels)
    : m_history(firkernels::historyChannels(channels), kHistorySize), m_channels(firkernels::historyChannels(channels))
{
    m_coeffs = new CFirLpfCoeffs();
    m_coeffs->setAttenuation(100.0);
    m_coeffs->setBesselTerms(15);
    CDecimationFilter::reset();
}

CDecimationFilter::~CDecimationFilter() = default;

void CDecimationFilter::reset()
{
    m_history.clear();
    m_readIndex = 0;
    m_writeIndex = 0;
}

void CDecimationFilter::setupDecimation(int32_t taps, int32_t sampleRate, int32_t cutoff, int32_t factor, double gainDb)
{
    // A factor of 0 would never advance; one of 512 or more would not fit the ring.
    m_factor = std::clamp<int64_t>(factor, 1, kTableSize - 1);
    if (taps < 511)
        taps = taps > 0 ? (taps & ~7) + 1 : 1;
    else
        taps = kMaxTaps;
    CFirLpfBase::setup(taps, sampleRate, cutoff, gainDb);
    m_taps = taps;
    std::fill(std::begin(m_table), std::end(m_table), 0.0f);
    for (int32_t k = 0; k < taps; ++k)
        m_table[k] = float(m_coeffs->getCoefficient(k));
    // Pairs of taps at equal distance from the middle share one multiply.
    const int64_t h = m_taps / 2;
    m_halfPadded = (h + 7) & ~int64_t(7);
    std::fill(std::begin(m_half), std::end(m_half), 0.0f);
    std::copy(m_table, m_table + h, m_half);
    // When the padding leaves a free lane, the middle tap rides in it: the kernels add w[h] to itself (exact) and
    // multiply by half the middle coefficient (exact), so no separate pass adds it.
    m_middleFolded = h % 8 != 0;
    m_middle = m_middleFolded ? 0.0f : m_table[h];
    if (m_middleFolded)
        m_half[h] = m_table[h] * 0.5f;
    reset();
}

int32_t CDecimationFilter::process(float* const* input, float* const* output, int32_t frames)
{
    if (m_channels == 0) {
        m_readIndex = 0;
        m_writeIndex = 0;
        return 0;
    }
    if (m_factor == 0 || frames <= 0)
        return 0;
    const int64_t n = frames, mask = m_mask, factor = m_factor;
    const int64_t base = m_writeIndex;
    // Block index of the input on which the next output falls.
    const int64_t first = int32_t((m_readIndex - m_writeIndex) & mask);
    const int64_t count = first < n ? (n - 1 - first) / factor + 1 : 0;
    int64_t produced = 0;
    for (int64_t c = 0; c < m_channels; ++c) {
        const float* in = input[c];
        float* out = output[c];
        // Output written over input that later windows still read needs the stored-history path.
        const auto inBegin = reinterpret_cast<uintptr_t>(in), inEnd = reinterpret_cast<uintptr_t>(in + n);
        const auto outBegin = reinterpret_cast<uintptr_t>(out), outEnd = reinterpret_cast<uintptr_t>(out + count);
        const bool overlap = count > 0 && outBegin < inEnd && inBegin < outEnd;
        produced = overlap ? processStored(c, in, out, n, first) : processDirect(c, in, out, n, first);
    }
    m_writeIndex = (base + n) & mask;
    m_readIndex = (base + first + count * factor) & mask;
    return int32_t(produced);
}

int64_t CDecimationFilter::processDirect(int64_t channel, const float* in, float* out, int64_t n, int64_t first)
{
    const firkernels::Table& k = firkernels::active();
    const int64_t size = kHistorySize, mask = m_mask, taps = m_taps, h = taps / 2, factor = m_factor;
    const float middle = m_middle;
    const bool folded = m_middleFolded;
    const int64_t base = m_writeIndex;
    float* plane = m_history.plane(channel);
    // Windows that start at least kLead samples into the block are read straight from the input (the kernels may
    // read a few samples before a window); earlier ones read the history, which gets this block's first inputs.
    // Either way a window holds the same samples, so the results are those of the stored-history path.
    const int64_t older = taps - 1;
    const int64_t lead = std::min(n, older + kLead);
    FirHistory::putRun(plane, base & mask, size, in, lead);
    // Outputs for `count` windows from `win` on, the factor apart; the middle tap is added as in processStored.
    auto run = [&](const float* win, int64_t count, float* y) {
        k.foldedDotRun(win, factor, size_t(count), size_t(taps), m_half, size_t(m_halfPadded), y);
        if (folded)
            return;
        const float* mid = win + h;
        for (int64_t i = 0; i < count; ++i)
            y[i] = y[i] + middle * mid[i * factor];
    };
    int64_t o = 0, d = first;
    if (d < lead) {
        // Windows ending before `lead`: in the doubled history, a run of them is contiguous without masking.
        const int64_t count = (lead - 1 - d) / factor + 1;
        run(FirHistory::window(plane, (base + d) & mask, taps, mask), count, out);
        o += count;
        d += count * factor;
    }
    if (d < n) {
        const int64_t count = (n - 1 - d) / factor + 1;
        run(in + (d - older), count, out + o);
        o += count;
        d += count * factor;
    }
    // The newest inputs, which the next block's first windows reach back to.
    const int64_t from = std::max(lead, n - older);
    if (from < n)
        FirHistory::putRun(plane, (base + from) & mask, size, in + from, n - from);
    return o;
}

int64_t CDecimationFilter::processStored(int64_t channel, const float* in, float* out, int64_t n, int64_t first)
{
    const firkernels::Table& k = firkernels::active();
    const int64_t size = kHistorySize, mask = m_mask, taps = m_taps, h = taps / 2, factor = m_factor;
    const int64_t run = size - taps; // inputs stored at once: the oldest window in the run stays intact
    const float middle = m_middle;
    const bool folded = m_middleFolded;
    const int64_t base = m_writeIndex;
    float* plane = m_history.plane(channel);
    int64_t stored = 0, o = 0;
    for (int64_t d = first; d < n;) {
        if (d >= stored) {
            const int64_t upTo = std::min(n, std::max(d + 1, stored + run));
            FirHistory::putRun(plane, (base + stored) & mask, size, in + stored, upTo - stored);
            stored = upTo;
        }
        const float* win = FirHistory::window(plane, (base + d) & mask, taps, mask);
        float y[4];
        if (d + 3 * factor < stored) {
            // Four outputs whose windows follow each other at the factor, in the doubled history.
            k.foldedDot4(win, factor, size_t(taps), m_half, size_t(m_halfPadded), y);
            for (int64_t t = 0; t < 4; ++t)
                out[o++] = folded ? y[t] : y[t] + middle * win[h + t * factor];
            d += 4 * factor;
        } else {
            // One output through the same kernel, so results do not depend on where the blocks end.
            k.foldedDot4(win, 0, size_t(taps), m_half, size_t(m_halfPadded), y);
            out[o++] = folded ? y[0] : y[0] + middle * win[h];
            d += factor;
        }
    }
    if (stored < n)
        FirHistory::putRun(plane, (base + stored) & mask, size, in + stored, n - stored);
    return o;
}
