/*
 * Decimates 2.8224 MHz twice by whole numbers and leaves the remaining fraction to a rational
 * stage at a low rate.
 */
#include "engine/dsp/converters/CConverter2_8MHz_To_48kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter2_8MHz_To_48kHz::CConverter2_8MHz_To_48kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput3xStageDspBase(channels)
{
    // 2822400 / 7 = 403200, / 6 = 67200, then x 5 / 7 = 48000.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 2822400, 1, 7, {57, 73}, {182500, 165000}, 0.0},
        {FixedRatioStageKind::Decimation, 403200, 1, 6, {137, 177}, {31500, 31300}, 0.0},
        {FixedRatioStageKind::Rational, 67200, 5, 7, {673, 1681}, {24000, 24000}, kTwiceGainDb},
    };
    createStages(kStages, channels, row);
}

CConverter2_8MHz_To_48kHz::~CConverter2_8MHz_To_48kHz()
{
    deleteStages();
}
