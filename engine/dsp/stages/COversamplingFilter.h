#pragma once
// Integer-factor upsampling: L outputs per input sample.
#include "engine/dsp/stages/CFscBase.h"

class COversamplingFilter : public CFscBase
{
public:
    explicit COversamplingFilter(uint32_t channels);
    ~COversamplingFilter() override;

    /// setupRatio with L = factor and M = 1.
    void init(int32_t taps, int32_t inputRate, int32_t cutoff, int32_t factor, double gainDb);
    /// Returns factor x frames.
    int32_t process(float* const* input, float* const* output, int32_t frames) override;
};
