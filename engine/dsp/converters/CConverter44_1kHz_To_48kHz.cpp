/*
 * Changes 44.1 kHz to 48 kHz in one rational stage, deleted with the converter.
 */
#include "engine/dsp/converters/CConverter44_1kHz_To_48kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter44_1kHz_To_48kHz::CConverter44_1kHz_To_48kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    // 44100 x 160 / 147 = 48000; 147 input samples correspond to 160 output samples.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Rational, 44100, 160, 147, {15361, 38401}, {22050, 22050}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter44_1kHz_To_48kHz::~CConverter44_1kHz_To_48kHz()
{
    deleteStages();
}
