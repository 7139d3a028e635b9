/*
 * Changes 176.4 kHz to 48 kHz in a single rational stage, held until destruction.
 */
#include "engine/dsp/converters/CConverter176_4kHz_To_48kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter176_4kHz_To_48kHz::CConverter176_4kHz_To_48kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    // 176400 x 40 / 147 = 48000, with the fraction already in lowest terms.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Rational, 176400, 40, 147, {15361, 38401}, {24000, 24000}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter176_4kHz_To_48kHz::~CConverter176_4kHz_To_48kHz()
{
    deleteStages();
}
