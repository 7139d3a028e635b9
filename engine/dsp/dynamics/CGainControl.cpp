#include "dynamics/CGainControl.h"

#include "util/SampleHelpers.h"

float CGainControl::setGainDb(float db)
{
    gainDb.store(db, std::memory_order_relaxed);
    factor.store(decibelsToGain(db), std::memory_order_relaxed);
    return db;
}

uint32_t CGainControl::process(float* const* planes, uint32_t count)
{
    const float f = getFactor();
    if (f == 1.0f || planes == nullptr || channelCount <= 0)
        return count;
    applyGain(planes, planes, count, static_cast<unsigned>(channelCount), f);
    return count;
}
