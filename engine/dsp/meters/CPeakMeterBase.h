#pragma once
// Level meter interface with enable and hold switches. Reads dB; -200 when suspended or silent.
// A meter is suspended while it is not enabled or is held; entering suspension resets it.
#include <atomic>
#include <cstdint>

/// Controller interface of a meter (no data of its own).
class CPeakMeterController
{
public:
    virtual ~CPeakMeterController() = default;
};

class CPeakMeterBase : public CPeakMeterController
{
public:
    static constexpr float kSilentDb = -200.0f;

    ~CPeakMeterBase() override = default;

    virtual void reset() = 0;
    virtual float getPeakDb() = 0;
    virtual bool setEnabled(bool flag);
    /// Feeds one channel's DSD bytes (length in bits); ignored while suspended.
    virtual void process(const uint8_t* bytes, uint64_t bits) = 0;
    virtual void clearPeak() = 0;

    bool setHeld(bool flag);
    bool isSuspended() const { return suspended.load(std::memory_order_acquire); }
    bool isEnabled() const { return enabled.load(std::memory_order_relaxed); }
    bool isHeld() const { return held.load(std::memory_order_relaxed); }

private:
    void updateSuspended();

    std::atomic<bool> suspended{true};
    std::atomic<bool> enabled{false};
    std::atomic<bool> held{false};
};
