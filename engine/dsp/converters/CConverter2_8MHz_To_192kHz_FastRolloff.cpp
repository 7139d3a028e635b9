/*
 * Swaps the last stage's design after the parent constructor has created both stages, keeping its
 * 10/21 ratio.
 */
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz_FastRolloff.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter2_8MHz_To_192kHz_FastRolloff::CConverter2_8MHz_To_192kHz_FastRolloff(uint32_t channels, int32_t row)
    : CConverter2_8MHz_To_192kHz(channels, row)
{
    static const FixedRatioStageDesign kStage2 = {
        FixedRatioStageKind::Rational, 403200, 10, 21, {1281, 1281}, {44000, 44000}, kTwiceGainDb};
    // Index 1 is the second stage; the parent's destructor still deletes it.
    redesignFixedRatioStage(m_stages[1], kStage2, kRolloffAttenuationDb);
}

CConverter2_8MHz_To_192kHz_FastRolloff::~CConverter2_8MHz_To_192kHz_FastRolloff() = default;
