#include "converters/CConverter44_1kHz_To_176_4kHz.h"

#include "converters/FixedRatioStages.h"
#include "fir/CFirLpfBase.h"

namespace
{
const FixedRatioStageDesign kStages[] = {
    {FixedRatioStageKind::Oversampling, 44100, 2, 1, {193, 481}, {22050, 22050}, 0.0},
    {FixedRatioStageKind::Oversampling, 88200, 2, 1, {33, 41}, {42000, 42000}, 0.0},
};
} // namespace

CConverter44_1kHz_To_176_4kHz::CConverter44_1kHz_To_176_4kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput2xStageDspBase(channels)
{
    m_stage1 = createFixedRatioStage(kStages[0], channels, row);
    m_stage2 = createFixedRatioStage(kStages[1], channels, row);
}

CConverter44_1kHz_To_176_4kHz::~CConverter44_1kHz_To_176_4kHz()
{
    delete m_stage1;
    m_stage1 = nullptr;
    delete m_stage2;
    m_stage2 = nullptr;
}
