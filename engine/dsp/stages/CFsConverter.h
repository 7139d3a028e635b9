#pragma once
// Exact rational rate conversion by L / M.
#include "engine/dsp/stages/CFscBase.h"

class CFsConverter : public CFscBase
{
public:
    explicit CFsConverter(uint32_t channels);
    ~CFsConverter() override;

    void setupRatio(int32_t taps, int32_t inputRate, int32_t cutoff, int32_t up, int32_t down, double gainDb) override;
    int32_t process(float* const* input, float* const* output, int32_t frames) override;
};
