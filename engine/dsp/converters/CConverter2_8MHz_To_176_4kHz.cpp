/*
 * Takes 2.8224 MHz down by 16 in two decimation stages, the second of which subclasses may
 * redesign.
 */
#include "engine/dsp/converters/CConverter2_8MHz_To_176_4kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter2_8MHz_To_176_4kHz::CConverter2_8MHz_To_176_4kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput2xStageDspBase(channels)
{
    // 2822400 / 8 = 352800, / 2 = 176400; only the last stage carries the extra gain.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 2822400, 1, 8, {105, 129}, {158500, 135000}, 0.0},
        {FixedRatioStageKind::Decimation, 352800, 1, 2, {193, 481}, {88200, 88200}, kTwiceGainDb},
    };
    createStages(kStages, channels, row);
}

CConverter2_8MHz_To_176_4kHz::~CConverter2_8MHz_To_176_4kHz()
{
    deleteStages();
}
