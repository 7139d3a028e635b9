#pragma once
// The short linear gain ramp that the chain's level stages share with the volume: a change of 1.0 in linear gain
// takes 50 ms, so that no setting change makes the output jump.
#include <algorithm>
#include <cstdint>

namespace gainramp
{
/// Gain change per sample at a sample rate: 1.0 per 50 ms.
inline float stepForRate(uint64_t rate)
{
    return 20.0f / static_cast<float>(rate > 0 ? rate : 44100);
}

/// Moves g one step towards target without passing it.
inline float advance(float g, float target, float step)
{
    return g < target ? std::min(g + step, target) : std::max(g - step, target);
}

/// Multiplies count samples of one plane by a gain that starts at `from` and moves towards `to` by `step` per
/// sample; returns the gain the next sample would get.
inline float apply(float* samples, uint32_t count, float from, float to, float step)
{
    float g = from;
    uint32_t n = 0;
    for (; n < count && g != to; ++n) {
        samples[n] *= g;
        g = advance(g, to, step);
    }
    if (to != 1.0f)
        for (; n < count; ++n)
            samples[n] *= to;
    return g;
}

/// The gain after count samples of the ramp, without touching samples.
inline float skip(uint32_t count, float from, float to, float step)
{
    const float distance = to > from ? to - from : from - to;
    return static_cast<double>(count) * step >= distance ? to : from + (to > from ? 1.0f : -1.0f) * step * count;
}
} // namespace gainramp
