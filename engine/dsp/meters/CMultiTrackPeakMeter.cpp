#include "meters/CMultiTrackPeakMeter.h"

CMultiTrackPeakMeter::~CMultiTrackPeakMeter()
{
    while (!meters.empty()) {
        delete meters.back();
        meters.pop_back();
    }
}

void CMultiTrackPeakMeter::addMeter(CPeakMeterBase* meter)
{
    meters.push_back(meter);
}

CPeakMeterBase* CMultiTrackPeakMeter::getMeter(uint32_t index) const
{
    return index < meters.size() ? meters[index] : nullptr;
}

void CMultiTrackPeakMeter::removeMeter(uint32_t index)
{
    if (index < meters.size()) {
        delete meters[index];
        meters.erase(meters.begin() + index);
    }
}

void CMultiTrackPeakMeter::process(const uint8_t* const* planes, uint64_t bits)
{
    if (planes == nullptr)
        return;
    for (size_t i = 0; i < meters.size(); ++i) {
        if (meters[i] != nullptr && planes[i] != nullptr)
            meters[i]->process(planes[i], bits);
    }
}
