#pragma once
// Linear-phase low-pass at the input rate (up to 127 taps) that also takes DSD bytes, expanding them to +-1.0.
#include "engine/dsp/fir/CFirLpfBase.h"
#include "engine/dsp/fir/FirHistory.h"

#include <cstdint>

class CDsdFilter : public CFirLpfBase
{
public:
    static constexpr int64_t kTableSize = 64;
    static constexpr int32_t kMaxTaps = 127;
    /// History per channel; input is stored in runs of up to kHistorySize - taps + 1 samples before filtering.
    static constexpr int64_t kHistorySize = 1024;

    explicit CDsdFilter(uint32_t channels);
    ~CDsdFilter() override;

    void reset() override;
    /// Filters n samples of every channel; returns n. Input and output planes may be the same.
    int32_t process(float* const* input, float* const* output, int32_t frames) override;
    /// Odd taps, at most 127; stores the first half of the design.
    void setup(int32_t taps, int32_t sampleRate, int32_t cutoff, double gainDb) override;

    /// Expands bits / 8 bytes per channel to +-1.0 floats in `output` and filters them there; returns the samples.
    int32_t processDsd(const uint8_t* const* dsd, float* const* output, int32_t bits);

    int64_t getTaps() const { return m_taps; }
    /// First half of the design including the middle tap (taps / 2 + 1 entries).
    const float* getTable() const { return m_table; }

private:
    float m_table[kTableSize] = {};
    float m_pairs[kTableSize + 8] = {}; // pair coefficients, zero from taps / 2 on (padded for the kernels)
    FirHistory m_history;
    int64_t m_taps = 1;
    int64_t m_mask = kHistorySize - 1;
    int64_t m_writeIndex = 0;
    int64_t m_channels = 0;
    int64_t m_halfPadded = 0;
};
