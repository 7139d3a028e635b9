/*
 * Reaches 192 kHz by a whole-number decimation followed by a rational stage, because 2822400 /
 * 192000 is not a whole number.
 */
#include "engine/dsp/converters/CConverter2_8MHz_To_192kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter2_8MHz_To_192kHz::CConverter2_8MHz_To_192kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput2xStageDspBase(channels)
{
    // 2822400 / 7 = 403200, then 403200 x 10 / 21 = 192000.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 2822400, 1, 7, {77, 105}, {162000, 160000}, 0.0},
        {FixedRatioStageKind::Rational, 403200, 10, 21, {8065, 20161}, {96000, 96000}, kTwiceGainDb},
    };
    createStages(kStages, channels, row);
}

CConverter2_8MHz_To_192kHz::~CConverter2_8MHz_To_192kHz()
{
    deleteStages();
}
