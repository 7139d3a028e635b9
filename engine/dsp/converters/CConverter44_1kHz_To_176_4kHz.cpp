/*
 * Raises the rate fourfold as two doublings, in the reverse order of a two-step decimation.
 */
#include "engine/dsp/converters/CConverter44_1kHz_To_176_4kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter44_1kHz_To_176_4kHz::CConverter44_1kHz_To_176_4kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput2xStageDspBase(channels)
{
    // 44100 x 2 = 88200, x 2 = 176400; the larger designs come first, at the lower rate.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Oversampling, 44100, 2, 1, {193, 481}, {22050, 22050}, 0.0},
        {FixedRatioStageKind::Oversampling, 88200, 2, 1, {33, 41}, {42000, 42000}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter44_1kHz_To_176_4kHz::~CConverter44_1kHz_To_176_4kHz()
{
    deleteStages();
}
