#pragma once
// Conversion by any ratio: steps through the phases in 1/16384 of a phase and interpolates linearly between the
// outputs of the two neighbouring phases.
#include "engine/dsp/stages/CFscBase.h"

class CFsCwInterpolation : public CFscBase
{
public:
    static constexpr int64_t kFractionBits = 14;
    static constexpr int64_t kFractionOne = int64_t(1) << kFractionBits;

    explicit CFsCwInterpolation(uint32_t channels);
    ~CFsCwInterpolation() override;

    using CFirLpfBase::setup;
    /// Designs `phases` phases at phases x input rate and sets the step for the output rate.
    void setup(int32_t taps, int32_t inputRate, int32_t cutoff, int32_t phases, float outputRate, double gainDb);
    int32_t process(float* const* input, float* const* output, int32_t frames) override;
};
