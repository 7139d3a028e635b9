#include "converters/CConverter44_1kHz_To_88_2kHz.h"

#include "converters/FixedRatioStages.h"
#include "fir/CFirLpfBase.h"

namespace
{
const FixedRatioStageDesign kStages[] = {
    {FixedRatioStageKind::Oversampling, 44100, 2, 1, {193, 481}, {22050, 22050}, 0.0},
};
} // namespace

CConverter44_1kHz_To_88_2kHz::CConverter44_1kHz_To_88_2kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    m_stage1 = createFixedRatioStage(kStages[0], channels, row);
}

CConverter44_1kHz_To_88_2kHz::~CConverter44_1kHz_To_88_2kHz()
{
    delete m_stage1;
    m_stage1 = nullptr;
}
