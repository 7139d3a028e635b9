/*
 * Divides 2.8224 MHz by 64 in three decimation stages, which the destructor deletes again.
 */
#include "engine/dsp/converters/CConverter2_8MHz_To_44_1kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter2_8MHz_To_44_1kHz::CConverter2_8MHz_To_44_1kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput3xStageDspBase(channels)
{
    // 2822400 / 8 = 352800, / 4 = 88200, / 2 = 44100; a changed ratio must be matched in the rates
    // of the entries after it.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 2822400, 1, 8, {73, 81}, {168000, 150000}, 0.0},
        {FixedRatioStageKind::Decimation, 352800, 1, 4, {57, 73}, {41000, 41000}, 0.0},
        {FixedRatioStageKind::Decimation, 88200, 1, 2, {193, 481}, {22050, 22050}, kTwiceGainDb},
    };
    createStages(kStages, channels, row);
}

CConverter2_8MHz_To_44_1kHz::~CConverter2_8MHz_To_44_1kHz()
{
    deleteStages();
}
