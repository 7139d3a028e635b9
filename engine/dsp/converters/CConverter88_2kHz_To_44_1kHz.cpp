#include "engine/dsp/converters/CConverter88_2kHz_To_44_1kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter88_2kHz_To_44_1kHz::CConverter88_2kHz_To_44_1kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 88200, 1, 2, {193, 481}, {22050, 22050}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter88_2kHz_To_44_1kHz::~CConverter88_2kHz_To_44_1kHz()
{
    deleteStages();
}
