#include "engine/dsp/dynamics/CDcCutFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below -300 dB a history is set to exactly 0: after the music stops the recursion would otherwise decay into
// denormal numbers and stay there, costing many times the normal work per sample.
constexpr float kTiny = 1e-15f;

float flushTiny(float v)
{
    return std::fabs(v) < kTiny ? 0.0f : v;
}
} // namespace

CDcCutFilter::CDcCutFilter(int channels) : block(std::make_unique<Block>())
{
    for (int ch = 0; ch < kMaxChannels; ++ch) {
        block->r[ch].store(1.0f, std::memory_order_relaxed);
        block->prevIn[ch] = 0.0f;
        block->prevOut[ch] = 0.0f;
    }
    block->channelCount = static_cast<uint64_t>(std::clamp(channels, 0, kMaxChannels));
}

CDcCutFilter::~CDcCutFilter() = default;

void CDcCutFilter::update()
{
    float r = 1.0f;
    if (enabled.load(std::memory_order_relaxed) != 0)
        r = sampleRate.load(std::memory_order_relaxed) < 192001 ? 0.99987f : 0.9999978f;
    for (auto& coefficient : block->r)
        coefficient.store(r, std::memory_order_relaxed);
    clearPending.store(true, std::memory_order_release);
}

bool CDcCutFilter::setEnabled(bool flag)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    if (isEnabled() != flag) {
        enabled.store(flag ? 1 : 0, std::memory_order_relaxed);
        update();
    }
    return flag;
}

uint64_t CDcCutFilter::setSampleRate(uint64_t rate)
{
    std::lock_guard<std::mutex> guard(setterMutex);
    if (rate != getSampleRate()) {
        sampleRate.store(rate, std::memory_order_relaxed);
        update();
    }
    return rate;
}

float CDcCutFilter::getCoefficient(unsigned channel) const
{
    return channel < kMaxChannels ? block->r[channel].load(std::memory_order_relaxed) : 1.0f;
}

void CDcCutFilter::clearHistory()
{
    clearPending.store(true, std::memory_order_release);
}

uint32_t CDcCutFilter::process(float* const* planes, uint32_t count)
{
    if (clearPending.exchange(false, std::memory_order_acquire)) {
        std::fill(std::begin(block->prevIn), std::end(block->prevIn), 0.0f);
        std::fill(std::begin(block->prevOut), std::end(block->prevOut), 0.0f);
    }
    if (!isEnabled() || planes == nullptr)
        return count;
    for (uint64_t ch = 0; ch < block->channelCount; ++ch) {
        float* s = planes[ch];
        if (s == nullptr)
            continue;
        const float r = block->r[ch].load(std::memory_order_relaxed);
        float xp = block->prevIn[ch];
        float yp = block->prevOut[ch];
        for (uint32_t n = 0; n < count; ++n) {
            const float x = s[n];
            const float y = (x - xp) + r * yp;
            xp = x;
            yp = y;
            s[n] = y;
        }
        block->prevIn[ch] = flushTiny(xp);
        block->prevOut[ch] = flushTiny(yp);
    }
    return count;
}
