#pragma once
// A converter of one stage.
#include "engine/dsp/converters/CConverterPcmOutputDspBase.h"

class CFirLpfBase;
struct FixedRatioStageDesign;

class CConverterPcmOutput1xStageDspBase : public CConverterPcmOutputDspBase
{
public:
    explicit CConverterPcmOutput1xStageDspBase(uint32_t channels);
    ~CConverterPcmOutput1xStageDspBase() override;

    int32_t getDownFactor() const override;
    int32_t getUpFactor() const override;
    int64_t getLatency() const override;
    void reset() override;
    int64_t process(float* const* input, float* const* output, int64_t frames) override;

    CFirLpfBase* getStage(int index) const { return index == 0 ? m_stage1 : nullptr; }

protected:
    /// Creates and designs the stages from the concrete converter's table (see createFixedRatioStage).
    void createStages(const FixedRatioStageDesign (&designs)[1], uint32_t channels, int32_t row);
    /// Deletes the stages; the concrete converter, which created them, calls it on destruction.
    void deleteStages();

    CFirLpfBase* m_stage1 = nullptr; // created and deleted by the concrete converter
};
