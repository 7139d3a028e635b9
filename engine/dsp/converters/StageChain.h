#pragma once
// Latency of a chain of stages, each later stage's delay referred back to the chain's input rate.
#include "engine/dsp/fir/CFirLpfBase.h"

#include <cstdint>

inline int64_t chainLatency(const CFirLpfBase* const* stages, int count)
{
    int64_t latency = 0, num = 1, den = 1;
    for (int i = 0; i < count; ++i) {
        const CFirLpfBase* s = stages[i];
        if (s == nullptr)
            continue;
        if (i == 0)
            latency += s->getDelay();
        else if (den != 0)
            latency += s->getDelay() * num / den;
        num *= s->getDownFactor();
        den *= s->getUpFactor();
    }
    return latency;
}
