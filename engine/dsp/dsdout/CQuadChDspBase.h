#pragma once
// A worker that processes four channels side by side, one per lane.
#include <cstdint>

class CQuadChDspBase
{
public:
    virtual ~CQuadChDspBase() = default;

    virtual void resetAll() = 0;
    virtual void resetLane(int lane) = 0;
    /// Four input and four output planes (one per lane); returns the samples processed.
    virtual int process(const float* const* input, uint8_t* const* output, int count) = 0;
};
