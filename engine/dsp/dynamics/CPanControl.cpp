#include "dynamics/CPanControl.h"

#include "util/SampleHelpers.h"

#include <algorithm>
#include <cmath>

CPanControl::CPanControl(int channels) : channelCount(std::clamp(channels, 0, 2))
{
    gains[0].store(1.0f, std::memory_order_relaxed);
    gains[1].store(1.0f, std::memory_order_relaxed);
}

float CPanControl::setPan(float value)
{
    float g0 = 1.0f;
    float g1 = 1.0f;
    bool off = false;
    if (value == 0.0f || channelCount != 2) {
        off = true;
        value = 0.0f;
    } else if (value <= -1.0f) {
        value = -1.0f;
        g0 = 1.4142135f;
        g1 = 0.0f;
    } else if (value >= 1.0f) {
        value = 1.0f;
        g0 = 0.0f;
        g1 = 1.4142135f;
    } else {
        const double theta = (static_cast<double>(value) + 1.0) * 0.7853981633974483;
        g0 = static_cast<float>(std::cos(theta) * 1.4142135623730951);
        g1 = static_cast<float>(std::sin(theta) * 1.4142135623730951);
    }
    gains[0].store(g0, std::memory_order_relaxed);
    gains[1].store(g1, std::memory_order_relaxed);
    pan.store(value, std::memory_order_relaxed);
    bypass.store(off, std::memory_order_relaxed);
    return value;
}

uint32_t CPanControl::process(float* const* planes, uint32_t count)
{
    if (isBypassed() || channelCount == 0 || planes == nullptr)
        return count;
    for (unsigned ch = 0; ch < 2; ++ch) {
        float* plane[1] = {planes[ch]};
        applyGain(plane, plane, count, 1, gains[ch].load(std::memory_order_relaxed));
    }
    return count;
}
