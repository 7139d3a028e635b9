#include "engine/dsp/stages/CFsConverter.h"

#include "engine/dsp/fir/FirKernels.h"

#include <algorithm>
#include <numeric>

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
    const uint64_t n = uint64_t(frames);
    const int64_t size = kHistorySize, mask = m_mask, len = m_paddedLength;
    // Inputs stored at once: the window of the oldest output in the run stays intact.
    const uint64_t run = uint64_t(size - len);
    const int64_t base = (m_writeIndex + 1) & mask; // ring position of this block's first input
    const int64_t channels = m_channels;
    // Every channel's outputs of one group are computed together, so that the group's phase tables are read from
    // memory once and then from the cache. Position q = j L + r is kept as input index j and phase r, stepped by
    // M without dividing.
    const uint64_t stepJ = down / up, stepR = down % up;
    auto advance = [&](uint64_t& j, uint64_t& r) {
        j += stepJ;
        r += stepR;
        if (r >= up) {
            r -= up;
            ++j;
        }
    };
    uint64_t j = m_position / up, r = m_position % up;
    // The phases repeat every `cycle` outputs, `cycleInputs` inputs later: with two channels or more and two whole
    // cycles stored, each table serves four windows (two channels, two cycles).
    const uint64_t cycle = up / std::gcd(up, down), cycleInputs = down / std::gcd(up, down);
    uint64_t stored = 0;
    int64_t o = 0;
    while (j < n) {
        // The output falls between input j and j + 1 (need).
        const uint64_t need = j + 1;
        if (need > stored) {
            const uint64_t upTo = std::min(n, std::max(need, stored + run));
            for (int64_t c = 0; c < channels; ++c)
                FirHistory::putRun(m_history.plane(c), (base + int64_t(stored)) & mask, size, input[c] + stored,
                                   int64_t(upTo - stored));
            stored = upTo;
        }
        // The two cycles' last output lies at input j + 2 cycleInputs at the latest, whatever the phase.
        if (channels >= 2 && j + 2 * cycleInputs < stored) {
            twoCycles(k, output, o, j, r, base, cycle, cycleInputs);
            o += int64_t(2 * cycle);
            j += 2 * cycleInputs;
            continue;
        }
        int64_t offsets[4];
        const float* cs[4];
        uint64_t jj = j, rr = r;
        for (int t = 0; t < 4; ++t) {
            offsets[t] = base + int64_t(jj);
            cs[t] = reversedPhase(int64_t(rr));
            if (t < 3)
                advance(jj, rr);
        }
        if (jj < stored) {
            // Four outputs whose inputs are all stored: one pass with four independent sums per channel, two
            // channels at a time sharing each table.
            int64_t c = 0;
            for (; c + 1 < channels; c += 2) {
                const float* planes[2] = {m_history.plane(c), m_history.plane(c + 1)};
                const float* xs[8];
                for (int t = 0; t < 8; ++t)
                    xs[t] = FirHistory::window(planes[t & 1], offsets[t / 2] & mask, len, mask);
                float y[8];
                k.dot8Pairs(xs, cs, size_t(len), y);
                for (int t = 0; t < 4; ++t) {
                    output[c][o + t] = y[2 * t];
                    output[c + 1][o + t] = y[2 * t + 1];
                }
            }
            for (; c < channels; ++c) {
                const float* plane = m_history.plane(c);
                const float* xs[4];
                for (int t = 0; t < 4; ++t)
                    xs[t] = FirHistory::window(plane, offsets[t] & mask, len, mask);
                k.dot4(xs, cs, size_t(len), output[c] + o);
            }
            o += 4;
            advance(jj, rr);
            j = jj;
            r = rr;
            continue;
        }
        const float* single[4] = {cs[0], cs[0], cs[0], cs[0]};
        for (int64_t c = 0; c < channels; ++c) {
            // One output through the same kernel, so results do not depend on where the blocks end.
            const float* x = FirHistory::window(m_history.plane(c), offsets[0] & mask, len, mask);
            const float* xs[4] = {x, x, x, x};
            float y[4];
            k.dot4(xs, single, size_t(len), y);
            output[c][o] = y[0];
        }
        ++o;
        advance(j, r);
    }
    if (stored < n)
        for (int64_t c = 0; c < channels; ++c)
            FirHistory::putRun(m_history.plane(c), (base + int64_t(stored)) & mask, size, input[c] + stored,
                               int64_t(n - stored));
    const int64_t produced = o;
    const int64_t w = (base + int64_t(n) - 1) & mask;
    m_position = (j - n) * up + r;
    m_writeIndex = w;
    return int32_t(produced);
}

void CFsConverter::twoCycles(const firkernels::Table& k, float* const* output, int64_t o, uint64_t j, uint64_t r,
                             int64_t base, uint64_t cycle, uint64_t cycleInputs)
{
    const uint64_t up = uint64_t(m_upFactor), down = uint64_t(m_downFactor);
    const uint64_t stepJ = down / up, stepR = down % up;
    const int64_t mask = m_mask, len = m_paddedLength, later = int64_t(cycleInputs);
    const int64_t channels = m_channels;
    const int64_t second = int64_t(cycle); // output index of the second cycle's first output, from o
    for (uint64_t i = 0; i < cycle; i += 2) {
        // Outputs o + i and o + i + 1 (when the cycle has it), and the same phases one cycle later.
        int64_t at[2];
        const float* cs[2];
        for (int t = 0; t < 2; ++t) {
            at[t] = base + int64_t(j);
            cs[t] = reversedPhase(int64_t(r));
            if (t == 1 && i + 1 >= cycle)
                break;
            j += stepJ;
            r += stepR;
            if (r >= up) {
                r -= up;
                ++j;
            }
        }
        const bool pair = i + 1 < cycle;
        if (!pair) {
            at[1] = at[0];
            cs[1] = cs[0];
        }
        const int64_t oi = o + int64_t(i);
        int64_t c = 0;
        for (; c + 1 < channels; c += 2) {
            const float* planes[2] = {m_history.plane(c), m_history.plane(c + 1)};
            const float* xs[8];
            for (int t = 0; t < 8; ++t) {
                // t: bit 0 the channel, bit 1 the cycle, bit 2 the output of the pair.
                const int64_t pos = at[t >> 2] + ((t & 2) != 0 ? later : 0);
                xs[t] = FirHistory::window(planes[t & 1], pos & mask, len, mask);
            }
            float y[8];
            k.dot8Quads(xs, cs, size_t(len), y);
            for (int t = 0; t < (pair ? 8 : 4); ++t)
                output[c + (t & 1)][oi + ((t & 2) != 0 ? second : 0) + (t >> 2)] = y[t];
        }
        for (; c < channels; ++c) {
            const float* plane = m_history.plane(c);
            const float* xs[4] = {FirHistory::window(plane, at[0] & mask, len, mask),
                                  FirHistory::window(plane, (at[0] + later) & mask, len, mask),
                                  FirHistory::window(plane, at[1] & mask, len, mask),
                                  FirHistory::window(plane, (at[1] + later) & mask, len, mask)};
            const float* tables[4] = {cs[0], cs[0], cs[1], cs[1]};
            float y[4];
            k.dot4(xs, tables, size_t(len), y);
            output[c][oi] = y[0];
            output[c][oi + second] = y[1];
            if (pair) {
                output[c][oi + 1] = y[2];
                output[c][oi + second + 1] = y[3];
            }
        }
    }
}
