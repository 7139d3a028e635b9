#pragma once
// The song's fade-in and fade-out, positioned by the song position heard (position minus the delay of
// the stages before the chain). Types: 0 no fade, 1 linear, 2 squared.
#include <atomic>
#include <cstdint>
#include <mutex>

class CFadeControl
{
public:
    enum State { Silent = 0, Fading = 1, Idle = 2 };

    explicit CFadeControl(int channels) : channelCount(channels) {}

    void setSampleRate(uint64_t rate);
    uint64_t getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    void setPosition(double seconds);
    void setStartOffset(double seconds);
    /// Song length in seconds; 0 or less means unknown, and then no fade-out is applied.
    void setSongLength(double seconds);
    void setFadeInSeconds(double seconds);
    void setFadeOutSeconds(double seconds);
    void setFadeInType(int type);
    void setFadeOutType(int type);

    /// Effective lengths, after the song-length rule.
    double getFadeInSeconds() const;
    double getFadeOutSeconds() const;
    int getFadeInType() const { return fadeInType.load(std::memory_order_relaxed); }
    int getFadeOutType() const { return fadeOutType.load(std::memory_order_relaxed); }
    int64_t getPosition() const { return position.load(std::memory_order_relaxed); }
    uint64_t getStartOffset() const { return startOffset.load(std::memory_order_relaxed); }
    int64_t getSongLengthSamples() const { return songLengthSamples.load(std::memory_order_relaxed); }
    int32_t getFadeInLength() const { return fadeInLength.load(std::memory_order_relaxed); }
    int32_t getFadeOutLength() const { return fadeOutLength.load(std::memory_order_relaxed); }

    uint32_t Process(float* const* planes, uint32_t count);
    /// For the next block: 0 silent, 1 fading, 2 no fade active.
    int GetState() const;

private:
    void updateLengths();

    int32_t channelCount;
    std::atomic<uint64_t> sampleRate{44100};
    std::atomic<int64_t> position{0};
    double songLengthSeconds = 0.0;
    double effectiveFadeIn = 0.0;
    double effectiveFadeOut = 0.0;
    double requestedFadeIn = 0.0;
    double requestedFadeOut = 0.0;
    std::atomic<uint64_t> startOffset{0};
    std::atomic<int64_t> songLengthSamples{0};
    std::atomic<int32_t> fadeInLength{0};
    std::atomic<int32_t> fadeOutLength{0};
    std::atomic<int32_t> fadeInType{0};
    std::atomic<int32_t> fadeOutType{0};
    // Setters may come from two threads (the user interface and the player); Process never takes it.
    mutable std::mutex setterMutex;
};
