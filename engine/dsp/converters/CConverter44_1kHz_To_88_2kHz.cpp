/*
 * Doubles 44.1 kHz to 88.2 kHz in one oversampling stage, deleted with the converter.
 */
#include "engine/dsp/converters/CConverter44_1kHz_To_88_2kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter44_1kHz_To_88_2kHz::CConverter44_1kHz_To_88_2kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    // Each pair gives the row 0 value first, then that of row 1.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Oversampling, 44100, 2, 1, {193, 481}, {22050, 22050}, 0.0},
    };
    createStages(kStages, channels, row);
}

CConverter44_1kHz_To_88_2kHz::~CConverter44_1kHz_To_88_2kHz()
{
    deleteStages();
}
