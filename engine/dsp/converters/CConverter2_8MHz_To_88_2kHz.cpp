/*
 * Divides 2.8224 MHz by 32 in three decimation stages, with the largest designs left to the last
 * and slowest one.
 */
#include "engine/dsp/converters/CConverter2_8MHz_To_88_2kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter2_8MHz_To_88_2kHz::CConverter2_8MHz_To_88_2kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput3xStageDspBase(channels)
{
    // 2822400 / 8 = 352800, / 2 = 176400, / 2 = 88200; the gain is applied once, in the last
    // entry.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 2822400, 1, 8, {81, 97}, {167000, 150000}, 0.0},
        {FixedRatioStageKind::Decimation, 352800, 1, 2, {33, 41}, {84000, 80000}, 0.0},
        {FixedRatioStageKind::Decimation, 176400, 1, 2, {193, 481}, {44100, 44100}, kTwiceGainDb},
    };
    createStages(kStages, channels, row);
}

CConverter2_8MHz_To_88_2kHz::~CConverter2_8MHz_To_88_2kHz()
{
    deleteStages();
}
