/*
 * Turns one pan value into two channel gains and applies them in place. The setter publishes the
 * gains as separate relaxed atomics; process reads them once per block as its targets and moves
 * its own current gains towards them, so only the audio thread touches the ramp's state. Anything
 * but a stereo stage stays bypassed and passes samples through.
 */
#include "engine/dsp/dynamics/CPanControl.h"

#include "engine/dsp/dynamics/GainRamp.h"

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
    // The centre is set to exactly 1.0 and not computed, since process skips its work only when
    // both gains compare equal to 1.0.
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
        // Maps -1..1 to 0..pi/2, so the squares of the two gains add up to 2. A pan of -0.5 gives
        // theta 0.3927 and gains of about 1.307 and 0.541.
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
    if (channelCount != 2 || planes == nullptr)
        return count;
    const float target[2] = {gains[0].load(std::memory_order_relaxed), gains[1].load(std::memory_order_relaxed)};
    if (!primed) {
        current[0] = target[0];
        current[1] = target[1];
        primed = true;
    }
    const bool settled = current[0] == target[0] && current[1] == target[1];
    ramping.store(!settled, std::memory_order_relaxed);
    if (settled && target[0] == 1.0f && target[1] == 1.0f)
        return count;
    const float step = gainramp::stepForRate(sampleRate.load(std::memory_order_relaxed));
    for (unsigned ch = 0; ch < 2; ++ch) {
        // A channel without a plane still advances its gain by count steps, so it does not lag
        // behind when its plane returns.
        float end = gainramp::skip(count, current[ch], target[ch], step);
        if (planes[ch] != nullptr)
            end = gainramp::apply(planes[ch], count, current[ch], target[ch], step);
        current[ch] = end;
    }
    ramping.store(current[0] != target[0] || current[1] != target[1], std::memory_order_relaxed);
    return count;
}
