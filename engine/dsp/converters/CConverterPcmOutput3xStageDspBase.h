#pragma once
// A converter of three stages; the second works in place in the 1024-sample intermediate buffer.
#include "engine/dsp/converters/CConverterPcmOutputDspBase.h"

#include <vector>

class CFirLpfBase;
struct FixedRatioStageDesign;
class CSimpleBufferPcm;

class CConverterPcmOutput3xStageDspBase : public CConverterPcmOutputDspBase
{
public:
    static constexpr int64_t kBufferSize = 1024;

    explicit CConverterPcmOutput3xStageDspBase(uint32_t channels);
    ~CConverterPcmOutput3xStageDspBase() override;

    int32_t getDownFactor() const override;
    int32_t getUpFactor() const override;
    int64_t getLatency() const override;
    void reset() override;
    int64_t process(float* const* input, float* const* output, int64_t frames) override;

    CFirLpfBase* getStage(int index) const;

protected:
    /// Creates and designs the stages from the concrete converter's table (see createFixedRatioStage).
    void createStages(const FixedRatioStageDesign (&designs)[3], uint32_t channels, int32_t row);
    /// Deletes the stages; the concrete converter, which created them, calls it on destruction.
    void deleteStages();

    CFirLpfBase* m_stage1 = nullptr; // created and deleted by the concrete converter
    CFirLpfBase* m_stage2 = nullptr;
    CFirLpfBase* m_stage3 = nullptr;
    CSimpleBufferPcm* m_buffer = nullptr;
    std::vector<float*> m_inputPositions;
    std::vector<float*> m_outputPositions;
};
