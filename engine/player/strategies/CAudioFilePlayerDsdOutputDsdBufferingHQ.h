#pragma once
// The DSD-source strategy with the high-quality filters of the rate-changing converters and smaller buffers.
#include "engine/player/strategies/CAudioFilePlayerDsdOutputDsdBuffering.h"

class CAudioFilePlayerDsdOutputDsdBufferingHQ : public CAudioFilePlayerDsdOutputDsdBuffering
{
public:
    static constexpr uint64_t kBufferBytes = 4096;

    CAudioFilePlayerDsdOutputDsdBufferingHQ(CRingBufferUnit* ring, CDsdPlayerDynamicControl* dynamicControl)
        : CAudioFilePlayerDsdOutputDsdBuffering(ring, dynamicControl, kBufferBytes, true)
    {
    }
};
