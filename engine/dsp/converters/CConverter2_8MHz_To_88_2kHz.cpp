#include "converters/CConverter2_8MHz_To_88_2kHz.h"

#include "converters/FixedRatioStages.h"
#include "fir/CFirLpfBase.h"

namespace
{
const FixedRatioStageDesign kStages[] = {
    {FixedRatioStageKind::Decimation, 2822400, 1, 8, {81, 97}, {167000, 150000}, 0.0},
    {FixedRatioStageKind::Decimation, 352800, 1, 2, {33, 41}, {84000, 80000}, 0.0},
    {FixedRatioStageKind::Decimation, 176400, 1, 2, {193, 481}, {44100, 44100}, kTwiceGainDb},
};
} // namespace

CConverter2_8MHz_To_88_2kHz::CConverter2_8MHz_To_88_2kHz(uint32_t channels, int32_t row)
    : CConverterPcmOutput3xStageDspBase(channels)
{
    m_stage1 = createFixedRatioStage(kStages[0], channels, row);
    m_stage2 = createFixedRatioStage(kStages[1], channels, row);
    m_stage3 = createFixedRatioStage(kStages[2], channels, row);
}

CConverter2_8MHz_To_88_2kHz::~CConverter2_8MHz_To_88_2kHz()
{
    delete m_stage1;
    m_stage1 = nullptr;
    delete m_stage2;
    m_stage2 = nullptr;
    delete m_stage3;
    m_stage3 = nullptr;
}
