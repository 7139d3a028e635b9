/*
 * Raises 48 kHz to 176.4 kHz in one rational stage, deleted with the converter.
 */
#include "engine/dsp/converters/CConverter48kHz_To_176_4kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter48kHz_To_176_4kHz::CConverter48kHz_To_176_4kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    // 48000 x 147 / 40 = 176400; 40 input samples correspond to 147 output samples.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Rational, 48000, 147, 40, {14113, 35281}, {24000, 24000}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter48kHz_To_176_4kHz::~CConverter48kHz_To_176_4kHz()
{
    deleteStages();
}
