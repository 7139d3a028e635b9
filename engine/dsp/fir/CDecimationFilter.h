#pragma once
// Linear-phase low-pass that keeps one output sample per `factor` input samples (up to 505 taps).
#include "engine/dsp/fir/CFirLpfBase.h"
#include "engine/dsp/fir/FirHistory.h"

#include <cstdint>

class CDecimationFilter : public CFirLpfBase
{
public:
    static constexpr int64_t kTableSize = 512;
    static constexpr int32_t kMaxTaps = 505;
    /// History per channel; larger than the longest filter so that input is stored in long runs and the
    /// outputs read samples stored well before (no store-to-load stalls).
    static constexpr int64_t kHistorySize = 4096;
    /// Samples a window must start into the input block to be read from there rather than from the history.
    static constexpr int64_t kLead = 8;

    explicit CDecimationFilter(uint32_t channels);
    ~CDecimationFilter() override;

    int64_t getDownFactor() const override { return m_factor; }
    void reset() override;
    /// Outputs fall on every factor-th input of the continuous stream; in-place processing is allowed.
    int32_t process(float* const* input, float* const* output, int32_t frames) override;

    /// Stores the factor, rounds the taps to 8k + 1 (at most 505), designs and resets.
    void setupDecimation(int32_t taps, int32_t sampleRate, int32_t cutoff, int32_t factor, double gainDb);

    int64_t getTaps() const { return m_taps; }
    int64_t getChannels() const { return m_channels; }
    /// The design as stored, taps 0 ... taps - 1.
    const float* getTable() const { return m_table; }

private:
    /// One channel's outputs, windows read from the input where they lie inside it; returns the outputs.
    int64_t processDirect(int64_t channel, const float* in, float* out, int64_t n, int64_t first);
    /// One channel's outputs, every input stored in the history first (output may overwrite the input).
    int64_t processStored(int64_t channel, const float* in, float* out, int64_t n, int64_t first);

    float m_table[kTableSize] = {};
    float m_half[kTableSize / 2 + 8] = {}; // pair coefficients (see m_middleFolded), then zeros (padding)
    FirHistory m_history;
    int64_t m_channels = 0;
    int64_t m_writeIndex = 0;
    int64_t m_readIndex = 0;
    int64_t m_mask = kHistorySize - 1;
    int64_t m_taps = 0;
    int64_t m_factor = 0;
    int64_t m_halfPadded = 0;
    float m_middle = 0.0f;       // middle coefficient added after the kernels, zero when folded into m_half
    bool m_middleFolded = false; // the middle tap is part of the pairs (m_half[h] holds half of it)
};
