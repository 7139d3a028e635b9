/*
 * Lowers 48 kHz to 44.1 kHz in one rational stage, deleted with the converter.
 */
#include "engine/dsp/converters/CConverter48kHz_To_44_1kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter48kHz_To_44_1kHz::CConverter48kHz_To_44_1kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    // 48000 x 147 / 160 = 44100; 22050 is half the output rate, the lower of the two.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Rational, 48000, 147, 160, {14113, 35281}, {22050, 22050}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter48kHz_To_44_1kHz::~CConverter48kHz_To_44_1kHz()
{
    deleteStages();
}
