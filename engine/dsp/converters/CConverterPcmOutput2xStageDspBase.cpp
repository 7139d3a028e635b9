#include "engine/dsp/converters/CConverterPcmOutput2xStageDspBase.h"

#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/converters/FixedRatioStages.h"
#include "engine/dsp/converters/StageChain.h"
#include "engine/dsp/fir/CFirLpfBase.h"

#include <algorithm>

CConverterPcmOutput2xStageDspBase::CConverterPcmOutput2xStageDspBase(uint32_t channels)
    : CConverterPcmOutputDspBase(channels), m_buffer(new CSimpleBufferPcm(kBufferSize, channels & 0xffffu)),
      m_inputPositions(channels, nullptr), m_outputPositions(channels, nullptr)
{
}

CConverterPcmOutput2xStageDspBase::~CConverterPcmOutput2xStageDspBase()
{
    delete m_buffer;
}

CFirLpfBase* CConverterPcmOutput2xStageDspBase::getStage(int index) const
{
    const CFirLpfBase* const stages[] = {m_stage1, m_stage2};
    return index >= 0 && index < 2 ? const_cast<CFirLpfBase*>(stages[index]) : nullptr;
}

int32_t CConverterPcmOutput2xStageDspBase::getDownFactor() const
{
    int64_t f = 1;
    for (const CFirLpfBase* s : {m_stage1, m_stage2})
        f *= s != nullptr ? s->getDownFactor() : 1;
    return int32_t(f);
}

int32_t CConverterPcmOutput2xStageDspBase::getUpFactor() const
{
    int64_t f = 1;
    for (const CFirLpfBase* s : {m_stage1, m_stage2})
        f *= s != nullptr ? s->getUpFactor() : 1;
    return int32_t(f);
}

int64_t CConverterPcmOutput2xStageDspBase::getLatency() const
{
    const CFirLpfBase* const stages[] = {m_stage1, m_stage2};
    return chainLatency(stages, 2);
}

void CConverterPcmOutput2xStageDspBase::reset()
{
    for (CFirLpfBase* s : {m_stage1, m_stage2})
        if (s != nullptr)
            s->reset();
}

int64_t CConverterPcmOutput2xStageDspBase::process(float* const* input, float* const* output, int64_t frames)
{
    if (frames <= 0 || m_stage1 == nullptr || m_stage2 == nullptr || m_buffer->getSize() == 0)
        return 0;
    // Input frames per chunk so that stage 1 gives at most one buffer of output.
    const int64_t chunk = std::max<int64_t>(1, m_stage1->getDownFactor() * kBufferSize / m_stage1->getUpFactor());
    float* const* buffer = m_buffer->getChannelBuffers();
    const size_t channels = m_inputPositions.size();
    int64_t consumed = 0, produced = 0;
    while (consumed < frames) {
        for (size_t c = 0; c < channels; ++c) {
            m_inputPositions[c] = input[c] + consumed;
            m_outputPositions[c] = output[c] + produced;
        }
        const int64_t k = std::min(frames - consumed, chunk);
        consumed += k;
        const int32_t m = m_stage1->process(m_inputPositions.data(), buffer, int32_t(k));
        produced += m_stage2->process(buffer, m_outputPositions.data(), m);
    }
    return produced;
}

void CConverterPcmOutput2xStageDspBase::createStages(const FixedRatioStageDesign (&designs)[2], uint32_t channels,
                                                     int32_t row)
{
    m_stage1 = createFixedRatioStage(designs[0], channels, row);
    m_stage2 = createFixedRatioStage(designs[1], channels, row);
}

void CConverterPcmOutput2xStageDspBase::deleteStages()
{
    delete m_stage1;
    m_stage1 = nullptr;
    delete m_stage2;
    m_stage2 = nullptr;
}
