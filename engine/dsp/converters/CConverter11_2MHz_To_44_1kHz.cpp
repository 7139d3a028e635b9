/*
 * Brings 11.2896 MHz input down to 44.1 kHz through three decimation stages, made in the
 * constructor and deleted in the destructor.
 */
#include "engine/dsp/converters/CConverter11_2MHz_To_44_1kHz.h"

#include "engine/dsp/converters/FixedRatioStages.h"

CConverter11_2MHz_To_44_1kHz::CConverter11_2MHz_To_44_1kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput3xStageDspBase(channels)
{
    // 11289600 / 16 = 705600, / 8 = 88200, / 2 = 44100; each entry's rate must be the previous
    // one's output.
    static const FixedRatioStageDesign kStages[] = {
        {FixedRatioStageKind::Decimation, 11289600, 1, 16, {137, 145}, {285000, 285000}, 0.0},
        {FixedRatioStageKind::Decimation, 705600, 1, 8, {105, 145}, {39625, 38000}, 0.0},
        {FixedRatioStageKind::Decimation, 88200, 1, 2, {193, 481}, {22050, 22050}, kTwiceGainDb},
    };
    createStages(kStages, channels, row);
}

CConverter11_2MHz_To_44_1kHz::~CConverter11_2MHz_To_44_1kHz()
{
    deleteStages();
}
