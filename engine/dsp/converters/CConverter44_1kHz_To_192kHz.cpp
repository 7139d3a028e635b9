/*
 * Goes from 44.1 kHz to 96 kHz by a rational stage, then doubles the result.
 */
#include "engine/dsp/converters/CConverter44_1kHz_To_192kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter44_1kHz_To_192kHz::CConverter44_1kHz_To_192kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput2xStageDspBase(channels)
{
    // 44100 x 320 / 147 = 96000, x 2 = 192000, so the second entry starts from 96000.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Rational, 44100, 320, 147, {30721, 76801}, {22050, 22050}, 0.0},
        {FixedRatioStageKind::Oversampling, 96000, 2, 1, {33, 41}, {48000, 48000}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter44_1kHz_To_192kHz::~CConverter44_1kHz_To_192kHz()
{
    deleteStages();
}
