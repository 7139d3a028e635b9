#pragma once
// Trim plus volume with a linear gain ramp: a change of 1.0 in linear gain takes 50 ms, for the trim as for the
// volume.
// Setters only publish the target; the audio thread re-plans the ramp at the start of its next block.
#include <atomic>
#include <cstdint>
#include <memory>

class AudioPlayerVolume
{
public:
    static constexpr int kMaxChannels = 4;
    static constexpr float kMuteDb = -200.0f;

    explicit AudioPlayerVolume(int channels);
    ~AudioPlayerVolume();

    uint64_t setSampleRate(uint64_t rate);
    /// Glides to the new level like the volume.
    float setTrimDb(float db);
    /// Glides to the new level; at or below -200 dB the target is silence.
    float setVolumeDb(float db);
    float getTrimDb() const { return trimDb.load(std::memory_order_relaxed); }
    float getVolumeDb() const { return volumeDb.load(std::memory_order_relaxed); }
    uint64_t getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    /// Trim + volume is exactly 0 dB and the gain has arrived at 1.0.
    bool isUnity() const;
    /// The gain applied to the next sample.
    float getCurrentGain() const { return currentGain.load(std::memory_order_relaxed); }
    /// Re-plans the ramp after a setter's change (audio thread; process() does it too).
    void applyPending();
    /// Multiplies every channel by the ramped gain, in place.
    void process(float* const* planes, int32_t count);

private:
    struct Ramp {
        float gains[4];
        float steps[4];
        float offsets[4];
        float lower[4];
        float upper[4];
        int32_t channelCount;
    };
    enum Pending : int { None = 0, Glide = 1 };

    void publishTarget(int pending);
    void updateRamp(bool reset);

    std::atomic<uint64_t> sampleRate{44100};
    std::atomic<float> trimDb{0.0f};
    std::atomic<float> volumeDb{0.0f};
    std::unique_ptr<Ramp> ramp;
    std::atomic<float> target{1.0f};
    std::atomic<int> pending{None};
    std::atomic<float> currentGain{0.0f};
};
