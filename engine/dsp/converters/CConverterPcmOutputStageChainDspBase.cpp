#include "engine/dsp/converters/CConverterPcmOutputStageChainDspBase.h"

#include "engine/dsp/buffers/CSimpleBufferPcm.h"
#include "engine/dsp/converters/FixedRatioStages.h"
#include "engine/dsp/converters/StageChain.h"
#include "engine/dsp/fir/CFirLpfBase.h"

#include <algorithm>

template <int StageCount>
CConverterPcmOutputStageChainDspBase<StageCount>::CConverterPcmOutputStageChainDspBase(uint32_t channels)
    : CConverterPcmOutputDspBase(channels), m_buffer(new CSimpleBufferPcm(kBufferSize, channels & 0xffffu)),
      m_inputPositions(channels, nullptr), m_outputPositions(channels, nullptr)
{
}

template <int StageCount> CConverterPcmOutputStageChainDspBase<StageCount>::~CConverterPcmOutputStageChainDspBase()
{
    delete m_buffer;
}

template <int StageCount> CFirLpfBase* CConverterPcmOutputStageChainDspBase<StageCount>::getStage(int index) const
{
    return index >= 0 && index < StageCount ? m_stages[index] : nullptr;
}

template <int StageCount> int32_t CConverterPcmOutputStageChainDspBase<StageCount>::getDownFactor() const
{
    int64_t f = 1;
    for (const CFirLpfBase* s : m_stages)
        f *= s != nullptr ? s->getDownFactor() : 1;
    return int32_t(f);
}

template <int StageCount> int32_t CConverterPcmOutputStageChainDspBase<StageCount>::getUpFactor() const
{
    int64_t f = 1;
    for (const CFirLpfBase* s : m_stages)
        f *= s != nullptr ? s->getUpFactor() : 1;
    return int32_t(f);
}

template <int StageCount> int64_t CConverterPcmOutputStageChainDspBase<StageCount>::getLatency() const
{
    return chainLatency(m_stages, StageCount);
}

template <int StageCount> void CConverterPcmOutputStageChainDspBase<StageCount>::reset()
{
    for (CFirLpfBase* s : m_stages)
        if (s != nullptr)
            s->reset();
}

template <int StageCount>
int64_t CConverterPcmOutputStageChainDspBase<StageCount>::process(float* const* input, float* const* output,
                                                                  int64_t frames)
{
    if (frames <= 0 || m_buffer->getSize() == 0)
        return 0;
    for (const CFirLpfBase* s : m_stages)
        if (s == nullptr)
            return 0;
    CFirLpfBase* const first = m_stages[0];
    CFirLpfBase* const last = m_stages[StageCount - 1];
    // Input frames per chunk so that the first stage gives at most one buffer of output.
    const int64_t chunk = std::max<int64_t>(1, first->getDownFactor() * kBufferSize / first->getUpFactor());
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
        int32_t m = first->process(m_inputPositions.data(), buffer, int32_t(k));
        for (int i = 1; i < StageCount - 1; ++i)
            m = m_stages[i]->process(buffer, buffer, m);
        produced += last->process(buffer, m_outputPositions.data(), m);
    }
    return produced;
}

template <int StageCount>
void CConverterPcmOutputStageChainDspBase<StageCount>::createStages(const FixedRatioStageDesign (&designs)[StageCount],
                                                                    uint32_t channels, int32_t row)
{
    for (int i = 0; i < StageCount; ++i)
        m_stages[i] = createFixedRatioStage(designs[i], channels, row);
}

template <int StageCount> void CConverterPcmOutputStageChainDspBase<StageCount>::deleteStages()
{
    for (CFirLpfBase*& s : m_stages) {
        delete s;
        s = nullptr;
    }
}

template class CConverterPcmOutputStageChainDspBase<2>;
template class CConverterPcmOutputStageChainDspBase<3>;
