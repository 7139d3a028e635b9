#include "engine/dsp/converters/CConverter88_2kHz_To_48kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter88_2kHz_To_48kHz::CConverter88_2kHz_To_48kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Rational, 88200, 80, 147, {15361, 38401}, {24000, 24000}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter88_2kHz_To_48kHz::~CConverter88_2kHz_To_48kHz()
{
    deleteStages();
}
