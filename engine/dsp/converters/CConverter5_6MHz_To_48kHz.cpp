#include "engine/dsp/converters/CConverter5_6MHz_To_48kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter5_6MHz_To_48kHz::CConverter5_6MHz_To_48kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput3xStageDspBase(channels)
{
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 5644800, 1, 7, {57, 73}, {388000, 320000}, 0.0},
        {FixedRatioStageKind::Decimation, 806400, 1, 12, {273, 345}, {30000, 31000}, 0.0},
        {FixedRatioStageKind::Rational, 67200, 5, 7, {673, 1681}, {24000, 24000}, kTwiceGainDb},
    };
    createStages(kStages, channels, row);
}

CConverter5_6MHz_To_48kHz::~CConverter5_6MHz_To_48kHz()
{
    deleteStages();
}
