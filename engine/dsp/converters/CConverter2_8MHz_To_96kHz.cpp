/*
 * Brings 2.8224 MHz to 96 kHz by two whole-number decimations and a closing 5/7 rational stage.
 */
#include "engine/dsp/converters/CConverter2_8MHz_To_96kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter2_8MHz_To_96kHz::CConverter2_8MHz_To_96kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput3xStageDspBase(channels)
{
    // 2822400 / 7 = 403200, / 3 = 134400, then x 5 / 7 = 96000.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 2822400, 1, 7, {65, 81}, {192000, 175000}, 0.0},
        {FixedRatioStageKind::Decimation, 403200, 1, 3, {65, 97}, {61500, 63000}, 0.0},
        {FixedRatioStageKind::Rational, 134400, 5, 7, {673, 1681}, {48000, 48000}, kTwiceGainDb},
    };
    createStages(kStages, channels, row);
}

CConverter2_8MHz_To_96kHz::~CConverter2_8MHz_To_96kHz()
{
    deleteStages();
}
