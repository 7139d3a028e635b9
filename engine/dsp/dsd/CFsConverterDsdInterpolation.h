#pragma once
// DSD-to-float conversion at twice the source rate (2822400 Hz to 5644800 Hz): expand, the DSD low-pass at
// 2822400 Hz, then upsampling by 2.
#include "engine/dsp/dsd/CFsConverterDsdBase.h"

class COversamplingFilter;
class CSimpleBufferPcm;

class CFsConverterDsdInterpolation : public CFsConverterDsdBase
{
public:
    static constexpr uint64_t kChunkSamples = 8192;

    CFsConverterDsdInterpolation(uint32_t channels, bool highQuality);
    ~CFsConverterDsdInterpolation() override;

    void reset() override;
    /// DSD filter delay + oversampler delay, in input samples.
    int64_t getDelay() const override;
    uint64_t getInputCount(uint64_t outputSamples) const override { return outputSamples / 2; }
    bool isFiltering() const override { return true; }
    /// Works through the input in chunks of 8192 samples; returns twice the whole bytes' samples.
    uint64_t process(const uint8_t* const* dsd, float* const* output, uint64_t samples) override;

    const COversamplingFilter* getOversampler() const { return oversampler; }

private:
    uint32_t channels;
    CSimpleBufferPcm* floatBuffer;    // owned, 8192 samples per channel
    COversamplingFilter* oversampler; // owned
};
