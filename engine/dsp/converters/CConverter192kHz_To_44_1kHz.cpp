/*
 * Halves 192 kHz first, so that the rational stage which reaches 44.1 kHz works from the lower
 * rate.
 */
#include "engine/dsp/converters/CConverter192kHz_To_44_1kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter192kHz_To_44_1kHz::CConverter192kHz_To_44_1kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput2xStageDspBase(channels)
{
    // 192000 / 2 = 96000, then 96000 x 147 / 320 = 44100.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 192000, 1, 2, {33, 41}, {48000, 48000}, 0.0},
        {FixedRatioStageKind::Rational, 96000, 147, 320, {56449, 70561}, {22050, 22050}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter192kHz_To_44_1kHz::~CConverter192kHz_To_44_1kHz()
{
    deleteStages();
}
