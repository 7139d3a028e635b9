#include "converters/CConverter44_1kHz_To_192kHz.h"

#include "converters/FixedRatioStages.h"
#include "fir/CFirLpfBase.h"

namespace
{
const FixedRatioStageDesign kStages[] = {
    {FixedRatioStageKind::Rational, 44100, 320, 147, {30721, 76801}, {22050, 22050}, 0.0},
    {FixedRatioStageKind::Oversampling, 96000, 2, 1, {33, 41}, {48000, 48000}, 0.0},
};
} // namespace

CConverter44_1kHz_To_192kHz::CConverter44_1kHz_To_192kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput2xStageDspBase(channels)
{
    m_stage1 = createFixedRatioStage(kStages[0], channels, row);
    m_stage2 = createFixedRatioStage(kStages[1], channels, row);
}

CConverter44_1kHz_To_192kHz::~CConverter44_1kHz_To_192kHz()
{
    delete m_stage1;
    m_stage1 = nullptr;
    delete m_stage2;
    m_stage2 = nullptr;
}
