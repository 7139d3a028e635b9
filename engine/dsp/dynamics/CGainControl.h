#pragma once
// Master (equaliser) gain stage. A change glides to the new gain at the volume's rate (1.0 of linear gain per
// 50 ms) once the stage has started processing a stream; before the first block it takes effect at once.
#include <atomic>
#include <cstdint>

class CGainControl
{
public:
    explicit CGainControl(int channels) : channelCount(channels) {}

    float setGainDb(float db);
    float getGainDb() const { return gainDb.load(std::memory_order_relaxed); }
    /// The linear gain that the stage moves to.
    float getFactor() const { return factor.load(std::memory_order_relaxed); }
    /// Rate of the samples processed: sets the ramp's step.
    void setSampleRate(uint64_t rate) { sampleRate.store(rate, std::memory_order_relaxed); }
    /// True while the applied gain has not yet reached the set one.
    bool isRamping() const { return ramping.load(std::memory_order_relaxed); }
    uint32_t process(float* const* planes, uint32_t count);

private:
    std::atomic<float> gainDb{0.0f};
    std::atomic<float> factor{1.0f};
    std::atomic<uint64_t> sampleRate{44100};
    std::atomic<bool> ramping{false};
    int32_t channelCount;
    // Audio thread.
    float current = 1.0f;
    bool primed = false;
};
