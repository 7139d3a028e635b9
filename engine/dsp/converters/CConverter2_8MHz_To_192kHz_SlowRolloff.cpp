/*
 * Gives the parent's second stage another design at the same 10/21 ratio, so the output rate stays
 * 192 kHz.
 */
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz_SlowRolloff.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter2_8MHz_To_192kHz_SlowRolloff::CConverter2_8MHz_To_192kHz_SlowRolloff(uint32_t channels, int32_t row)
    : CConverter2_8MHz_To_192kHz(channels, row)
{
    // With equal pairs, row matters only to the first stage.
    static const FixedRatioStageDesign kStage2 = {
        FixedRatioStageKind::Rational, 403200, 10, 21, {411, 411}, {55000, 55000}, kTwiceGainDb};
    redesignFixedRatioStage(m_stages[1], kStage2, kRolloffAttenuationDb);
}

CConverter2_8MHz_To_192kHz_SlowRolloff::~CConverter2_8MHz_To_192kHz_SlowRolloff() = default;
