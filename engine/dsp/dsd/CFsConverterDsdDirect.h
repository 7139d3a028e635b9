#pragma once
// Same-rate DSD-to-float conversion: each bit becomes +1.0 or -1.0, low-pass filtered while the player's total
// gain is above 0 dB (so that the gain does not lift the ultrasonic noise into the modulator's overload).
#include "dsd/CFsConverterDsdBase.h"
#include "dynamics/CDynamicControlListener.h"
#include "file/CCriticalSection.h"

#include <atomic>

class CFsConverterDsdDirect : public CFsConverterDsdBase, public CDynamicControlListener
{
public:
    CFsConverterDsdDirect(uint32_t channels, bool highQuality);
    ~CFsConverterDsdDirect() override;

    void reset() override;
    /// The filter's delay while filtering is requested, else 0 (no lock).
    int64_t getDelay() const override;
    uint64_t getInputCount(uint64_t outputSamples) const override { return outputSamples; }
    /// Whether the last process call filtered.
    bool isFiltering() const override;
    /// Under the lock: expands (and filters, when requested) n / 8 bytes per channel; returns (n / 8) x 8.
    uint64_t process(const uint8_t* const* dsd, float* const* output, uint64_t samples) override;

    /// Gain above 0 dB requests the filter; back at or below 0 dB the filter history is cleared and the request
    /// dropped. Called under the dynamic control's lock.
    void onGainChanged(float totalGainDb) override;

private:
    uint16_t channels;
    std::atomic<bool> filterRequested{false}; // read without the lock by getDelay
    std::atomic<bool> filteringActive{false};
    CCriticalSection lock;
};
