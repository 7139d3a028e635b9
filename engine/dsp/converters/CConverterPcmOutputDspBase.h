#pragma once
// Fixed-ratio converter interface: float planes at one rate in, float planes at another out.
#include "engine/dsp/converters/CConverterDspBase.h"

class CConverterPcmOutputDspBase : public CConverterDspBase
{
public:
    explicit CConverterPcmOutputDspBase(uint32_t channels) : CConverterDspBase(channels) {}
    ~CConverterPcmOutputDspBase() override = default;

    /// Converts `frames` input frames (the input is only read); the output planes need room for
    /// frames x up / down frames, rounded up. Returns the output frames.
    virtual int64_t process(float* const* input, float* const* output, int64_t frames) = 0;
};
