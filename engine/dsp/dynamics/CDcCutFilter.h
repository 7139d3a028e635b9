#pragma once
// First-order DC blocker: y = (x - x_prev) + R * y_prev, per channel, in place. Histories below -300 dB become
// exactly 0 at the end of each block.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class CDcCutFilter
{
public:
    static constexpr int kMaxChannels = 4;

    explicit CDcCutFilter(int channels);
    ~CDcCutFilter();

    bool setEnabled(bool enabled);
    bool isEnabled() const { return enabled.load(std::memory_order_relaxed) != 0; }
    uint64_t setSampleRate(uint64_t rate);
    uint64_t getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    /// R of a channel (1.0 while off).
    float getCoefficient(unsigned channel) const;
    uint32_t process(float* const* planes, uint32_t count);
    /// Any thread: the history is cleared at the start of the next block.
    void clearHistory();

private:
    struct Block {
        std::atomic<float> r[kMaxChannels];
        float prevIn[kMaxChannels];
        float prevOut[kMaxChannels];
        uint64_t channelCount;
    };
    void update();

    std::atomic<uint64_t> sampleRate{44100};
    std::atomic<int32_t> enabled{0};
    std::unique_ptr<Block> block;
    // Set by a change, consumed by the next block: the history is cleared on the audio thread.
    std::atomic<bool> clearPending{false};
    std::mutex setterMutex;
};
