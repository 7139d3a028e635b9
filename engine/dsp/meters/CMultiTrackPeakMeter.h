#pragma once
// One meter per channel, owned.
#include "meters/CPeakMeterBase.h"

#include <cstdint>
#include <vector>

class CMultiTrackPeakMeter
{
public:
    CMultiTrackPeakMeter() = default;
    ~CMultiTrackPeakMeter();
    CMultiTrackPeakMeter(const CMultiTrackPeakMeter&) = delete;
    CMultiTrackPeakMeter& operator=(const CMultiTrackPeakMeter&) = delete;

    /// Appends a meter; the container owns it.
    void addMeter(CPeakMeterBase* meter);
    CPeakMeterBase* getMeter(uint32_t index) const;
    void removeMeter(uint32_t index);
    uint32_t getCount() const { return static_cast<uint32_t>(meters.size()); }
    /// Meter i receives plane i.
    void process(const uint8_t* const* planes, uint64_t bits);

private:
    std::vector<CPeakMeterBase*> meters;
};
