/*
 * Divides the rate by four as two halvings, whose stages live from the constructor to the
 * destructor.
 */
#include "engine/dsp/converters/CConverter176_4kHz_To_44_1kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter176_4kHz_To_44_1kHz::CConverter176_4kHz_To_44_1kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput2xStageDspBase(channels)
{
    // 176400 / 2 = 88200, / 2 = 44100; the larger designs sit in the last stage, at the lower
    // rate.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 176400, 1, 2, {33, 41}, {42000, 42000}, 0.0},
        {FixedRatioStageKind::Decimation, 88200, 1, 2, {193, 481}, {22050, 22050}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter176_4kHz_To_44_1kHz::~CConverter176_4kHz_To_44_1kHz()
{
    deleteStages();
}
