#pragma once
// Stereo pan: constant power, unity on both sides at the centre, +3 dB on one side at a full pan. A change glides
// to the new channel gains at the volume's rate (1.0 of linear gain per 50 ms) once the stage has started
// processing a stream; before the first block it takes effect at once.
#include <atomic>
#include <cstdint>

class CPanControl
{
public:
    explicit CPanControl(int channels);

    /// Returns the pan in effect: 0 (bypass) for anything but stereo, else the pan held within -1..1.
    float setPan(float pan);
    float getPan() const { return pan.load(std::memory_order_relaxed); }
    float getGain(unsigned channel) const
    {
        return channel < 2 ? gains[channel].load(std::memory_order_relaxed) : 1.0f;
    }
    bool isBypassed() const { return bypass.load(std::memory_order_relaxed); }
    /// Rate of the samples processed: sets the ramp's step.
    void setSampleRate(uint64_t rate) { sampleRate.store(rate, std::memory_order_relaxed); }
    /// True while the applied gains have not yet reached the set ones.
    bool isRamping() const { return ramping.load(std::memory_order_relaxed); }
    uint32_t process(float* const* planes, uint32_t count);

private:
    int32_t channelCount;
    std::atomic<float> pan{0.0f};
    std::atomic<float> gains[2];
    std::atomic<bool> bypass{true};
    std::atomic<uint64_t> sampleRate{44100};
    std::atomic<bool> ramping{false};
    // Audio thread.
    float current[2] = {1.0f, 1.0f};
    bool primed = false;
};
