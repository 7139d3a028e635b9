#include "engine/dsp/dynamics/CGainControl.h"

#include "engine/dsp/dynamics/GainRamp.h"
#include "engine/foundation/util/SampleHelpers.h"

float CGainControl::setGainDb(float db)
{
    gainDb.store(db, std::memory_order_relaxed);
    factor.store(decibelsToGain(db), std::memory_order_relaxed);
    return db;
}

uint32_t CGainControl::process(float* const* planes, uint32_t count)
{
    const float target = getFactor();
    if (!primed) {
        current = target;
        primed = true;
    }
    if (current == target) {
        ramping.store(false, std::memory_order_relaxed);
        if (target == 1.0f || planes == nullptr || channelCount <= 0)
            return count;
        applyGain(planes, planes, count, static_cast<unsigned>(channelCount), target);
        return count;
    }
    const float step = gainramp::stepForRate(sampleRate.load(std::memory_order_relaxed));
    float end = gainramp::skip(count, current, target, step);
    for (int32_t ch = 0; planes != nullptr && ch < channelCount; ++ch)
        if (planes[ch] != nullptr)
            end = gainramp::apply(planes[ch], count, current, target, step);
    current = end;
    ramping.store(current != target, std::memory_order_relaxed);
    return count;
}
