#include "engine/dsp/converters/CConverter96kHz_To_44_1kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter96kHz_To_44_1kHz::CConverter96kHz_To_44_1kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Rational, 96000, 147, 320, {56449, 70561}, {22050, 22050}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter96kHz_To_44_1kHz::~CConverter96kHz_To_44_1kHz()
{
    deleteStages();
}
