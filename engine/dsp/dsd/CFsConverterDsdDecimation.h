#pragma once
// DSD-to-float conversion at half the source rate (5644800 Hz to 2822400 Hz): expand, decimate by 2, then the
// DSD low-pass at 2822400 Hz.
#include "engine/dsp/dsd/CFsConverterDsdBase.h"

class CDecimationFilter;
class CSimpleBufferPcm;

class CFsConverterDsdDecimation : public CFsConverterDsdBase
{
public:
    static constexpr uint64_t kChunkSamples = 8192;

    CFsConverterDsdDecimation(uint32_t channels, bool highQuality);
    ~CFsConverterDsdDecimation() override;

    void reset() override;
    /// Decimator delay + 2 x DSD filter delay, in input samples.
    int64_t getDelay() const override;
    uint64_t getInputCount(uint64_t outputSamples) const override { return 2 * outputSamples; }
    bool isFiltering() const override { return true; }
    /// Works through the input in chunks of 8192 samples; returns half the whole bytes' samples.
    uint64_t process(const uint8_t* const* dsd, float* const* output, uint64_t samples) override;

    const CDecimationFilter* getDecimator() const { return decimator; }

private:
    uint32_t channels;
    CSimpleBufferPcm* floatBuffer;     // owned, 8192 samples per channel
    CSimpleBufferPcm* decimatedBuffer; // owned, 4096 samples per channel
    CDecimationFilter* decimator;      // owned
};
