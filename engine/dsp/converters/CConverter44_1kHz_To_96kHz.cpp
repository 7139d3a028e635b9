/*
 * Changes 44.1 kHz to 96 kHz directly, without an intermediate rate, in one rational stage.
 */
#include "engine/dsp/converters/CConverter44_1kHz_To_96kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter44_1kHz_To_96kHz::CConverter44_1kHz_To_96kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    // 44100 x 320 / 147 = 96000; 147 input samples correspond to 320 output samples.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Rational, 44100, 320, 147, {30721, 76801}, {22050, 22050}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter44_1kHz_To_96kHz::~CConverter44_1kHz_To_96kHz()
{
    deleteStages();
}
