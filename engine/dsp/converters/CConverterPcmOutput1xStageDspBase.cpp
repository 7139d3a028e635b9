#include "engine/dsp/converters/CConverterPcmOutput1xStageDspBase.h"

#include "engine/dsp/converters/FixedRatioStages.h"
#include "engine/dsp/fir/CFirLpfBase.h"

CConverterPcmOutput1xStageDspBase::CConverterPcmOutput1xStageDspBase(uint32_t channels)
    : CConverterPcmOutputDspBase(channels)
{
}

CConverterPcmOutput1xStageDspBase::~CConverterPcmOutput1xStageDspBase() = default;

int32_t CConverterPcmOutput1xStageDspBase::getDownFactor() const
{
    return m_stage1 != nullptr ? int32_t(m_stage1->getDownFactor()) : 1;
}

int32_t CConverterPcmOutput1xStageDspBase::getUpFactor() const
{
    return m_stage1 != nullptr ? int32_t(m_stage1->getUpFactor()) : 1;
}

int64_t CConverterPcmOutput1xStageDspBase::getLatency() const
{
    return m_stage1 != nullptr ? m_stage1->getDelay() : 0;
}

void CConverterPcmOutput1xStageDspBase::reset()
{
    if (m_stage1 != nullptr)
        m_stage1->reset();
}

int64_t CConverterPcmOutput1xStageDspBase::process(float* const* input, float* const* output, int64_t frames)
{
    if (m_stage1 == nullptr || frames <= 0)
        return 0;
    return int64_t(m_stage1->process(input, output, int32_t(frames)));
}

void CConverterPcmOutput1xStageDspBase::createStages(const FixedRatioStageDesign (&designs)[1], uint32_t channels,
                                                     int32_t row)
{
    m_stage1 = createFixedRatioStage(designs[0], channels, row);
}

void CConverterPcmOutput1xStageDspBase::deleteStages()
{
    delete m_stage1;
    m_stage1 = nullptr;
}
