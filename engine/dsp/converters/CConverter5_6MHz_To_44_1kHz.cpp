#include "engine/dsp/converters/CConverter5_6MHz_To_44_1kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter5_6MHz_To_44_1kHz::CConverter5_6MHz_To_44_1kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput3xStageDspBase(channels)
{
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 5644800, 1, 8, {65, 81}, {333000, 290000}, 0.0},
        {FixedRatioStageKind::Decimation, 705600, 1, 8, {105, 137}, {39625, 38000}, 0.0},
        {FixedRatioStageKind::Decimation, 88200, 1, 2, {193, 481}, {22050, 22050}, kTwiceGainDb},
    };
    createStages(kStages, channels, row);
}

CConverter5_6MHz_To_44_1kHz::~CConverter5_6MHz_To_44_1kHz()
{
    deleteStages();
}
