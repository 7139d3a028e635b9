#pragma once
// Master (equaliser) gain stage.
#include <atomic>
#include <cstdint>

class CGainControl
{
public:
    explicit CGainControl(int channels) : channelCount(channels) {}

    float setGainDb(float db);
    float getGainDb() const { return gainDb.load(std::memory_order_relaxed); }
    float getFactor() const { return factor.load(std::memory_order_relaxed); }
    uint32_t process(float* const* planes, uint32_t count);

private:
    std::atomic<float> gainDb{0.0f};
    std::atomic<float> factor{1.0f};
    int32_t channelCount;
};
