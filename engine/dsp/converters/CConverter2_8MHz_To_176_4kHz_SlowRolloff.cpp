/*
 * Reuses the parent's two stages and replaces the design of the second, whose rate and ratio stay
 * as they were.
 */
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz_SlowRolloff.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter2_8MHz_To_176_4kHz_SlowRolloff::CConverter2_8MHz_To_176_4kHz_SlowRolloff(uint32_t channels, int32_t row)
    : CConverter2_8MHz_To_176_4kHz(channels, row)
{
    // Both pairs hold equal values, so row affects just the first stage.
    static const FixedRatioStageDesign kStage2 = {
        FixedRatioStageKind::Decimation, 352800, 1, 2, {49, 49}, {54500, 54500}, kTwiceGainDb};
    redesignFixedRatioStage(m_stages[1], kStage2, kRolloffAttenuationDb);
}

CConverter2_8MHz_To_176_4kHz_SlowRolloff::~CConverter2_8MHz_To_176_4kHz_SlowRolloff() = default;
