#pragma once
// Polyphase machinery of the rate-conversion stages: up to 511 phases cut from one low-pass designed at
// L x the input rate, and a 2048-sample history per channel.
#include "engine/dsp/fir/CFirLpfBase.h"
#include "engine/dsp/fir/FirHistory.h"

#include <cstdint>

class COversamplingFilterCoeffs;

class CFscBase : public CFirLpfBase
{
public:
    /// Longest phase the stages accept (taps per phase).
    static constexpr int64_t kMaxPhaseLength = 2040;
    /// History per channel; larger than the longest phase so that input is stored in long runs.
    static constexpr int64_t kHistorySize = 4096;
    static constexpr int32_t kMaxPhases = 511;

    explicit CFscBase(uint32_t channels);
    ~CFscBase() override;

    int64_t getUpFactor() const override { return m_upFactor; }
    int64_t getDownFactor() const override { return m_downFactor; }
    /// Clears the history; write index and position 0.
    void reset() override;
    /// Designs taps at L x input rate (cut-off in absolute Hz), splits them into L + 1 phase tables, resets.
    virtual void setupRatio(int32_t taps, int32_t inputRate, int32_t cutoff, int32_t up, int32_t down, double gainDb);

    /// Taps per phase, rounded up to a multiple of 4.
    int64_t getPhaseLength() const { return m_phaseLength; }
    int64_t getChannels() const { return m_channels; }
    /// Phase table p (0 ... L), getPhaseLength() entries in tap order; null when not set up.
    const float* getPhaseTable(int64_t p) const;

protected:
    /// Number of phases L as set up (the up factor of the rational and oversampling stages).
    int64_t phases() const { return m_phases; }
    /// Reversed, zero-padded table of phase p: dot with the window ending at the newest sample.
    const float* reversedPhase(int64_t p) const { return m_reversed + p * m_paddedLength; }
    /// Zeros that lead every reversed phase table 0 ... L - 1 (the padding): products the kernels may skip.
    int64_t leadingZeros() const { return m_leadingZeros; }

    COversamplingFilterCoeffs* oversamplingCoeffs();

    FirHistory m_history;
    int64_t m_channels = 0;
    int64_t m_writeIndex = 0;
    uint64_t m_position = 0;
    int64_t m_mask = kHistorySize - 1;
    int64_t m_phaseLength = 0;
    int64_t m_paddedLength = 0; // phase length rounded up to 8 for the vector kernels
    int64_t m_upFactor = 1;
    int64_t m_downFactor = 1;
    float m_fractionScale = 1.0f;
    uint64_t m_fractionMask = 0xffffffffu;
    int64_t m_phases = 0;
    int64_t m_leadingZeros = 0;

private:
    void freeTables();

    float* m_tables = nullptr;   // (L + 1) x phase length, tap order
    float* m_reversed = nullptr; // (L + 1) x padded length, reversed, 32-byte aligned
};
