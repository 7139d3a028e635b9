#include "converters/CConverter44_1kHz_To_48kHz.h"

#include "converters/FixedRatioStages.h"
#include "fir/CFirLpfBase.h"

namespace
{
const FixedRatioStageDesign kStages[] = {
    {FixedRatioStageKind::Rational, 44100, 160, 147, {15361, 38401}, {22050, 22050}, 0.0},
};
} // namespace

CConverter44_1kHz_To_48kHz::CConverter44_1kHz_To_48kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput1xStageDspBase(channels)
{
    m_stage1 = createFixedRatioStage(kStages[0], channels, row);
}

CConverter44_1kHz_To_48kHz::~CConverter44_1kHz_To_48kHz()
{
    delete m_stage1;
    m_stage1 = nullptr;
}
