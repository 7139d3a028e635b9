#pragma once
// Same-rate DSD-to-float conversion: each bit becomes +1.0 or -1.0, low-pass filtered while the player's total
// gain is above 0 dB (so that the gain does not lift the ultrasonic noise into the modulator's overload).
//
// Threads: process runs on the player's audio thread; onGainChanged comes from whichever thread changes the gain.
// Neither takes a lock: the listener only sets the filter request, which process reads once at the start of each
// block, so a block is converted on one path from start to end. reset() is carried out at the next block.
#include "engine/dsp/dsd/CFsConverterDsdBase.h"
#include "engine/dsp/dynamics/CDynamicControlListener.h"

#include <atomic>

class CFsConverterDsdDirect : public CFsConverterDsdBase, public CDynamicControlListener
{
public:
    CFsConverterDsdDirect(uint32_t channels, bool highQuality);
    ~CFsConverterDsdDirect() override;

    /// Clears the filter history at the start of the next process call.
    void reset() override;
    /// The filter's delay while filtering is requested, else 0.
    int64_t getDelay() const override;
    uint64_t getInputCount(uint64_t outputSamples) const override { return outputSamples; }
    /// Whether the last process call filtered.
    bool isFiltering() const override;
    /// Expands (and filters, when requested at the block's start) n / 8 bytes per channel; returns (n / 8) x 8. The
    /// filter starts from a cleared history every time it is switched on again.
    uint64_t process(const uint8_t* const* dsd, float* const* output, uint64_t samples) override;

    /// Gain above 0 dB requests the filter; at or below 0 dB the request is dropped.
    void onGainChanged(float totalGainDb) override;

private:
    uint16_t channels;
    std::atomic<bool> filterRequested{false};
    std::atomic<bool> filteringActive{false};
    std::atomic<bool> resetRequested{false};
};
