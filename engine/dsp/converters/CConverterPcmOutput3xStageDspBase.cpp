#include "engine/dsp/converters/CConverterPcmOutput3xStageDspBase.h"

#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/converters/FixedRatioStages.h"
#include "engine/dsp/converters/StageChain.h"
#include "engine/dsp/fir/CFirLpfBase.h"

#include <algorithm>

CConverterPcmOutput3xStageDspBase::CConverterPcmOutput3xStageDspBase(uint32_t channels)
    : CConverterPcmOutputDspBase(channels), m_buffer(new CSimpleBufferPcm(kBufferSize, channels & 0xffffu)),
      m_inputPositions(channels, nullptr), m_outputPositions(channels, nullptr)
{
}

CConverterPcmOutput3xStageDspBase::~CConverterPcmOutput3xStageDspBase()
{
    delete m_buffer;
}

CFirLpfBase* CConverterPcmOutput3xStageDspBase::getStage(int index) const
{
    const CFirLpfBase* const stages[] = {m_stage1, m_stage2, m_stage3};
    return index >= 0 && index < 3 ? const_cast<CFirLpfBase*>(stages[index]) : nullptr;
}

int32_t CConverterPcmOutput3xStageDspBase::getDownFactor() const
{
    int64_t f = 1;
    for (const CFirLpfBase* s : {m_stage1, m_stage2, m_stage3})
        f *= s != nullptr ? s->getDownFactor() : 1;
    return int32_t(f);
}

int32_t CConverterPcmOutput3xStageDspBase::getUpFactor() const
{
    int64_t f = 1;
    for (const CFirLpfBase* s : {m_stage1, m_stage2, m_stage3})
        f *= s != nullptr ? s->getUpFactor() : 1;
    return int32_t(f);
}

int64_t CConverterPcmOutput3xStageDspBase::getLatency() const
{
    const CFirLpfBase* const stages[] = {m_stage1, m_stage2, m_stage3};
    return chainLatency(stages, 3);
}

void CConverterPcmOutput3xStageDspBase::reset()
{
    for (CFirLpfBase* s : {m_stage1, m_stage2, m_stage3})
        if (s != nullptr)
            s->reset();
}

int64_t CConverterPcmOutput3xStageDspBase::process(float* const* input, float* const* output, int64_t frames)
{
    if (frames <= 0 || m_stage1 == nullptr || m_stage2 == nullptr || m_stage3 == nullptr || m_buffer->getSize() == 0)
        return 0;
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
        const int32_t m1 = m_stage1->process(m_inputPositions.data(), buffer, int32_t(k));
        // Stage 2 decimates in place: its outputs never overtake its inputs.
        const int32_t m2 = m_stage2->process(buffer, buffer, m1);
        produced += m_stage3->process(buffer, m_outputPositions.data(), m2);
    }
    return produced;
}

void CConverterPcmOutput3xStageDspBase::createStages(const FixedRatioStageDesign (&designs)[3], uint32_t channels,
                                                     int32_t row)
{
    m_stage1 = createFixedRatioStage(designs[0], channels, row);
    m_stage2 = createFixedRatioStage(designs[1], channels, row);
    m_stage3 = createFixedRatioStage(designs[2], channels, row);
}

void CConverterPcmOutput3xStageDspBase::deleteStages()
{
    delete m_stage1;
    m_stage1 = nullptr;
    delete m_stage2;
    m_stage2 = nullptr;
    delete m_stage3;
    m_stage3 = nullptr;
}
