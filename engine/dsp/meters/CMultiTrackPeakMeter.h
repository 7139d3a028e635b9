#pragma once
// One meter per channel, owned.
//
// Threads: process runs on the audio thread while addMeter, removeMeter and getMeter come from a control thread.
// Each change publishes a new list (CRealTimeHandover); process takes the newest list at the start of its block,
// so it never walks a list that is being changed. A removed meter is deleted once no list that the audio thread may
// still hold refers to it (at a later change or with the container).
#include "engine/dsp/meters/CPeakMeterBase.h"
#include "engine/dsp/realtime/CRealTimeHandover.h"

#include <cstdint>
#include <memory>
#include <vector>

class CMultiTrackPeakMeter
{
public:
    CMultiTrackPeakMeter();
    ~CMultiTrackPeakMeter();
    CMultiTrackPeakMeter(const CMultiTrackPeakMeter&) = delete;
    CMultiTrackPeakMeter& operator=(const CMultiTrackPeakMeter&) = delete;

    /// Appends a meter; the container owns it.
    void addMeter(CPeakMeterBase* meter);
    CPeakMeterBase* getMeter(uint32_t index) const;
    void removeMeter(uint32_t index);
    uint32_t getCount() const;
    /// Meter i receives plane i.
    void process(const uint8_t* const* planes, uint64_t bits);

private:
    using MeterList = std::vector<std::shared_ptr<CPeakMeterBase>>;
    CRealTimeHandover<MeterList> lists;
};
