#include "engine/dsp/stages/CLinearInterpolation.h"

#include <algorithm>
#include <iterator>

CLinearInterpolation::CLinearInterpolation(uint32_t channels) : m_channels(channels < 8u ? int64_t(channels) : 8) {}

CLinearInterpolation::~CLinearInterpolation() = default;

int64_t CLinearInterpolation::setFactor(int64_t factor)
{
    m_factor = std::clamp<int64_t>(factor, 0, kMaxFactor);
    for (int64_t k = 0; k < kMaxFactor; ++k)
        m_ramp[k] = k < m_factor ? float(double(k) / double(m_factor)) : 0.0f;
    reset();
    return m_factor;
}

void CLinearInterpolation::reset()
{
    std::fill(std::begin(m_last), std::end(m_last), 0.0f);
}

int32_t CLinearInterpolation::process(float* const* input, float* const* output, int32_t frames)
{
    const int64_t f = m_factor;
    for (int64_t c = 0; c < m_channels; ++c) {
        const float* in = input[c];
        float* out = output[c];
        float s = m_last[c];
        for (int64_t i = 0; i < frames; ++i) {
            const float x = in[i];
            const float d = x - s;
            for (int64_t k = 0; k < f; ++k)
                out[i * f + k] = s + m_ramp[k] * d;
            s = x;
        }
        m_last[c] = s;
    }
    return int32_t(f * std::max(frames, 0));
}
