#pragma once
// The user's ten-band graphic equaliser: one ten-band equaliser per channel and the ten band gains.
// Bypassed (samples untouched, no delay) while every band gain is 0 dB and no band is still fading out.
#include "engine/dsp/eq/C10BandEqualizerDoublePrecisionPcm.h"

#include <atomic>
#include <cstdint>

class CEqControl
{
public:
    static constexpr int kBands = 10;
    static constexpr double kBandFrequencies[kBands] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

    explicit CEqControl(int channels);
    ~CEqControl();
    CEqControl(const CEqControl&) = delete;
    CEqControl& operator=(const CEqControl&) = delete;

    /// Sets a band's gain on every channel; a band above 9 is ignored. Returns the dB as a float.
    float setBandGain(unsigned band, double db);
    float getBandGain(unsigned band) const;
    /// Designs the bands for the rate of the samples that process() receives.
    void setSampleRate(double rate);
    /// Every band gain is 0 dB.
    bool isBypassed() const { return bypass.load(std::memory_order_relaxed); }
    /// Some band of some channel was still filtering in the last block (a flat band fades out over 15 ms).
    bool isRunning() const { return running.load(std::memory_order_relaxed); }
    uint16_t getChannelCount() const { return channelCount; }
    C10BandEqualizerDoublePrecisionPcm* getEqualizer(unsigned channel) const;

    /// Filters each channel's plane in place (a null plane is skipped).
    uint32_t process(float* const* planes, uint32_t count);
    /// Any thread: every channel's filter state is cleared at the start of its next block.
    void clearHistory();

private:
    C10BandEqualizerDoublePrecisionPcm** equalizers = nullptr;
    std::atomic<double> bandGains[kBands];
    uint16_t channelCount;
    std::atomic<bool> bypass{true};
    std::atomic<bool> running{false};
};
