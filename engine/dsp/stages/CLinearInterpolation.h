#pragma once
// Integer-factor upsampling (at most 64) by straight lines between successive input samples, without a filter.
#include <cstdint>

class CLinearInterpolation
{
public:
    static constexpr int64_t kMaxFactor = 64;
    static constexpr int kMaxChannels = 8;

    explicit CLinearInterpolation(uint32_t channels);
    virtual ~CLinearInterpolation();

    /// Factor limited to 64; ramp k / F; last samples cleared. Returns the factor stored.
    int64_t setFactor(int64_t factor);
    int64_t getFactor() const { return m_factor; }
    /// Clears the last samples.
    void reset();
    /// Writes factor x frames outputs per channel, ramping from the previous input towards the current one.
    int32_t process(float* const* input, float* const* output, int32_t frames);

private:
    float m_ramp[kMaxFactor] = {};
    float m_last[kMaxChannels] = {};
    int64_t m_channels = 0;
    int64_t m_factor = 1;
};
