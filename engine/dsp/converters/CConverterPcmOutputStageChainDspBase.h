#pragma once
// A converter of StageCount stages chained through one 1024-sample intermediate buffer: the first stage writes
// into it, the middle stages decimate in place in it (their outputs never overtake their inputs), the last
// writes the output. The two- and three-stage converter bases are this chain with their stage count.
#include "engine/dsp/converters/CConverterPcmOutputDspBase.h"

#include <vector>

class CFirLpfBase;
struct FixedRatioStageDesign;
class CSimpleBufferPcm;

template <int StageCount> class CConverterPcmOutputStageChainDspBase : public CConverterPcmOutputDspBase
{
    static_assert(StageCount >= 2, "a chain has a first and a last stage");

public:
    static constexpr int64_t kBufferSize = 1024;

    explicit CConverterPcmOutputStageChainDspBase(uint32_t channels);
    ~CConverterPcmOutputStageChainDspBase() override;

    int32_t getDownFactor() const override;
    int32_t getUpFactor() const override;
    int64_t getLatency() const override;
    void reset() override;
    int64_t process(float* const* input, float* const* output, int64_t frames) override;

    /// The stage at index (0 first), null outside the chain.
    CFirLpfBase* getStage(int index) const;

protected:
    /// Creates and designs the stages from the concrete converter's table (see createFixedRatioStage).
    void createStages(const FixedRatioStageDesign (&designs)[StageCount], uint32_t channels, int32_t row);
    /// Deletes the stages; the concrete converter, which created them, calls it on destruction.
    void deleteStages();

    CFirLpfBase* m_stages[StageCount] = {}; // created and deleted by the concrete converter
    CSimpleBufferPcm* m_buffer = nullptr;
    std::vector<float*> m_inputPositions;
    std::vector<float*> m_outputPositions;
};

extern template class CConverterPcmOutputStageChainDspBase<2>;
extern template class CConverterPcmOutputStageChainDspBase<3>;
