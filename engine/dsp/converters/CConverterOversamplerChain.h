#pragma once
// Converter for a source rate outside the fixed-ratio table (8, 11.025, 16, 22.05, 32 kHz and the like): an
// integer oversampler takes the source up to a rate of the table, or straight to the output rate, and the table's
// converter for that rate takes it on to the output. The oversampler is designed as the table's own oversamplers
// are (120 dB, 96 taps per phase, cut off at the source's Nyquist frequency), so the source's images are rejected
// as well as those of a table rate, with unity gain in the passband.
#include "engine/dsp/converters/CConverterPcmOutputDspBase.h"

#include <memory>
#include <vector>

class COversamplingFilter;
class CSimpleBufferPcm;

class CConverterOversamplerChain : public CConverterPcmOutputDspBase
{
public:
    /// Intermediate buffer between the oversampler and the next converter, in frames per channel.
    static constexpr int64_t kBufferSize = 1024;
    /// The oversampler's length: this many taps per phase, plus one (193 taps for a factor of 2, as the table's).
    static constexpr int32_t kTapsPerPhase = 96;
    static constexpr double kAttenuationDb = 120.0;

    /// Oversamples `inputRate` by `factor` (2 ... 511), then runs `next` (the converter from inputRate x factor to
    /// the output rate; null when that is the output rate).
    CConverterOversamplerChain(uint32_t channels, int32_t inputRate, int32_t factor,
                               std::unique_ptr<CConverterPcmOutputDspBase> next);
    ~CConverterOversamplerChain() override;

    int32_t getDownFactor() const override;
    int32_t getUpFactor() const override;
    /// The oversampler's delay plus the next converter's, referred back to the input rate.
    int64_t getLatency() const override;
    void reset() override;
    int64_t process(float* const* input, float* const* output, int64_t frames) override;

    const COversamplingFilter* getOversampler() const { return oversampler.get(); }
    /// The converter after the oversampler, null when there is none.
    const CConverterPcmOutputDspBase* getNext() const { return next.get(); }

private:
    std::unique_ptr<COversamplingFilter> oversampler;
    std::unique_ptr<CConverterPcmOutputDspBase> next;
    std::unique_ptr<CSimpleBufferPcm> buffer;
    std::vector<float*> inputPositions;
    std::vector<float*> outputPositions;
};
