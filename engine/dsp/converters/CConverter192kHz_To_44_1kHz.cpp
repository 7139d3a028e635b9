#include "converters/CConverter192kHz_To_44_1kHz.h"

#include "converters/FixedRatioStages.h"
#include "fir/CFirLpfBase.h"

namespace
{
const FixedRatioStageDesign kStages[] = {
    {FixedRatioStageKind::Decimation, 192000, 1, 2, {33, 41}, {48000, 48000}, 0.0},
    {FixedRatioStageKind::Rational, 96000, 147, 320, {56449, 70561}, {22050, 22050}, 0.0},
};
} // namespace

CConverter192kHz_To_44_1kHz::CConverter192kHz_To_44_1kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput2xStageDspBase(channels)
{
    m_stage1 = createFixedRatioStage(kStages[0], channels, row);
    m_stage2 = createFixedRatioStage(kStages[1], channels, row);
}

CConverter192kHz_To_44_1kHz::~CConverter192kHz_To_44_1kHz()
{
    delete m_stage1;
    m_stage1 = nullptr;
    delete m_stage2;
    m_stage2 = nullptr;
}
