#pragma once
// Converter for a source rate outside the fixed-ratio table: a front stage (FrontStages.h) takes the source to a
// rate of the table, or straight to the output rate, and the table's converter for that rate takes it on to the
// output. The front stage is designed with the table's quality, so the source's images and aliases are rejected
// as well as those of a table rate, with unity gain in the passband.
#include "engine/dsp/converters/CConverterPcmOutputDspBase.h"

#include <memory>
#include <vector>

class CFirLpfBase;
class CSimpleBufferPcm;

class CConverterFrontStageChain : public CConverterPcmOutputDspBase
{
public:
    /// Intermediate buffer between the front stage and the next converter, in frames per channel.
    static constexpr int64_t kBufferSize = 1024;

    /// Runs `front`, then `next` (the converter from the front stage's output rate to the output rate; null when
    /// that is the output rate).
    CConverterFrontStageChain(uint32_t channels, std::unique_ptr<CFirLpfBase> front,
                              std::unique_ptr<CConverterPcmOutputDspBase> next);
    ~CConverterFrontStageChain() override;

    int32_t getDownFactor() const override;
    int32_t getUpFactor() const override;
    /// The front stage's delay plus the next converter's, referred back to the input rate.
    int64_t getLatency() const override;
    void reset() override;
    int64_t process(float* const* input, float* const* output, int64_t frames) override;

    const CFirLpfBase* getFrontStage() const { return front.get(); }
    /// The converter after the front stage, null when there is none.
    const CConverterPcmOutputDspBase* getNext() const { return next.get(); }

private:
    std::unique_ptr<CFirLpfBase> front;
    std::unique_ptr<CConverterPcmOutputDspBase> next;
    std::unique_ptr<CSimpleBufferPcm> buffer;
    std::vector<float*> inputPositions;
    std::vector<float*> outputPositions;
};
